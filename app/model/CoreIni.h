#pragma once
// Core descriptions: the "*.ini" files of the installation's INI folder, one core each, and applying
// the project's core to the simulated core (SFR names, reset values, bit names, interrupt sources, the
// SFR address variables and the variant flag).

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/model/VexoTypes.h"

// The name of the single entry of CoreDescriptions when no core-description file was found.
inline constexpr const char *kNoCoreName = "----------";

// Rebuilds CoreDescriptions from the core-description folder (CoreIniFolder()). Returns false when a
// number in a file was invalid: the message has been shown, the cores read so far stay, and the
// project must not be opened.
bool ReadCoreIniFiles();

// The same from a given folder (simrun's --core-dir, tests).
bool ReadCoreIniFolder(const std::filesystem::path &folder);
// The folder of the last ReadCoreIniFolder, named when the project's core is not found there. It goes
// with CoreDescriptions: a project close keeps it.
extern std::filesystem::path CoreFolderRead;

// The folder ReadCoreIniFiles reads: the installation's INI folder when it holds a "*.ini" file,
// otherwise the INI folder beside the program's own folder.
std::filesystem::path CoreIniFolder();

// Splits a bit key "0xAA.b". False for a key whose address or bit is not a number, or whose bit is
// above 7 (a bit record has only bits 0 to 7).
bool ParseSfrBitKey(const std::string &key, uint8_t &address, uint8_t &bit);

// Index of the first record of the table for the SFR address, -1 when none.
int FindBitRecord(uint8_t address, const PeripheralsBitsTableType &table);

// Apply ProjectSettings.CpuName; call in this order after the peripheral enables are known. A core
// without a description (no file, or one that cannot be read as one) gets the built-in core's values.
void ApplyCoreSfrs();
void ApplyCoreInterrupts();
void ApplyCoreVariant();
// When ProjectSettings.CpuName has no description: tells the user which core, the folder read and
// that the built-in values are used.
void ReportMissingCore();

#pragma once
// The project file (".vexo"): reading it into ProjectSettings, the peripheral and feature enables of
// CpuState and the bank settings of BankTable, and the writers of the keys this unit owns. Every reader
// and writer opens ProjectSettings.ProjectFile.

#include <filesystem>

namespace platform {
class IniFile;
}

// Reads the whole project file, starting from cleared settings (only ProjectFile and
// PreviousProjectFile are kept), applies the project's core and builds the bank file names. Returns
// false when the file cannot be read (no permission, over the size limit, not a regular file, binary
// data) or a value that must be a number is not: the message has been shown, the fields read before
// it keep their values, and the project must not be opened.
bool ReadProjectFile();

// How ReadProjectFile reads `ini`: the project opens banked ([BANKING] ENABLE), and it loads a program
// file ([PROGRAM] USE_CODE_FILE, or without that key a FILE_PATH that is not empty).
bool OpensBanked(const platform::IniFile &ini);
bool UsesCodeFile(const platform::IniFile &ini);

// [UART0_TERMINAL] / [UART1_TERMINAL]; nothing when ProjectFile is empty.
void ReadUart0TerminalSettings();
void ReadUart1TerminalSettings();
void WriteUart0TerminalSettings();
void WriteUart1TerminalSettings();

// [PROGRAM] FILE_TYPE from ProjectSettings.FileType ("OMF", "OMF2", "HEX", "BIN"; nothing for CDB).
void WriteProjectFileType();

// The bank file names and the per-bank lists of BankTable (banked projects only).
void BuildBankFileNames();

// The INI text holds a project: at least one of the sections that describe one ([GENERAL],
// [BANKING], [PROGRAM], the interface sections, [PERIPHERALS], [FEATURES], [FLASH], [ROM]).
bool HoldsProject(const platform::IniFile &ini);
// `file` is a regular file that can be read and still holds a project (HoldsProject): the one test of
// every reader and writer of the open project's file after it was opened. The writers of this unit,
// the window list, the window placements and the breakpoint file write nothing without it, so a file
// emptied or overwritten while the project was open is never given the keys of a close alone.
bool ProjectFilePresent(const std::filesystem::path &file);
// When the open project's file has been removed or no longer holds the project: tells the user that
// its settings were not saved.
void ReportRemovedProjectFile();

// Every field of ProjectSettings becomes 0 or empty.
void ClearProjectSettings();

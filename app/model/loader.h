#pragma once
// Program loading: code memory and the per-address code tables from the project's program file
// (Intel HEX, binary image, OMF-51, OMF2, or an SDCC image with its CDB symbol file), and the start of
// a simulator session.

#include <cstddef>
#include <filesystem>
#include <string>

// Loads an unbanked project's program (banking is turned on when the file itself defines banks).
void LoadProgram();
// Runs the reader for ProjectSettings.FileType on `path` (an existing file). False when the reader
// stopped on bad input; what it read stays.
bool LoadProgramFile(const std::string &path);
// An Intel HEX file into CodeMemory, on top of what it holds. False (after the message) on bad input.
bool LoadHexFile(const std::string &path);
// A binary image into CodeMemory from address 0. False (after the message) when it cannot be read.
bool LoadBinFile(const std::string &path);
// ExecutedMarks, SoftwareBreakpoints, OpcodeBreakpoints and LineMap get n entries; DasmStartPoints
// is emptied.
void SizeCodeArrays(std::size_t n);

// Starts the simulation of the opened project: empty code memory, load the program, reset, fresh
// UART output streams.
void SimNewSession();

// Code memory size of a project that loads no program file: CodeSize KB.
std::size_t CodeSizeBytes();
// A program path as the project file stores it (absolute, or relative to the project's folder, in
// either separator style and any case), as a path on this system.
std::filesystem::path ResolveProgramPath(const std::string &stored);
// True for an existing regular file (never throws).
bool ProgramFileExists(const std::filesystem::path &path);
// "The program file do not exists." ("Program source file Error").
void ShowProgramFileMissing();

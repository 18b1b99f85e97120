#pragma once
// The pieces of program loading that the unbanked and the banked loader share: where the program
// file is, the image readers with their messages, and the sizes of the code tables.

#include <cstddef>
#include <filesystem>
#include <string>

#include "app/model/hexfile.h"
#include "platform/bounded_read.h"
#include "platform/paths.h"

// The code space of the project's core: 64 KB for a 16-bit program counter, 16 MB for a 24-bit one.
std::size_t CodeSpaceBytes();
// Code memory size of a project that loads no program file: one byte less than CodeSize KB, at most
// the code space.
std::size_t CodeSizeBytes();
// A program path as the project file stores it (absolute, or relative to the project's folder, in
// either separator style and any case), as a path on this system. Folders are listed through `listings`
// when given.
std::filesystem::path ResolveProgramPath(const std::string &stored,
                                         platform::FolderListings *listings = nullptr);
// True when something exists at the path (never throws). A directory or FIFO counts: its reader then
// reports why it cannot be read.
bool ProgramFileExists(const std::filesystem::path &path);
// "The program file do not exists." ("Program source file Error").
void ShowProgramFileMissing();
// Shows what a reader reported; true when it read the whole file.
bool ShowReadReport(const platform::ReadReport &report);

// An Intel HEX file into CodeMemory, on top of what it holds. False (after the message) on bad input,
// data at or beyond codeSpace included.
bool LoadHexFile(const std::string &path, std::size_t codeSpace = MaxCodeImageSize);
// A binary image into CodeMemory from address 0. False (after the message) when it cannot be read.
bool LoadBinFile(const std::string &path);
// ExecutedMarks, SoftwareBreakpoints, OpcodeBreakpoints and LineMap get n entries; DasmStartPoints
// is emptied.
void SizeCodeArrays(std::size_t n);

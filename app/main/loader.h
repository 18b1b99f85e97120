#pragma once
// Program loading: code memory and the per-address code tables from the project's program file
// (Intel HEX, binary image, OMF-51, OMF2, or an SDCC image with its CDB symbol file), and the start of
// a simulator session. The readers fill the tables and report; the messages are shown here.

#include <string>

// Loads an unbanked project's program (banking is turned on when the file itself defines banks).
void LoadProgram();
// Runs the reader for ProjectSettings.FileType on `path` (an existing file). False when the reader
// stopped on bad input (after its message); what it read stays.
bool LoadProgramFile(const std::string &path);

// Starts the simulation of the opened project: empty code memory, load the program, reset, fresh
// UART output streams.
void SimNewSession();

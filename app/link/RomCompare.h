#pragma once
// The read-back compare report "rom_cmp.txt": a line per byte read inside a ROM area marked for
// comparison that differs from the loaded program, and a summary. Shared by both links.

#include <cstdint>
#include <string>

// The report's path: in the project's folder.
std::string RomCompareReportPath();
// Mode 0: the file anew, the count 0; 1: the summary line; 2: one difference line, counted.
void WriteRomCompareReport(int mode, uint32_t address = 0, uint8_t data = 0, uint8_t expected = 0);
void CompareLogReset();
void CompareLogSummary();
// The report is started and summed up only when ROM areas are enabled and one is marked for comparison.
void CompareReportReset();
void CompareReportSummary();
void CompareLogMismatch(uint32_t address, uint8_t data, uint8_t expected);
uint32_t RomCompareCount();
// Compares a byte read back at `address` with the image when the address lies in a ROM area marked
// for comparison; a difference is reported. Call before the byte is stored into the image.
void VerifyCodeByte(uint32_t address, uint8_t data);
// The report's lines, without the CR LF ends.
std::string RomCompareLine(uint32_t address, uint8_t data, uint8_t expected);
std::string RomCompareSummary(uint32_t count);

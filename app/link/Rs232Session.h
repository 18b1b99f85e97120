#pragma once
// The serial link's session start and its program transfer: upload in 512-byte frames around the ROM
// areas, read-back with the compare report, then the target's state and the breakpoints.

#include <cstdint>

class ProgressView;

// Writes image bytes start .. end - 1 (whole 4-byte words; past the image the filler); the gauge
// counts against `total`.
void Rs232WriteCodeRange(uint32_t start, uint32_t end, uint32_t total, ProgressView *view = nullptr);
void Rs232WriteCode(ProgressView *view = nullptr);
// The image except the ROM areas when they are enabled.
void Rs232WriteProgram(ProgressView *view = nullptr);
// Reads target code start .. end - 1 into the image (compared first), in frames of 512 bytes (128 in
// per-byte mode).
void Rs232ReadCodeRange(uint32_t start, uint32_t end, uint32_t total, ProgressView *view = nullptr);
// The session start of a project on COM1 or COM2; false when the project must close.
bool Rs232OpenSession();

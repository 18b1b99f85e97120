#pragma once
// The access marks (Written/Read of CpuState.Iram, CpuState.Sfr and XdataMemory) that show the
// last step's accesses. The step clears only the marks it logged; code that sets marks outside
// the step reports them here, so that the next step clears them too.

#include <cstdint>

// A Written/Read mark set outside the step on an internal RAM cell or an SFR.
void NoteIramMark(uint8_t address);
void NoteSfrMark(uint8_t sfrAddress);
// The next step clears every mark (after a reset marked them all).
void MarkAllAccessMarksForClearing();

// Start values: an empty log and every mark due for clearing.
void ResetAccessMarks();

#pragma once
// The access marks (Written/Read of CpuState.Iram, CpuState.Sfr and XdataMemory) that show the
// last step's accesses. The step only logs them: whoever looks at the marks after a step shows
// them first. Code that sets marks outside the step reports them here, so that they are cleared
// when the next step's marks are shown.

#include <cstdint>

// Sets the marks of the last step and clears those shown before; nothing when no step ran since.
// Before reading marks: SimStep and the run loops show them at their end, before a view refresh
// and before a data breakpoint test.
void ShowAccessMarks();

// A Written/Read mark set outside the step on an internal RAM cell or an SFR.
void NoteIramMark(uint8_t address);
void NoteSfrMark(uint8_t sfrAddress);
// The next step's marks clear every mark (after a reset marked them all).
void MarkAllAccessMarksForClearing();

// Start values: an empty log and every mark due for clearing.
void ResetAccessMarks();

// The clock model (main clock): counts after every instruction the clock periods it took on the variant.
// Every timed model measures its time on `CycleCount`; the accelerator adds its operation times to it.
#pragma once

#include "agsi/modeltime.h"

#include <cstdint>

namespace agsi {

extern uint64_t InstructionCount; // instructions since the last reset
extern uint32_t LastPc;           // the instruction whose end the next callback accounts for
struct CodeRange {
    uint32_t begin = 0, end = 0; // inclusive; off unless end is above begin
};
extern CodeRange OffChipCodeRange;
extern int ProcessorSelect; // 0 "Arvel", 1 "Fenwick"

// Setters of the main-clock dialog.
void SetOffChipCodeRange(uint32_t begin, uint32_t end);
void SetProcessorSelect(int select);

void ClockCallback();
void ClockReset();

// Host states of the opcode at a code address.
uint32_t OpcodeStatesAt(uint32_t address);

} // namespace agsi

#pragma once
// The simulator's step driver: one step with its timing, and the reset of the simulated core.

#include <cstdint>

// One simulator step: trace entry, counters, the instruction (or interrupt entry) and the
// peripheral ticks for the instruction's clock periods. Defined with the interpreter
// (cpusim.cpp), which the compiler inlines into it.
void SimStep();

// Clock periods of the instruction op at Pc on the project's architecture, with the wait states
// and the conditional extras of Garret and Hollin. SimStep looks plain counts up itself.
uint8_t InstructionClocks(uint8_t op);

// The peripheral ticks of one step: `clocks` clock periods of each unit in `units` (SimUnit bits).
void TickPeripherals(uint8_t clocks, uint8_t units);

// Reset of the simulated core (internal RAM, SFRs, external memory, Pc, counters).
void SimReset();

// Clears the executed marks of the code memory (of every bank when banked).
void ClearExecutedMarks();

// Program-start values for the unit variables of every simulated peripheral (the simulator
// reset keeps them) and no terminal hooks.
void ResetPeripheralUnits();

#pragma once
// The simulator's step driver: one step with its timing, and the reset of the simulated core.

#include <cstdint>

// One simulator step: trace entry, counters, the instruction (or interrupt entry) and the
// peripheral ticks for the instruction's clock periods.
void SimStep();

// Reset of the simulated core (internal RAM, SFRs, external memory, Pc, counters).
void SimReset();

// Clears the executed marks of the code memory (of every bank when banked).
void ClearExecutedMarks();

// Program-start values for the unit variables of every simulated peripheral (the simulator
// reset keeps them) and no terminal hooks.
void ResetPeripheralUnits();

#pragma once
// The reset of the simulated core and of its peripheral units.

// Reset of the simulated core (internal RAM, SFRs, external memory, Pc, counters).
void SimReset();

// Clears the executed marks of the code memory (of every bank when banked).
void ClearExecutedMarks();

// Program-start values for the unit variables of every simulated peripheral (the simulator
// reset keeps them) and no terminal hooks.
void ResetPeripheralUnits();

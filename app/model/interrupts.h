#pragma once
// The interrupt logic of the simulated core: the decision of the arbitration for the current step.

#include <cstdint>

extern uint8_t InterruptPending;
extern uint8_t InterruptVector;

// Start values: nothing pending or accepted, the list of enabled sources due for a rebuild.
void ResetInterrupts();

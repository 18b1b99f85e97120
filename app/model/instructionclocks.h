#pragma once
// The clock count of an instruction on the project's core.

#include <cstdint>

// Clock periods of the instruction op at Pc on the project's architecture, with the wait states
// and the conditional extras of Garret and Hollin. SimStep looks plain counts up itself.
uint8_t InstructionClocks(uint8_t op);

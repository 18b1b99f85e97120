#pragma once
// The operation the MDU window names for CpuState.MduState.

#include <cstdint>

// The status text of `state`, or nullptr for a state that has none (the label keeps its text).
const char *MduStatusText(uint8_t state);

#pragma once
// Where a PROGRAM command splits into the board's two script packets: the steps before its data step
// run before each byte, the steps after it afterwards. The debugger splits at the first data step, the
// target driver at the last.

#include <cstddef>

#include "board/flash_device.h"

namespace board {

enum class DataStepRule { First, Last };

// Index of the data step (a step of kind 1 to 5); steps.size() when the command has none, so that
// every step goes before the byte.
size_t FindDataStep(const SequenceTableType &steps, DataStepRule rule);

} // namespace board

// The arithmetic and floating-point accelerator: a write of an operation code into DMAIR computes at once
// on R0..R7 of bank 0 (DATA 0x00..0x07) or on DATA they point at, and adds the operation's clock periods
// to the clock model.
#pragma once

#include <cstdint>

namespace agsi {

// Exceptions of the last floating-point operation: bit 0 invalid, 1 division by zero, 2 denormal operand,
// 3 overflow, 4 underflow. Kept across resets, as the hardware does.
extern uint8_t AcceleratorStatus;
// Loaded and stored by the program; its rounding bits have no effect: every operation rounds to nearest.
extern uint8_t AcceleratorControl;

// Runs with and without "-h" and during a reset alike: the program's write is the only trigger.
void AcceleratorCallback();

} // namespace agsi

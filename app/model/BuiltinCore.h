#pragma once
// A built-in classic 8051/8052 core for runs without core-description files (simrun, tests):
// the standard reset values and the interrupt sources of an 8052 at their usual bits and vectors.
// Applying a core description replaces all of it.

// Sets SFR reset values (SP 0x07, P0..P3 0xFF, others 0), the SFR names of the interrupt bits and
// CpuState.Interrupts; leaves the rest of the model alone.
void ApplyBuiltinCore();

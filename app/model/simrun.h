#pragma once
// The simulator's Run: the loop of steps behind Run, Go to and Step Over, with the executed marks
// and the breakpoint test at each step and the command's own work once per refresh stretch.

#include <cstdint>

// Instructions between two ends of a refresh stretch: there the views are offered a refresh and a
// Stop, the project's close and the bound are seen, so a Stop ends the run within one stretch.
inline constexpr int RefreshInstructions = 10000;

// The command's work once per refresh stretch, called on the command thread with the step
// counters, the peripheral units and the access marks up to date. The Run then has the units work out
// their next event, decides on interrupts again and takes Pc, PSW's register bank and the code tables
// anew, so whatever it does to the model counts from the next step on. `boundReached`: the run's
// bound ran out with this stretch, which ends the run. Returns false to end the run.
using RunStretchEnd = bool (*)(bool boundReached);

// Runs the simulator from Pc until a code or data breakpoint or the run-to address hits after a step,
// `stretchEnd` returns false, or `bound` instructions have run (0: no bound). The peripheral units are
// scheduled for the run and up to date at its end, and the last step's access marks are shown.
void SimRunSteps(uint64_t bound, RunStretchEnd stretchEnd);

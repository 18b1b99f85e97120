#pragma once
// Helpers shared by the simulated peripherals (timers, UARTs, MDU): the prescaler arithmetic that
// lets a unit catch up on several clock periods at once.
//
// Every peripheral unit offers `XxxTick()` (one clock period) and `XxxRun(clocks)` (that many clock
// periods at once, with the same result as calling the tick that often). The step driver runs
// each enabled unit once per step with the step's clock count: within a step the program cannot
// touch the registers and the pins do not change, so only the first clock period can see a pin
// edge or an access of the instruction (StepAccesses).

#include <cstdint>

// A prescale counter in 0..period-1 that is incremented once per clock period and set back to 0
// when it reaches `period`; the unit counts whenever the incremented value is a multiple of `step`
// (step divides period). Advances the counter by `clocks` periods and returns how many counts
// fell in them; `lastCounts` tells whether the last of these clock periods counted.
inline unsigned AdvancePrescaler(uint8_t &counter, unsigned period, unsigned step, unsigned clocks,
                                 bool &lastCounts) {
    const unsigned start = counter; // below period
    const unsigned end = start + clocks;
    // Most runs end within the period: compares instead of divisions.
    const unsigned next = end < period ? end : end % period;
    counter = static_cast<uint8_t>(next);
    lastCounts = next % step == 0; // step divides period
    if (step == period) return end < period ? 0 : end / period;
    return end / step - start / step;
}

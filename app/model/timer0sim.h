#pragma once
// Timer 0 of the simulated core: an MCS-51 timer/counter in modes 0 to 3 selected by TMOD.

#include <cstdint>

struct Timer0SimType {
    uint8_t Timer0Prescale = 0; // clock periods of the current group of 12
    uint8_t Timer0LastT0 = 1;   // level of pin T0 seen by the last counter-function call

    bool operator==(const Timer0SimType &) const = default;
};
// Not reset by the simulator reset, so the prescaler phase carries across resets.
extern Timer0SimType Timer0Sim;

// One clock period of timer 0.
void Timer0Tick();
// `clocks` clock periods of timer 0 at once (same result as that many ticks).
void Timer0Run(unsigned clocks);

// One count of timer 0 or 1 in mode 0, 1 or 2 on the register pair; true on overflow.
bool TimerCountStep(uint8_t mode, uint8_t &tl, uint8_t &th);

void ResetTimer0Unit();

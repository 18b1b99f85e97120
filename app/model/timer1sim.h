#pragma once
// Timer 1 of the simulated core: an MCS-51 timer/counter whose overflows also clock the UARTs.

#include <cstdint>

struct Timer1SimType {
    uint8_t Timer1Prescale = 0; // clock periods of the current group of 12
    uint8_t Timer1LastT1 = 1;   // level of pin T1 seen by the last counter-function call

    bool operator==(const Timer1SimType &) const = default;
};
// Not reset by the simulator reset.
extern Timer1SimType Timer1Sim;

// One clock period of timer 1; T1OverflowPulse tells whether it overflowed in it.
void Timer1Tick();
// `clocks` clock periods at once. Returns the number of overflows (the UARTs' baud pulses);
// T1OverflowPulse is left as the last of these clock periods left it.
unsigned Timer1Run(unsigned clocks);

void ResetTimer1Unit();

#pragma once
// Timer 2 of the simulated core in the 8052 manner: 16-bit auto-reload, capture and baud-rate
// generation from RCAP2L/RCAP2H. Its overflows can clock UART 0.

#include <cstdint>

struct Timer2SimType {
    uint8_t Timer2Prescale = 0; // clock periods in the current group of 12
    uint8_t Timer2LastT2 = 1;   // pin levels at the previous tick
    uint8_t Timer2LastT2EX = 1;

    bool operator==(const Timer2SimType &) const = default;
};
// Not reset by the simulator reset.
extern Timer2SimType Timer2Sim;

// One clock period of timer 2; T2OverflowPulse tells whether it overflowed in it.
void Timer2Tick();
// `clocks` clock periods at once. Returns the number of overflow pulses; T2OverflowPulse is left
// as the last of these clock periods left it.
unsigned Timer2Run(unsigned clocks);

void ResetTimer2Unit();

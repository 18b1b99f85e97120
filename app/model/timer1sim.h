#pragma once
// Timer 1 of the simulated core: an MCS-51 timer/counter whose overflows also clock the UARTs.

#include <cstdint>

#include "app/model/timer0sim.h"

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
inline unsigned Timer1Run(unsigned clocks);
// The same, every case; Timer1Run takes the most common one itself.
unsigned Timer1RunFull(unsigned clocks);

void ResetTimer1Unit();

// Most steps end before the prescaler reaches a count; the timer function then only moves the
// prescaler on and gives no overflow pulse, here, without the call.
inline unsigned Timer1Run(unsigned clocks) {
    uint8_t &prescale = Timer1Sim.Timer1Prescale;
    if (clocks != 0 && !(SimConfig.Tmod->Value & 0x40) &&
        PrescalerWithoutCount(prescale, clocks, SimConfig.Ckcon->Value & 0x10)) {
        prescale = static_cast<uint8_t>(prescale + clocks);
        CpuState.T1OverflowPulse = 0;
        return 0;
    }
    return Timer1RunFull(clocks);
}

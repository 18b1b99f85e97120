#pragma once
// UART 0 of the simulated core (SCON, SBUF), clocked by timer 1 or, with TCLK/RCLK, by timer 2.

#include "app/model/simconfig.h"
#include "app/model/stepaccesses.h"
#include "app/model/uartport.h"

// Not reset by the simulator reset.
extern UartSimType Uart0Sim;

// One clock period of UART 0; reads T1OverflowPulse and T2OverflowPulse.
void Uart0Tick();
// `clocks` clock periods at once, in which timer 1 overflowed `t1Overflows` times and timer 2
// gave `t2Overflows` pulses; `timer2Clocks` tells whether the 8052 timer 2 runs (its TCLK and
// RCLK then choose it as the baud clock).
inline void Uart0Run(unsigned clocks, unsigned t1Overflows, unsigned t2Overflows, bool timer2Clocks);
// The same, every case; Uart0Run takes the most common one itself.
void Uart0RunFull(unsigned clocks, unsigned t1Overflows, unsigned t2Overflows, bool timer2Clocks);

// Baud counts of a byte sent and received in each mode (SCON bits 7..6); mode 0 receives nothing.
inline constexpr UartLengths kUart0Lengths[4] = {{10, 0}, {144, 144}, {288, 20}, {160, 160}};

void ResetUart0Unit();

// Most steps bring no baud count, complete no group of 12 or 32 clock periods and write no SBUF:
// then only the prescalers move on, here, without the call.
inline void Uart0Run(unsigned clocks, unsigned t1Overflows, unsigned t2Overflows, bool timer2Clocks) {
    UartSimType &s = Uart0Sim;
    const unsigned next12 = s.Prescale12 + clocks;
    const unsigned next32 = s.Prescale32 + clocks;
    if (t1Overflows == 0 && t2Overflows == 0 && next12 < 12 && next32 < 32 &&
        StepAccesses.SfrWritten != SimConfig.Sbuf &&
        UartWaitsForCounts(s, kUart0Lengths[SimConfig.Scon->Value >> 6])) {
        s.Prescale12 = static_cast<uint8_t>(next12);
        s.Prescale32 = static_cast<uint8_t>(next32);
        return;
    }
    Uart0RunFull(clocks, t1Overflows, t2Overflows, timer2Clocks);
}

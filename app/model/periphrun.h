#pragma once
// The enabled peripheral units brought forward by a number of clock periods, for the step and the
// scheduled catch-up.

#include <cstdint>

#include "app/model/mdusim.h"
#include "app/model/simconfig.h"
#include "app/model/timer0sim.h"
#include "app/model/timer1sim.h"
#include "app/model/timer2ccsim.h"
#include "app/model/timer2sim.h"
#include "app/model/uart0sim.h"
#include "app/model/uart1sim.h"

// In the order timer 0, timer 1, timer 2, compare/capture unit, UART 0, UART 1, MDU, each while
// its peripheral is enabled. Between accesses of the program the only links between them are the
// overflow pulses of timers 1 and 2, which the UARTs receive as counts, so each unit catches up
// on the clock periods in one call. A unit learns of the instruction's SBUF write, MDU access or
// capture-register write from StepAccesses.
[[gnu::always_inline]] inline void RunPeripheralUnits(unsigned clocks, uint8_t units) {
    // Clear while the compare/capture unit runs in timer 2's place: UART 0 then ignores TCLK/RCLK.
    const bool timer2 = units & UNIT_TIMER2;
    if (units & UNIT_TIMER0) Timer0Run(clocks);
    const unsigned t1Overflows = (units & UNIT_TIMER1) ? Timer1Run(clocks) : 0;
    const unsigned t2Overflows = timer2 ? Timer2Run(clocks) : 0;
    if (units & UNIT_TIMER2CC) Timer2CCRun(clocks);
    if (units & UNIT_UART0) Uart0Run(clocks, t1Overflows, t2Overflows, timer2);
    if (units & UNIT_UART1) Uart1Run(clocks, t1Overflows);
    if (units & UNIT_MDU) MduRun(clocks);
}

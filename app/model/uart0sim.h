#pragma once
// UART 0 of the simulated core (SCON, SBUF), clocked by timer 1 or, with TCLK/RCLK, by timer 2.

#include "app/model/uartport.h"

// Not reset by the simulator reset.
extern UartSimType Uart0Sim;

// One clock period of UART 0; reads T1OverflowPulse and T2OverflowPulse.
void Uart0Tick();
// `clocks` clock periods at once, in which timer 1 overflowed `t1Overflows` times and timer 2
// gave `t2Overflows` pulses; `timer2Clocks` tells whether the 8052 timer 2 runs (its TCLK and
// RCLK then choose it as the baud clock).
void Uart0Run(unsigned clocks, unsigned t1Overflows, unsigned t2Overflows, bool timer2Clocks);

void ResetUart0Unit();

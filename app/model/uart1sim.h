#pragma once
// UART 1 of the simulated core (SCON1, SBUF1), clocked by timer 1 only.

#include "app/model/uartport.h"

// Not reset by the simulator reset.
extern UartSimType Uart1Sim;

// One clock period of UART 1; reads T1OverflowPulse.
void Uart1Tick();
// `clocks` clock periods at once, in which timer 1 overflowed `t1Overflows` times.
void Uart1Run(unsigned clocks, unsigned t1Overflows);

// Baud counts of a byte sent and received in each mode (SCON1 bits 7..6); mode 0 receives nothing.
inline constexpr UartLengths kUart1Lengths[4] = {{10, 0}, {288, 288}, {288, 20}, {320, 320}};

void ResetUart1Unit();

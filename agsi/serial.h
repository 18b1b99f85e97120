// Serial channels 0 and 1: modes 1 and 3 clocked by the timers' overflow pulses, mode 2 by the clock model;
// bytes leave through S0OUT/S1OUT and arrive through S0IN/S1IN. Mode 0, the ninth bit and SM2 are not
// simulated.
#pragma once

namespace agsi {

void Sbuf0WriteWatch();
void S0InWatch();
void Uart0OverflowWatch();
void Uart0TimerCallback();
void Sbuf1WriteWatch();
void S1InWatch();
void Uart1OverflowWatch();
void Uart1TimerCallback();

void Uart0WatchesOff();
void Uart0WatchesOn();
void Uart0StateReset();
void Uart1WatchesOff();
void Uart1WatchesOn();
void Uart1StateReset();

} // namespace agsi

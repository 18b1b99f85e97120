// Serial channels 0 and 1: modes 1 and 3 clocked by the timers' overflow pulses, mode 2 by the clock model;
// bytes leave through S0OUT/S1OUT and arrive through S0IN/S1IN. Mode 0, the ninth bit and SM2 are not
// simulated.
#pragma once

#include <cstdint>

namespace agsi {

// Sends `count` overflow pulses through `pulse`, which writes one pulse of `value` (1 timer 1: both
// channels' lines, 2 timer 2: channel 0's line) as the build routes it. Every pulse counts: the first 65536
// of an update, and any further one while a channel it reaches has a frame to time, are written one by one;
// the rest can only turn the channels' halving flags, which they do at once. So a gap of any length costs
// at most that many writes.
void SendOverflowPulses(uint64_t count, uint32_t value, void (*pulse)());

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

// Timers 0 and 1: one update step per timer, run from the watches on its registers and pin register and
// from its own host timer. They count clock periods of the clock model; every overflow of timer 1 pulses
// the serial channels' baud clocks.
#pragma once

namespace agsi {

void Timer0Callback();
void Timer1Callback();
// One pulse per overflow of timer 1 to the serial channels the build has.
void Timer1Overflow();

void Timer0StateReset();
void Timer1StateReset();

} // namespace agsi

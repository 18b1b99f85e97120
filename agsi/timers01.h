// Entry points of timers 0 and 1: the callbacks the host runs as register watches or timers, and its share of
// the reset. The model itself is not built yet: these entry points are registered but do nothing.
#pragma once

namespace agsi {

void Timer0Callback();
void Timer1Callback();

void Timer0StateReset();
void Timer1StateReset();

} // namespace agsi

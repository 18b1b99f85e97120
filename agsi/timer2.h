// Entry points of the 8052-style timer 2: the callbacks the host runs as register watches or timers, and its
// share of the reset. The model itself is not built yet: these entry points are registered but do nothing.
#pragma once

namespace agsi {

void Timer2Callback();

void Timer2StateReset();

} // namespace agsi

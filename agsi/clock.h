// Entry points of the clock model (main clock): the callbacks the host runs as register watches or timers,
// and its share of the reset. The model itself is not built yet: these entry points are registered but do
// nothing.
#pragma once

namespace agsi {

void ClockCallback();

void ClockReset();

} // namespace agsi

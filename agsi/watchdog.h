// Entry points of the watchdog: the callbacks the host runs as register watches or timers, and its share of
// the reset. The model itself is not built yet: these entry points are registered but do nothing.
#pragma once

namespace agsi {

void WdconWriteWatch();
void TimedAccessWatch();
void WatchdogCallback();

void WatchdogStateReset();

} // namespace agsi

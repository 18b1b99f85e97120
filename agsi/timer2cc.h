// Entry points of timer 2 with compare/capture: the callbacks the host runs as register watches or timers,
// and its share of the reset. The model itself is not built yet: these entry points are registered but do
// nothing.
#pragma once

namespace agsi {

void Timer2CCCallback();
void CaptureOnWriteCrcl();
void CaptureOnWriteCcl1();
void CaptureOnWriteCcl2();
void CaptureOnWriteCcl3();

void Timer2CCStateReset();

} // namespace agsi

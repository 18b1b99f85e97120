// Entry points of the I/O ports: the callbacks the host runs as register watches or timers.
// The model itself is not built yet: these entry points are registered but do nothing.
#pragma once

namespace agsi {

void Port0ReadWatch();
void Port0WriteWatch();
void Port0PinWatch();
void Port1ReadWatch();
void Port1WriteWatch();
void Port1PinWatch();
void Port2ReadWatch();
void Port2WriteWatch();
void Port2PinWatch();
void Port3ReadWatch();
void Port3WriteWatch();
void Port3PinWatch();

} // namespace agsi

// The watches and host timers of each peripheral, in registration order.
#pragma once

#include "agsi/registrationsteps.h"

namespace agsi {

extern const WatchStep ClockWatches[1];
extern const WatchStep Port0Watches[3], Port1Watches[3], Port2Watches[3], Port3Watches[3];
extern const WatchStep Timer0Watches[7], Timer1Watches[7];
extern const WatchStep Timer2CCWatches[15];
extern const WatchStep Timer2Watches[6];
extern const WatchStep WatchdogWatches[3];
extern const WatchStep Serial0Watches[5], Serial1Watches[5];
extern const WatchStep MduWatches[10];
extern const WatchStep AcceleratorWatches[1];
extern const WatchStep ExternalInterruptWatches[5];
extern const WatchStep PowerManagementWatches[9];

} // namespace agsi

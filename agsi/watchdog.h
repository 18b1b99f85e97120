// The watchdog: counts clock periods, sets WDIF at its time-out and, when EWT is set, resets the simulated
// program through the host 512 clock periods later. WDCON is protected by the timed-access sequence 0xAA,
// 0x55 on TA: any other write of it is undone.
#pragma once

#include <cstdint>

namespace agsi {

void WdconWriteWatch();
void TimedAccessWatch();
// The host timer callback; the WDCON watch and the dialog's refresh run it too.
void WatchdogCallback();

void WatchdogStateReset();

// The next write of WDCON is the plug-in's own (its dialog's): the protection lets it through.
void MarkWdconOwnWrite();
bool WdconOwnWriteMarked();
// What the dialog shows: clock periods to the time-out and to the reset under the interval of CKCON.
uint64_t WatchdogPeriodsToTimeOut();
uint64_t WatchdogPeriodsToReset();

} // namespace agsi

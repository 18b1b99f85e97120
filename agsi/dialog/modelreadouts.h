// Model state that some dialogs show or set beyond the registers. The models define these functions; a
// library built without one of them links it as null, and the dialog then shows "-" for what it would give.
#pragma once

#include <cstdint>

namespace agsi {

// The MDU's phase, 0 to 12 (odd running, even done).
[[gnu::weak]] uint8_t MduPhase();
// The watchdog's counters of clock periods toward its time-out and its reset.
[[gnu::weak]] uint32_t WatchdogInterruptCounter();
[[gnu::weak]] uint32_t WatchdogResetCounter();
// The next write of WDCON comes from the plug-in itself: the timed-access protection lets it through.
[[gnu::weak]] void WatchdogMarkOwnWrite();

} // namespace agsi

#pragma once
// Refreshing single views while a command runs. Each of the eighteen entries switches the refresh
// of one view on and sets its period in seconds; the settings dialog edits them by index. They are
// never stored: every program start begins with all of them off.
//
// The main thread alone writes the entries, and it may do so while a Run goes on (the settings
// dialog's OK): RunRefresh, on the command thread, reads them only through a copy taken under the
// entries' lock, so a change lands whole at the Run's next refresh. While a command may run, the main
// thread writes them only through SetAutoRefreshEntry; the names below serve the main thread's reads
// and the writes made before any command starts.

#include <chrono>
#include <cstdint>

#include "app/model/VexoTypes.h" // AutoRefreshType

// The entries by index.
enum AutoRefreshIndex : uint8_t {
    AR_BANK0 = 0,
    AR_BANK1 = 1,
    AR_BANK2 = 2,
    AR_BANK3 = 3,
    AR_CPU = 4,
    AR_ALU = 5,
    AR_IDM = 6,
    AR_XDM = 7,
    AR_SFR = 8,
    AR_WATCH = 9,
    AR_PORT0 = 10,
    AR_PORT1 = 11,
    AR_PORT2 = 12,
    AR_PORT3 = 13,
    AR_TIMER0 = 14,
    AR_TIMER1 = 15,
    AR_UART0 = 16,
    AR_MDU = 17,
    AR_COUNT = 18,
};

// The entry with index 0..17 (the settings dialog's Auto Refresh page).
const AutoRefreshType &AutoRefreshEntry(int index);
// Main thread: stores the entry with index 0..17; a running command's next refresh takes it.
void SetAutoRefreshEntry(int index, const AutoRefreshType &entry);

extern AutoRefreshType &AutoRefreshBank0;
extern AutoRefreshType &AutoRefreshBank1;
extern AutoRefreshType &AutoRefreshBank2;
extern AutoRefreshType &AutoRefreshBank3;
extern AutoRefreshType &AutoRefreshCpu;
extern AutoRefreshType &AutoRefreshAlu;
extern AutoRefreshType &AutoRefreshIdm;
extern AutoRefreshType &AutoRefreshXdm;
extern AutoRefreshType &AutoRefreshSfr;
extern AutoRefreshType &AutoRefreshWatch;
extern AutoRefreshType &AutoRefreshPort0;
extern AutoRefreshType &AutoRefreshPort1;
extern AutoRefreshType &AutoRefreshPort2;
extern AutoRefreshType &AutoRefreshPort3;
extern AutoRefreshType &AutoRefreshTimer0;
extern AutoRefreshType &AutoRefreshTimer1;
extern AutoRefreshType &AutoRefreshUart0;
// Kept for the settings dialog; the MDU window is refreshed only when a command ends.
extern AutoRefreshType &AutoRefreshMdu;

// Command thread, called by the run loops: every view whose entry is on, whose window is open and
// whose period is shorter than the whole seconds since its last refresh is refreshed now. A hardware
// project reads the view from the target first; the update itself runs on the main thread, which
// tests the window again, while this thread waits. With every entry off it costs one clock reading.
void RunRefresh();

// The clock RunRefresh reads: a monotonic one; tests put in their own.
using RefreshClockType = std::chrono::steady_clock::time_point (*)();
void SetRefreshClock(RefreshClockType clock);

#include "app/main/AutoRefresh.h"

#include <array>
#include <mutex>
#include <optional>

#include "app/main/MainHooks.h"
#include "app/main/TargetOps.h"
#include "app/model/ModelAccess.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point SteadyNow() {
    return Clock::now();
}

// Every global of this unit, with its start value. No entry has been refreshed yet, so the first
// call refreshes every one that is on.
struct AutoRefreshState {
    std::mutex EntriesLock; // the main thread's writes against the command thread's copy
    std::array<AutoRefreshType, AR_COUNT> Entries;
    std::array<std::optional<Clock::time_point>, AR_COUNT> LastRefreshTime;
    RefreshClockType Now = SteadyNow;
} State;
// The settings dialog sets the periods in place; no project file holds them.
const GlobalResetEntry Reset{[] { RestoreStart(State); }, GlobalResetKind::Program};

static_assert(std::tuple_size_v<decltype(MainHooksType::AutoRefreshViews)> == AR_COUNT);

constexpr WindowKind NoWindow = WK_COUNT; // the registers panel is always shown

void ReadWatch() {
    if (LegacySymbolMode) {
        target::FetchWatchMemory();
    } else {
        target::FetchWatchDebugMemory();
    }
}

void ReadCpu() {
    target::ReadPc();
    target::ReadCpuRegs();
}

struct RefreshRow {
    AutoRefreshIndex Index;
    WindowKind Window;
    void (*Read)();
};

// The order in which the entries are tested. The watch window comes after the UART; the MDU entry
// is not refreshed during a run and has no row.
constexpr RefreshRow Rows[] = {
    {AR_BANK0, NoWindow, target::ReadBank0},
    {AR_BANK1, NoWindow, target::ReadBank1},
    {AR_BANK2, NoWindow, target::ReadBank2},
    {AR_BANK3, NoWindow, target::ReadBank3},
    {AR_CPU, NoWindow, ReadCpu},
    {AR_ALU, NoWindow, target::ReadAluRegs},
    {AR_IDM, WK_RAM, target::ReadIdm},
    {AR_XDM, WK_XRAM, target::ReadXdmWindow},
    {AR_SFR, WK_SFR, target::ReadSfrs},
    {AR_PORT0, WK_PORT0, target::ReadPort0},
    {AR_PORT1, WK_PORT1, target::ReadPort1},
    {AR_PORT2, WK_PORT2, target::ReadPort2},
    {AR_PORT3, WK_PORT3, target::ReadPort3},
    {AR_TIMER0, WK_TIMER0, target::ReadTimer0},
    {AR_TIMER1, WK_TIMER1, target::ReadTimer1},
    {AR_UART0, WK_UART0, target::ReadUart0},
    {AR_WATCH, WK_WATCH, ReadWatch},
};

bool WindowShown(WindowKind window) {
    return window == NoWindow || WindowOpenFlag(window);
}

// Whole seconds since the entry's last refresh; an entry never refreshed is due at once.
int64_t ElapsedSeconds(const std::optional<Clock::time_point> &last, Clock::time_point now) {
    if (!last) return INT64_MAX;
    return std::chrono::duration_cast<std::chrono::seconds>(now - *last).count();
}

} // namespace

const AutoRefreshType &AutoRefreshEntry(int index) {
    return State.Entries.at(std::size_t(index));
}

void SetAutoRefreshEntry(int index, const AutoRefreshType &entry) {
    const std::lock_guard<std::mutex> hold(State.EntriesLock);
    State.Entries.at(std::size_t(index)) = entry;
}

AutoRefreshType &AutoRefreshBank0 = State.Entries[AR_BANK0];
AutoRefreshType &AutoRefreshBank1 = State.Entries[AR_BANK1];
AutoRefreshType &AutoRefreshBank2 = State.Entries[AR_BANK2];
AutoRefreshType &AutoRefreshBank3 = State.Entries[AR_BANK3];
AutoRefreshType &AutoRefreshCpu = State.Entries[AR_CPU];
AutoRefreshType &AutoRefreshAlu = State.Entries[AR_ALU];
AutoRefreshType &AutoRefreshIdm = State.Entries[AR_IDM];
AutoRefreshType &AutoRefreshXdm = State.Entries[AR_XDM];
AutoRefreshType &AutoRefreshSfr = State.Entries[AR_SFR];
AutoRefreshType &AutoRefreshWatch = State.Entries[AR_WATCH];
AutoRefreshType &AutoRefreshPort0 = State.Entries[AR_PORT0];
AutoRefreshType &AutoRefreshPort1 = State.Entries[AR_PORT1];
AutoRefreshType &AutoRefreshPort2 = State.Entries[AR_PORT2];
AutoRefreshType &AutoRefreshPort3 = State.Entries[AR_PORT3];
AutoRefreshType &AutoRefreshTimer0 = State.Entries[AR_TIMER0];
AutoRefreshType &AutoRefreshTimer1 = State.Entries[AR_TIMER1];
AutoRefreshType &AutoRefreshUart0 = State.Entries[AR_UART0];
AutoRefreshType &AutoRefreshMdu = State.Entries[AR_MDU];

void SetRefreshClock(RefreshClockType clock) {
    State.Now = clock != nullptr ? clock : SteadyNow;
}

void RunRefresh() {
    const Clock::time_point now = State.Now();
    const bool hardware = ProjectSettings.TargetType == 1;
    // The settings dialog may store the entries meanwhile.
    std::array<AutoRefreshType, AR_COUNT> entries;
    {
        const std::lock_guard<std::mutex> hold(State.EntriesLock);
        entries = State.Entries;
    }
    for (const RefreshRow &row : Rows) {
        const AutoRefreshType &entry = entries[row.Index];
        if (!entry.Enabled ||
            !(entry.Period < double(ElapsedSeconds(State.LastRefreshTime[row.Index], now))) ||
            !WindowShown(row.Window))
            continue;
        State.LastRefreshTime[row.Index] = now;
        if (hardware) row.Read();
        // The window may have closed while this thread read the target.
        platform::RunOnMainThread([&row] {
            // The command waits for the views: the main thread has the model meanwhile.
            const ModelHandOver handOver;
            if (WindowShown(row.Window)) CallHook(MainHooks.AutoRefreshViews[row.Index]);
        });
    }
}

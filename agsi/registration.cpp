#include "agsi/registration.h"

#include "agsi/dialogs.h"

namespace agsi {

// Every definition is attempted; the step fails unless every result has bit 0 set.
bool RegisterSfrs(const BuildConfig &config) {
    int all = 1;
    for (std::span<const SfrDefinition> group : config.sfrGroups)
        for (const SfrDefinition &d : group)
            all &= HostCallbacks.AgsiDefineSFR(d.name, d.sfr, d.isBit ? AGSI_SFR_BIT : AGSI_SFR_BYTE, d.bit);
    return (all & 1) != 0;
}

// Every definition is attempted; the step fails if any handle is 0.
bool RegisterVtrs(const BuildConfig &config) {
    bool all = true;
    for (Vtr vtr : config.vtrs) {
        VtrDefinition &d = DefinitionOf(vtr);
        d.handle = HostCallbacks.AgsiDefineVTR(d.name, d.type, d.initial);
        all &= d.handle != 0;
    }
    return all;
}

// Stops at the first refusal.
bool RegisterInterrupts(const BuildConfig &config) {
    for (const InterruptDefinition *source : config.interrupts)
        if (!HostCallbacks.AgsiDeclareInterrupt(source)) return false;
    return true;
}

// A timer the host cannot create ends the step at once; a refused watch lets the others still be set.
// The watch results are combined bit by bit, so only a host that answers every watch with 1 passes.
bool RegisterWatches(const BuildConfig &config) {
    uint32_t all = 1;
    for (std::span<const WatchStep> group : config.watchGroups) {
        for (const WatchStep &step : group) {
            switch (step.kind) {
            case WatchStep::SfrWatch:
                all &= HostCallbacks.AgsiSetWatchOnSFR(step.sfr, step.callback, step.access);
                break;
            case WatchStep::VtrWatch:
                all &= HostCallbacks.AgsiSetWatchOnVTR(VtrHandle(step.vtr), step.callback, step.access);
                break;
            case WatchStep::Timer: {
                AgsiHandle timer = HostCallbacks.AgsiCreateTimer(step.callback);
                if (!timer) return false;
                TimerHandle(step.timer) = timer;
                // The clock accounts for the first instruction as soon as it has run.
                if (step.timer == HostTimer::Clock) HostCallbacks.AgsiSetTimer(timer, 1);
                break;
            }
            }
        }
    }
    return all == 1;
}

// "&Main clock" is left out under "-h"; stops at the first refusal.
bool RegisterMenus(const BuildConfig &config) {
    for (const PeripheralMenuEntry *entry : config.menu) {
        if (entry == &DClockEntry && OptionH) continue;
        if (!HostCallbacks.AgsiDefineMenuItem(entry)) return false;
    }
    return true;
}

} // namespace agsi

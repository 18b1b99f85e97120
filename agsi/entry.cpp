#include "agsi/plugin.h"
#include "agsi/ports.h"
#include "agsi/registration.h"
#include "agsi/reset.h"

namespace agsi {

namespace {

// Whatever a previous initialisation registered belongs to that one.
void ForgetRegistrations() {
    HostCallbacks = {};
    HostCallbacksResolved = false;
    OptionH = false;
    ResetInProgress = false;
    for (VtrDefinition &d : VtrDefinitions)
        d.handle = 0;
    for (AgsiHandle &timer : HostTimers)
        timer = 0;
    ForgetKnownPins(); // the pin VTRs are defined anew, at their initial value
}

uint32_t Initialise(PluginBuild build, const AgsiInitRecord &record, HostLookup lookup) {
    ForgetRegistrations();
    Build = build;
    HostInitRecord = record;
    OptionH = ConfigHasOptionH(record.config);
    if (!ResolveHostCallbacks(record.hostModule, lookup, HostCallbacks)) return 0;
    HostCallbacksResolved = true;

    const BuildConfig &config = ConfigOf(build);
    const bool done = RegisterSfrs(config) && RegisterVtrs(config) && RegisterInterrupts(config) &&
                      RegisterWatches(config) && RegisterMenus(config);
    return done ? 1 : 0;
}

} // namespace

uint32_t Entry(PluginBuild build, uint32_t code, void *arg, HostLookup lookup) {
    switch (code) {
    // A null argument is refused rather than read through.
    case AGSI_CHECK:
        return arg && *static_cast<const uint32_t *>(arg) == AGSI_FAMILY_8051 ? 1 : 0;
    case AGSI_INIT:
        return arg ? Initialise(build, *static_cast<const AgsiInitRecord *>(arg), lookup) : 0;
    case AGSI_RESET:
        // Without the host's functions there is nothing to write the reset values with.
        return HostCallbacksResolved ? ResetAllPeripherals() : 0;
    default:
        return 1;
    }
}

} // namespace agsi

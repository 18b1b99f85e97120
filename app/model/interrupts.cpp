/*
 * Keeps the arbitration's state between steps and builds the list of enabled sources.
 * RebuildEnabledSources stores the settings generation and each enable SFR's pointer and current
 * value, so a later comparison in place can tell whether the list is still current. It then keeps,
 * in settings order, every source whose enable bit is set, with pointers to its request and
 * priority values.
 */
#include "app/model/interrupts.h"

#include "app/model/simconfig.h"
#include "app/model/vars.h"

uint8_t InterruptPending = 0;
uint8_t InterruptVector = 0;
EnabledSourceList EnabledSources;
int AcceptedSource = -1;

void RebuildEnabledSources() {
    EnabledSourceList &list = EnabledSources;
    // More enable SFRs than fit (no known core): never current, rebuilt in every step.
    const bool fits = SimConfig.EnableSfrs.size() <= EnabledSourceList::kWatched;
    list.generation = fits ? SimConfig.Generation : ~uint64_t{0};
    list.watchedCount = fits ? SimConfig.EnableSfrs.size() : 0;
    for (std::size_t i = 0; i < list.watchedCount; ++i) {
        list.watched[i] = &SimConfig.EnableSfrs[i]->Value;
        list.seen[i] = SimConfig.EnableSfrs[i]->Value;
    }
    list.sources.clear();
    for (std::size_t i = 0; i < SimConfig.Sources.size(); ++i) {
        const SimInterruptSource &source = SimConfig.Sources[i];
        if (SfrAt(source.EnableSfr).Value & source.EnableMask)
            list.sources.push_back({static_cast<int>(i), &SfrAt(source.RequestSfr).Value, source.RequestMask,
                                    &SfrAt(source.PrioritySfr).Value, source.PriorityMask});
    }
}

void ResetInterrupts() {
    InterruptPending = 0;
    InterruptVector = 0;
    AcceptedSource = -1;
    // The default list has generation ~0 and no watched SFRs, so it counts as due for a rebuild.
    EnabledSources = EnabledSourceList{};
}

#pragma once
// The interrupt logic of the simulated core: the decision of the arbitration for the current step
// and what the arbitration keeps between steps (the step inlines it, arbitration.h).

#include <cstddef>
#include <cstdint>
#include <vector>

extern uint8_t InterruptPending;
extern uint8_t InterruptVector;

// The sources whose enable bit is set. A program writes its enable bits now and then, so the list
// is kept and rebuilt only when the value of an SFR holding enable bits or the settings changed.
struct EnabledSource {
    int index; // into SimConfig.Sources
    const uint8_t *request;
    uint8_t requestMask;
    const uint8_t *priority;
    uint8_t priorityMask;
};
struct EnabledSourceList {
    static constexpr std::size_t kWatched = 8; // enable SFRs compared in place; cores have one to three
    uint64_t generation = ~uint64_t{0};        // SimConfig.Generation it was built for
    std::size_t watchedCount = 0;
    const uint8_t *watched[kWatched] = {}; // the Value of each SFR in SimConfig.EnableSfrs
    uint8_t seen[kWatched] = {};           // and what it held at the rebuild
    std::vector<EnabledSource> sources;    // in arbitration order
};
extern EnabledSourceList EnabledSources;
// Index into SimConfig.Sources of the source the arbitration accepted, -1 for none.
extern int AcceptedSource;

// Builds EnabledSources from the settings and the enable bits.
void RebuildEnabledSources();

// Start values: nothing pending or accepted, the list of enabled sources due for a rebuild.
void ResetInterrupts();

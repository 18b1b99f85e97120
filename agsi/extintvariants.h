// What the builds do differently in the external interrupts: whether channels of a compare unit can take
// over INT3F to INT6F, and which other requests compete with the re-assertion of INT3 and INT4 on entry.
#pragma once

#include "agsi/agsi.h"

#include <cstdint>
#include <span>

namespace agsi {

// One interrupt request: its enable bit, its request flag(s) and its priority bit, by SFR address and mask.
struct InterruptRequest {
    uint8_t enableSfr, enableMask, requestSfr, requestMask, prioritySfr, priorityMask;
};

// The requests that would be taken instead of INT3 (or INT4) when pending and enabled.
struct CompetingRequests {
    std::span<const InterruptRequest> anyWhenLow;   // own priority bit clear: pending at any priority
    std::span<const InterruptRequest> highWhenLow;  // own priority bit clear: pending with their priority set
    std::span<const InterruptRequest> highWhenHigh; // own priority bit set: pending with their priority set
};

struct ExtIntVariant {
    bool hasCompareUnit; // channels in compare mode own the pin rules of INT3F to INT6F
    CompetingRequests int3, int4;
};

const ExtIntVariant &ExtIntVariantOf(PluginBuild build);

} // namespace agsi

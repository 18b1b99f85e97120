// The records of the registration tables: one SFR or bit definition, and one watch or timer step.
#pragma once

#include "agsi/agsi.h"
#include "agsi/plugin.h"
#include "agsi/vtr.h"

#include <cstdint>

namespace agsi {

// One SFR (a byte register) or one SFR bit, as given to AgsiDefineSFR.
struct SfrDefinition {
    const char *name;
    uint8_t sfr;
    uint8_t bit;
    bool isBit;
};
constexpr SfrDefinition Byte(const char *name, uint8_t sfr) {
    return {name, sfr, 0, false};
}
constexpr SfrDefinition Bit(const char *name, uint8_t sfr, uint8_t bit) {
    return {name, sfr, bit, true};
}

// One step of the watch and timer registration: an SFR watch, a VTR watch, or a new host timer.
struct WatchStep {
    enum Kind { SfrWatch, VtrWatch, Timer } kind;
    uint8_t sfr;     // SfrWatch
    Vtr vtr;         // VtrWatch
    uint32_t access; // AGSI_READ, AGSI_WRITE or AGSI_READWRITE
    HostTimer timer; // Timer: the slot that keeps the handle
    AgsiCallback callback;
};
constexpr WatchStep OnSfr(uint8_t sfr, uint32_t access, AgsiCallback cb) {
    return {WatchStep::SfrWatch, sfr, Vtr::Count, access, HostTimer::Count, cb};
}
constexpr WatchStep OnVtr(Vtr vtr, uint32_t access, AgsiCallback cb) {
    return {WatchStep::VtrWatch, 0, vtr, access, HostTimer::Count, cb};
}
constexpr WatchStep NewTimer(HostTimer timer, AgsiCallback cb) {
    return {WatchStep::Timer, 0, Vtr::Count, 0, timer, cb};
}

} // namespace agsi

// What each build registers with the host and resets: its SFR and bit definitions, VTRs, interrupt
// sources, watches and timers, menu entries, and the prefix of its dialog captions.
#pragma once

#include "agsi/agsi.h"
#include "agsi/plugin.h"
#include "agsi/vtr.h"

#include <cstdint>
#include <span>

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

// The peripherals a build has; they decide its reset.
enum Peripheral : uint32_t {
    Ports = 1u << 0,
    Timers01 = 1u << 1,
    Timer2 = 1u << 2,   // 8052-style
    Timer2CC = 1u << 3, // with compare/capture
    Watchdog = 1u << 4,
    Serial0 = 1u << 5,
    Serial1 = 1u << 6,
    Spi = 1u << 7,
    Mdu = 1u << 8,
    Accelerator = 1u << 9,
    PowerManagement = 1u << 10,
    ExternalInterrupts = 1u << 11,
    I2cMaster = 1u << 12,
    I2cSlave = 1u << 13,
    ExtendedInterruptControl = 1u << 14, // EIE, EIP and EIF belong to the reset of interrupt control
};

struct BuildConfig {
    const char *name;
    uint32_t peripherals; // Peripheral bits
    std::span<const std::span<const SfrDefinition>> sfrGroups;
    std::span<const Vtr> vtrs;
    std::span<const InterruptDefinition *const> interrupts;
    std::span<const std::span<const WatchStep>> watchGroups;
    std::span<const PeripheralMenuEntry *const> menu; // "&Main clock" first; left out under "-h"
    const char *captionPrefix;                        // null: dialogs keep their resource captions

    bool Has(Peripheral p) const { return (peripherals & p) != 0; }
};

const BuildConfig &ConfigOf(PluginBuild build);

} // namespace agsi

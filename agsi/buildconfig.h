// What each build registers with the host and resets: its SFR and bit definitions, VTRs, interrupt
// sources, watches and timers, and menu entries.
#pragma once

#include "agsi/agsi.h"
#include "agsi/plugin.h"
#include "agsi/registrationsteps.h"
#include "agsi/vtr.h"

#include <cstdint>
#include <span>

namespace agsi {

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

    bool Has(Peripheral p) const { return (peripherals & p) != 0; }
};

const BuildConfig &ConfigOf(PluginBuild build);

} // namespace agsi

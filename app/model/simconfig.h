#pragma once
// What the simulator step needs of the project and core settings, prepared once instead of being
// looked up in every step: the clock table of the architecture, the program counter width, the
// enabled peripheral units and the interrupt sources as bit masks.
//
// Whoever changes ProjectSettings.Architecture, CpuState.Features, CpuState.Peripherals,
// CpuState.Interrupts or the SFR address variables calls UpdateSimConfig() before the next step.
// The core and project readers and SimReset do so; builds with assertions check it in every step.

#include <cstdint>
#include <vector>

#include "app/model/constants.h"
#include "app/model/vars.h"

// One interrupt source with its bits as (SFR, mask); mask 0 for a bit that did not resolve.
struct SimInterruptSource {
    uint8_t RequestSfr = 0;
    uint8_t RequestMask = 0;
    uint8_t EnableSfr = 0;
    uint8_t EnableMask = 0;
    uint8_t PrioritySfr = 0;
    uint8_t PriorityMask = 0;
    uint8_t Vector = 0;
    uint8_t AutoClear = 0;

    bool operator==(const SimInterruptSource &) const = default;
};

// Bits of SimConfigType::Units.
enum SimUnit : uint8_t {
    UNIT_TIMER0 = 0x01,
    UNIT_TIMER1 = 0x02,
    UNIT_TIMER2 = 0x04,
    UNIT_TIMER2CC = 0x08,
    UNIT_UART0 = 0x10,
    UNIT_UART1 = 0x20,
    UNIT_MDU = 0x40,
};

inline constexpr OpcodeTable kEveryOpcode = [] {
    OpcodeTable all{};
    all.fill(1);
    return all;
}();

// The settings that are single values.
struct SimStepSettings {
    const OpcodeTable *Clocks = nullptr; // nullptr: an unknown architecture, 0 clock periods
    bool Pc16 = true;
    bool ConditionalClocks = false;   // Garret and Hollin: taken JC/JNC, MOV to low RAM take one more
    bool ProgramWaitStates = false;   // feature PRGWTST
    bool XdataWaitStates = false;     // feature XDMWTST
    // Per opcode: 1 where the count is more than the table's (wait states, conditional extras)
    // or there is no table.
    const OpcodeTable *ComputedClocks = &kEveryOpcode;
    uint8_t Units = 0;                // SimUnit bits of the peripherals that tick
    // The SFRs the interpreter uses in every step, wherever the core places them.
    CpuSfrType *Acc = &CpuState.Sfr[0xE0 - 0x80];
    CpuSfrType *Psw = &CpuState.Sfr[0xD0 - 0x80];
    CpuSfrType *Sp = &CpuState.Sfr[0x81 - 0x80];
    CpuSfrType *Ie = &CpuState.Sfr[0xA8 - 0x80];

    bool operator==(const SimStepSettings &) const = default;
};

struct SimConfigType : SimStepSettings {
    std::vector<SimInterruptSource> Sources; // in the core's order, which is the arbitration order
    // Each distinct request SFR with the request bits of its sources: no bit set, no request.
    std::vector<SimInterruptSource> RequestGroups; // RequestSfr and RequestMask only
};

extern SimConfigType SimConfig;

// Rebuilds SimConfig from the settings.
void UpdateSimConfig();

// True when SimConfig matches the settings.
bool SimConfigIsCurrent();

// Calls UpdateSimConfig() when the scope ends, on whatever path it is left.
struct SimConfigUpdateAtExit {
    SimConfigUpdateAtExit() = default;
    SimConfigUpdateAtExit(const SimConfigUpdateAtExit &) = delete;
    SimConfigUpdateAtExit &operator=(const SimConfigUpdateAtExit &) = delete;
    ~SimConfigUpdateAtExit() { UpdateSimConfig(); }
};

#pragma once
// What the simulator step needs of the project and core settings, prepared once instead of being
// looked up in every step: the clock table of the architecture, the program counter width, the
// enabled peripheral units, the interrupt sources as bit masks and the movable SFRs as pointers.
//
// Whoever changes ProjectSettings.Architecture, CpuState.Features, CpuState.Peripherals,
// CpuState.Interrupts or the SFR address variables calls UpdateSimConfig() before the next step
// or run of a peripheral unit.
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

// An entry of SimStepSettings::StepClocks whose count InstructionClocks works out.
inline constexpr uint8_t kComputedClocks = 0xFF;
inline constexpr OpcodeTable kEveryOpcodeComputed = [] {
    OpcodeTable all{};
    all.fill(kComputedClocks);
    return all;
}();

// The settings that are single values.
struct SimStepSettings {
    const OpcodeTable *Clocks = nullptr; // nullptr: an unknown architecture, 0 clock periods
    bool Pc16 = true;
    bool ConditionalClocks = false; // Garret and Hollin: taken JC/JNC, MOV to low RAM take one more
    bool ProgramWaitStates = false; // feature PRGWTST
    bool XdataWaitStates = false;   // feature XDMWTST
    // Per opcode the clock periods, or kComputedClocks where the count depends on more than the
    // opcode (wait states, conditional extras) or there is no table.
    OpcodeTable StepClocks = kEveryOpcodeComputed;
    uint8_t Units = 0; // SimUnit bits of the peripherals that tick
    // The SFRs the interpreter uses in every step, wherever the core places them.
    CpuSfrType *Acc = &CpuState.Sfr[0xE0 - 0x80];
    CpuSfrType *Psw = &CpuState.Sfr[0xD0 - 0x80];
    CpuSfrType *Sp = &CpuState.Sfr[0x81 - 0x80];
    CpuSfrType *Ie = &CpuState.Sfr[0xA8 - 0x80];
    // The SFRs of the peripheral units that a core may move. The units run in every step; through
    // a pointer an access is one load instead of the address variable's load, mask and index.
    CpuSfrType *Pcon = &CpuState.Sfr[0x87 - 0x80];
    CpuSfrType *Tcon = &CpuState.Sfr[0x88 - 0x80];
    CpuSfrType *Tmod = &CpuState.Sfr[0x89 - 0x80];
    CpuSfrType *Tl0 = &CpuState.Sfr[0x8A - 0x80];
    CpuSfrType *Tl1 = &CpuState.Sfr[0x8B - 0x80];
    CpuSfrType *Th0 = &CpuState.Sfr[0x8C - 0x80];
    CpuSfrType *Th1 = &CpuState.Sfr[0x8D - 0x80];
    CpuSfrType *Ckcon = &CpuState.Sfr[0x8E - 0x80];
    CpuSfrType *P1 = &CpuState.Sfr[0x90 - 0x80];
    CpuSfrType *Eif = &CpuState.Sfr[0x91 - 0x80];
    CpuSfrType *Scon = &CpuState.Sfr[0x98 - 0x80];
    CpuSfrType *Sbuf = &CpuState.Sfr[0x99 - 0x80];
    CpuSfrType *Md[6] = {&CpuState.Sfr[0xF9 - 0x80], &CpuState.Sfr[0xFA - 0x80], &CpuState.Sfr[0xFB - 0x80],
                         &CpuState.Sfr[0xFC - 0x80], &CpuState.Sfr[0xFD - 0x80], &CpuState.Sfr[0xFE - 0x80]};
    CpuSfrType *Arcon = &CpuState.Sfr[0xFF - 0x80];

    bool operator==(const SimStepSettings &) const = default;
};

struct SimConfigType : SimStepSettings {
    std::vector<SimInterruptSource> Sources; // in the core's order, which is the arbitration order
    // Each distinct SFR that holds enable bits of the sources.
    std::vector<const CpuSfrType *> EnableSfrs;
    // Counts the updates, so that state derived from the settings knows when to start over.
    uint64_t Generation = 0;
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

#pragma once
// What the simulator step needs of the project and core settings, prepared once instead of being
// looked up in every step: the clock table of the architecture, the program counter width, the
// enabled peripheral units, the interrupt sources as bit masks and the movable SFRs as pointers.
//
// Whoever changes ProjectSettings.Architecture, ProjectSettings.Banking, CpuState.Features,
// CpuState.Peripherals, CpuState.Interrupts or the SFR address variables calls UpdateSimConfig() before the
// next step or run of a peripheral unit. The core and project readers and SimReset do so; builds with
// assertions check it in every step.

#include <array>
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

// Entry of SimStepSettings::PortOfSfr for an SFR that is no port.
inline constexpr uint8_t kNoPort = 0xFF;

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
    uint8_t Units = 0;   // SimUnit bits of the peripherals that tick
    bool Banked = false; // the step follows the bank-select SFR
    // The SFRs the interpreter uses in every step, wherever the core places them.
    CpuSfrType *Acc = &SfrAt(0xE0);
    CpuSfrType *Psw = &SfrAt(0xD0);
    CpuSfrType *Sp = &SfrAt(0x81);
    CpuSfrType *Ie = &SfrAt(0xA8);
    // The SFRs of the peripheral units that a core may move. The units run in every step; through
    // a pointer an access is one load instead of the address variable's load, mask and index.
    CpuSfrType *Pcon = &SfrAt(0x87);
    CpuSfrType *Tcon = &SfrAt(0x88);
    CpuSfrType *Tmod = &SfrAt(0x89);
    CpuSfrType *Tl0 = &SfrAt(0x8A);
    CpuSfrType *Tl1 = &SfrAt(0x8B);
    CpuSfrType *Th0 = &SfrAt(0x8C);
    CpuSfrType *Th1 = &SfrAt(0x8D);
    CpuSfrType *Ckcon = &SfrAt(0x8E);
    CpuSfrType *P1 = &SfrAt(0x90);
    CpuSfrType *Eif = &SfrAt(0x91);
    CpuSfrType *Scon = &SfrAt(0x98);
    CpuSfrType *Sbuf = &SfrAt(0x99);
    CpuSfrType *Md[6] = {&SfrAt(0xF9), &SfrAt(0xFA), &SfrAt(0xFB), &SfrAt(0xFC), &SfrAt(0xFD), &SfrAt(0xFE)};
    CpuSfrType *Arcon = &SfrAt(0xFF);
    // Per SFR (address AND 0x7F) the port 0..3 it is, else kNoPort: what a read of the pins looks up.
    std::array<uint8_t, 128> PortOfSfr = [] {
        std::array<uint8_t, 128> ports{};
        ports.fill(kNoPort);
        for (uint8_t port = 0; port < 4; ++port)
            ports[port * 0x10] = port; // P0..P3 at 0x80, 0x90, 0xA0, 0xB0
        return ports;
    }();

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

#pragma once
// The program window's popup menu: its seven items, their captions and when each is shown and
// enabled. The window decides the PC and opcode items when it is created and the two software items
// each time the menu opens.

#include <array>
#include <cstdint>
#include <string>

enum PrgMenuItem {
    TogglePcBreakpoint,
    ToggleOpcodeBreakpoint,
    ToggleSoftwareBreakpoint,
    ClearAllOpcodeBreaksItem,
    ClearAllSoftwareBreaksItem,
    ClearAllBreaksItem,
    Jumptoaddr,
    PrgMenuItemCount
};

struct PrgMenuItemState {
    const char *Caption;
    bool Shown;
    bool Enabled;
};
using PrgMenuStates = std::array<PrgMenuItemState, PrgMenuItemCount>;

// What the menu depends on.
struct PrgMenuInputs {
    uint8_t TargetType = 0; // 0 simulator, 1 hardware
    bool SoftwareTraceEnabled = false;
    uint8_t IpMajor = 0; // first byte of IpVersion
    uint8_t IpVersionValid = 0;
    std::string QlbVersion;
    uint8_t Banking = 0;
};

// The inputs as the project and the trace hold them now.
PrgMenuInputs CurrentPrgMenuInputs();

// Opcode items: a hardware project (over either link), debug IP major version exactly 4 (as read),
// board firmware above "3.01" (compared as text), no banking; otherwise hidden and disabled. Software
// items: enabled in a simulator project, in a hardware project only while software trace is on.
// The PC item: enabled in hardware projects. The last two: always.
PrgMenuStates PrgMenuState(const PrgMenuInputs &in);

/*
 * Gathers the project and trace values that the popup menu depends on, and turns them into the
 * shown and enabled state of each item.
 */
#include "app/disasm/PrgMenuState.h"

#include "app/model/trace.h"
#include "app/model/vars.h"

PrgMenuInputs CurrentPrgMenuInputs() {
    PrgMenuInputs in;
    in.TargetType = ProjectSettings.TargetType;
    in.SoftwareTraceEnabled = SoftwareTraceEnabled;
    in.IpMajor = ProjectSettings.IpVersion[0];
    in.IpVersionValid = ProjectSettings.IpVersionValid;
    in.QlbVersion = ProjectSettings.QlbVersion;
    in.Banking = ProjectSettings.Banking;
    return in;
}

PrgMenuStates PrgMenuState(const PrgMenuInputs &in) {
    // QlbVersion is compared as text: "3.1" passes because its '1' sorts above the '0' in "3.01",
    // while "10.0" fails because '1' sorts below '3'.
    const bool hardware = in.TargetType == 1;
    // The link is not asked: over RS-232 the items show too, and a toggled flag stays as toggled.
    const bool opcode =
        hardware && in.IpMajor == 4 && in.IpVersionValid == 1 && in.QlbVersion > "3.01" && in.Banking == 0;
    const bool software = !hardware || in.SoftwareTraceEnabled;
    // The rows follow the PrgMenuItem order, so each row's array index is its enum value.
    return {{
        {"Toggle PC Breakpoint", true, hardware},
        {"Toggle Opcode Breakpoint", opcode, opcode},
        {"Toggle Software Breakpoint", true, software},
        {"Clear all Opcode Breakpoints", opcode, opcode},
        {"Clear all Software Breakpoints", true, software},
        {"Clear all Breakpoints", true, true},
        {"Go to address..", true, true},
    }};
}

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
    in.QlbInterface = ProjectSettings.QlbInterface;
    return in;
}

PrgMenuStates PrgMenuState(const PrgMenuInputs &in) {
    const bool hardware = in.TargetType == 1;
    // Over RS-232 the link cannot place opcode breakpoints, so the items would show a mark that
    // does nothing.
    const bool opcode = hardware && in.IpMajor == 4 && in.IpVersionValid == 1 && in.QlbVersion > "3.01" &&
                        in.Banking == 0 && in.QlbInterface == QI_USB;
    const bool software = !hardware || in.SoftwareTraceEnabled;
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

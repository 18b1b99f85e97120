#include "app/disasm/ProgramBreakpoints.h"

#include "app/model/BreakPoints.h"
#include "app/model/vars.h"

void ToggleSoftwareBreakpointAt(uint32_t address) {
    if (address >= CodeMemory.size() || address >= SoftwareBreakpoints.size()) return;
    const bool on = LoadCodeBreakpointFlag(SoftwareBreakpoints[address]) == 0;
    SetCodeBreakpointFlag(SoftwareBreakpoints, address, on);
    if (ProjectSettings.Banking == 1 && address < BankTable.AllBanksFlags.size() &&
        BankTable.AllBanksFlags[address] == 1)
        for (BooleanTableType &table : BankTable.BankSoftwareBreakpoints)
            SetCodeBreakpointFlag(table, address, on);
}

void TogglePcBreakpointAt(uint32_t address) {
    // The hardware breakpoint is an address, no table index: any address is taken.
    if (PcBreakpoint.Enabled == 1 && PcBreakpoint.Address == address) {
        PcBreakpoint.Enabled = 0;
    } else {
        PcBreakpoint.Address = address;
        PcBreakpoint.Enabled = 1;
    }
}

bool ToggleOpcodeBreakpointAt(uint32_t address) {
    if (address >= CodeMemory.size() || address >= OpcodeBreakpoints.size()) return false;
    const bool on = LoadCodeBreakpointFlag(OpcodeBreakpoints[address]) == 0;
    SetCodeBreakpointFlag(OpcodeBreakpoints, address, on);
    return on;
}

void ClearAllCodeBreakpoints() {
    ClearSoftwareBreakpoints();
    ClearOpcodeBreakpoints();
    PcBreakpoint.Enabled = 0;
}

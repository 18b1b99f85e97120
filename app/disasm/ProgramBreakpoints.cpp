#include "app/disasm/ProgramBreakpoints.h"

#include "app/model/BreakPoints.h"
#include "app/model/vars.h"

namespace {
// Flips the flag of `table` (of a bank's code `code`); an address common to all banks gets the new
// value in every bank's table.
void ToggleIn(BooleanTableType &table, const PrgMemType &code, uint32_t address) {
    if (address >= code.size() || address >= table.size()) return;
    const bool on = LoadCodeBreakpointFlag(table[address]) == 0;
    SetCodeBreakpointFlag(table, address, on);
    if (ProjectSettings.Banking == 1 && address < BankTable.AllBanksFlags.size() &&
        BankTable.AllBanksFlags[address] == 1)
        for (BooleanTableType &bankTable : BankTable.BankSoftwareBreakpoints)
            SetCodeBreakpointFlag(bankTable, address, on);
}
} // namespace

void ToggleSoftwareBreakpointAt(uint32_t address) {
    ToggleIn(SoftwareBreakpoints, CodeMemory, address);
}

void ToggleSoftwareBreakpointAt(uint32_t address, uint8_t bank) {
    if (ProjectSettings.Banking == 1 && bank < BankTable.BankCount && bank < BankTable.BankImages.size() &&
        bank < BankTable.BankSoftwareBreakpoints.size())
        ToggleIn(BankTable.BankSoftwareBreakpoints[bank], BankTable.BankImages[bank], address);
    else
        ToggleSoftwareBreakpointAt(address);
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

void ClearCodeBreakpointTables() {
    ClearSoftwareBreakpoints();
    ClearOpcodeBreakpoints();
}

#pragma once
// Breakpoint toggles of the program window (and of the run to main). Addresses outside code memory
// are ignored: they come from listings and from debug information.

#include <cstdint>

// Flips the software breakpoint at the address; in a banked project an address common to all banks
// gets the new value in every bank's table as well.
void ToggleSoftwareBreakpointAt(uint32_t address);
// The same in the tables of the given bank in a banked project (a running command may have made
// another bank current meanwhile); without banking, or for a bank the table does not have, the
// current tables.
void ToggleSoftwareBreakpointAt(uint32_t address, uint8_t bank);

// The one PC breakpoint: disabled when it is enabled at the address, else moved there and enabled.
void TogglePcBreakpointAt(uint32_t address);

// Flips the opcode breakpoint flag at the address and returns true when it is now set (the caller
// then lets the target link test the target's code there).
bool ToggleOpcodeBreakpointAt(uint32_t address);

// Software and opcode breakpoints all off (every bank's software table too): the tables a run tests.
// The PC, data and other hardware breakpoints stay. Nothing is sent to the target.
void ClearCodeBreakpointTables();

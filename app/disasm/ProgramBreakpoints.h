#pragma once
// Breakpoint toggles of the program window (and of the run to main). Addresses outside code memory
// are ignored: they come from listings and from debug information.

#include <cstdint>

// Flips the software breakpoint at the address; in a banked project an address common to all banks
// gets the new value in every bank's table as well.
void ToggleSoftwareBreakpointAt(uint32_t address);

// The one PC breakpoint: disabled when it is enabled at the address, else moved there and enabled.
void TogglePcBreakpointAt(uint32_t address);

// Flips the opcode breakpoint flag at the address and returns true when it is now set (the caller
// then lets the target link test the target's code there).
bool ToggleOpcodeBreakpointAt(uint32_t address);

// Software, opcode and PC breakpoints all off (every bank's software table too); the data and other
// hardware breakpoints stay. Nothing is sent to the target.
void ClearAllCodeBreakpoints();

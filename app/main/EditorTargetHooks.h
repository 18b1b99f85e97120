#pragma once
// The target operations of the memory cell editors, the SFR editor and the hardware breakpoint
// dialog, taken from the target link's table.

void InstallEditorTargetHooks();

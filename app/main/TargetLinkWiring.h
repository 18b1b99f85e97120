#pragma once
// Puts the target link behind the debugger's target operations and gives the link what it needs of the
// debugger (loading the program, breakpoints, the restore after connecting, closing after a lost link),
// and reads the installation's flash devices, which the opening of a flash-enabled project looks up.
// The programs that talk to boards call it once at start (vexo, linkrun); tests of other units keep
// their own stand-ins.
void InstallTargetLink();

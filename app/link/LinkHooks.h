#pragma once
// What the link needs of the debugger around it, filled by the main program (the link sits below it).
// An empty entry does nothing (a predicate answers false).

#include <cstdint>
#include <memory>
#include <string>

#include "app/link/Progress.h"

struct LinkHooksType {
    void (*LoadProgram)() = nullptr;         // the project's program (LoadProgram or LoadBankedProgram)
    void (*LoadBreakpoints)() = nullptr;     // the breakpoint file; loads the hardware breakpoints too
    void (*RestoreAfterConnect)() = nullptr; // windows, controls and status polls after the start
    void (*CloseProject)() = nullptr;        // posted to the main thread after a lost link
    bool (*StopRequested)() = nullptr;       // the Stop command asked the running command to end
    // The progress box of a session start; null: none is shown.
    std::unique_ptr<ProgressView> (*CreateProgress)() = nullptr;
    // Lets the windows paint while the main thread waits for the board (set while a progress box is up).
    void (*KeepDrawn)() = nullptr;
    // The folder of the open project (the compare report goes there).
    std::string (*ProjectFolder)() = nullptr;
};

extern LinkHooksType LinkHooks;

/*
 * Marks a project open and ready and starts the command. It serves the main-thread hand-overs one
 * at a time while the command runs, then joins the command threads and returns whether it started.
 */
#include "tests/support/runstate/debug_command.h"

#include "app/main/DebugCommands.h"
#include "app/main/ProjectSession.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"

namespace runstate {

bool RunDebugCommand(uint8_t code) {
    ProjectSettings.ProjectOpen = 1;
    SetProjectReady(true);
    platform::MainThreadPump pump;
    const bool started = StartDebugCommand(code);
    while (CommandRunning())
        pump.RunOne();
    StopAndJoinCommands();
    return started;
}

} // namespace runstate

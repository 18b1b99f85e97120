#pragma once
// A debug command run headless as the debugger runs it: on its command thread, with this thread as the
// main thread that serves the command's hand-overs.

#include <cstdint>

namespace runstate {

// Starts the command `code` (DC_RUN, ...) with StartDebugCommand on the loaded image, as the program of
// an open project, and serves the hand-overs until the command has ended. False when it did not start.
bool RunDebugCommand(uint8_t code);

} // namespace runstate

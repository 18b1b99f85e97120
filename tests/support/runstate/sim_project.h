#pragma once
// Opening a project without the main window, as the debugger loads a simulator project: core
// descriptions, the project file, then the program loaded and the core reset. The simulated board
// runs a project's core this way too.

#include <string>

namespace runstate {

// `coreDir` empty: the installation's core descriptions. Messages go to standard error as
// "TOOL: CAPTION: TEXT"; an error message fails the opening. Returns an error text or "".
std::string OpenSimProject(const std::string &project, const std::string &coreDir, const char *tool);

} // namespace runstate

#pragma once
// Opening and closing a project, the list of its open windows in the project file, and the restore
// of windows and controls once a simulator project is loaded or a hardware target connected.
// Everything here runs on the main thread.

#include <string>
#include <vector>

#include "app/main/Controls.h"
#include "app/main/ProjectSession.h"

namespace platform {
class IniFile;
}

// Opens the file named by ProjectSettings.ProjectFile.
void OpenProject();
// Stops and joins the command threads first; stores the window list, terminal settings and
// breakpoint file only for a project whose opening completed.
void CloseProject();
// Closes the open project and opens `path`; the current folder stays.
void OpenProjectFile(const std::string &path);
// The k-th recent entry (1 .. 5): OpenProjectInItsFolder; nothing, and the open project stays, when
// the entry's file has gone.
void OpenRecentProject(int k);
// Closes the open project and opens `path` (its full path) with its folder made the current one: a
// recent entry, and the file Open... chose (its dialog leaves the chosen file's folder current).
void OpenProjectInItsFolder(const std::string &path);
// Called by a link once the target answers, after its LoadBreakpoints.
void RestoreAfterConnect();

// Writes the OpenWindows section of the project file from the open flags.
void SaveOpenWindows();
// The windows the section asks for, in opening order, for the given core and debug information.
std::vector<WindowKind> WindowsToRestore(const platform::IniFile &project,
                                         const CpuPeripheralsType *peripherals, bool hasModules);
// Opens the windows of the project file's OpenWindows section.
void RestoreOpenWindows();

// The caption of the main window.
inline constexpr const char *MainCaption = "System on Chip Debugger";

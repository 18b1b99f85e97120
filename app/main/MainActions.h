#pragma once
// The main window's commands that are not debug commands: the help file, the software trace switch
// and the reopen request of the status-bar timer. The form only forwards the user's actions here.

#include <filesystem>
#include <string>

// The help file of the installation: BIN/vexo.chm.
std::filesystem::path HelpFileName();
// "The help file <path> is not installed."
std::string HelpNotInstalledText(const std::filesystem::path &help);
// Help Topics: shows the help file through the desktop's viewer; a missing file, or one that no
// viewer shows, is reported (caption "Help"), never fatal.
void HelpTopicsCommand();

// The caption and hint of the software trace switch ("Enable ..." while the trace is off, "Disable
// ..." while it is on), and its tool button's image: 0 off, 1 on.
std::string SoftwareTraceCaption();
int SoftwareTraceImage();
// Switches the software trace, then refreshes every window.
void ToggleSoftwareTrace();

// The status-bar timer's part: when the wizard has asked for it, clears the request and opens the
// project named in ProjectSettings.
void ServeReopenRequest();

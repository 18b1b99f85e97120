#pragma once
// The main window's commands that are not debug commands: the software trace switch and the
// reopen request of the status-bar timer. The form only forwards the user's actions here.

#include <string>

// The caption and hint of the software trace switch ("Enable ..." while the trace is off, "Disable
// ..." while it is on), and its tool button's image: 0 off, 1 on.
std::string SoftwareTraceCaption();
int SoftwareTraceImage();
// Switches the software trace, then refreshes every window.
void ToggleSoftwareTrace();

// The status-bar timer's part: when the wizard has asked for it, clears the request and opens the
// project named in ProjectSettings.
void ServeReopenRequest();

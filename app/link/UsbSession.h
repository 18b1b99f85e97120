#pragma once
// The USB session start of a hardware project: connect, transfer the program, read the target state,
// load the breakpoints, start the check thread and hand the open project to the main window.

// False when the session did not start (Cancel at a connection message, or the link went); the caller
// then closes the project.
bool UsbStartSession();

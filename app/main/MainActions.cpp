/*
 * Backs the main window's software-trace switch and serves the wizard's reopen request.
 */
#include "app/main/MainActions.h"

#include "app/main/MainHooks.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/model/constants.h"
#include "app/model/trace.h"

std::string SoftwareTraceCaption() {
    return SoftwareTraceEnabled ? "Disable Software Code Execution Trace"
                                : "Enable Software Code Execution Trace";
}

int SoftwareTraceImage() {
    return SoftwareTraceEnabled ? 1 : 0;
}

void ToggleSoftwareTrace() {
    SetSoftwareTrace(!SoftwareTraceEnabled);
    CallHook(MainHooks.ControlsChanged);
    CallHook(MainHooks.RefreshAllWindows);
}

void ServeReopenRequest() {
    // exchange reads and clears the flag in one step, so one request opens the project only once.
    if (ReopenProjectRequest.exchange(false)) OpenProject();
}

#include "app/main/MainActions.h"

#include <system_error>

#include "app/main/MainHooks.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/RecentProjects.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "platform/messages.h"
#include "platform/paths.h"

std::filesystem::path HelpFileName() {
    return platform::InstallFolder(MainSettings()) / "BIN" / "vexo.chm";
}

std::string HelpNotInstalledText(const std::filesystem::path &help) {
    return "The help file " + help.string() + " is not installed.";
}

void HelpTopicsCommand() {
    const std::filesystem::path help = HelpFileName();
    std::error_code ec;
    const bool shown = std::filesystem::is_regular_file(help, ec) && MainHooks.OpenDocument &&
                       MainHooks.OpenDocument(help.string());
    if (!shown) platform::ShowMessage("Help", HelpNotInstalledText(help), platform::MessageKind::Warning);
}

std::string SoftwareTraceCaption() {
    return SoftwareTraceEnabled ? "Disable Software Code Execution Trace"
                                : "Enable Software Code Execution Trace";
}

int SoftwareTraceImage() {
    return SoftwareTraceEnabled ? 1 : 0;
}

void ToggleSoftwareTrace() {
    SoftwareTraceEnabled = !SoftwareTraceEnabled;
    CallHook(MainHooks.ControlsChanged);
    CallHook(MainHooks.RefreshAllWindows);
}

void ServeReopenRequest() {
    if (ReopenProjectRequest.exchange(false)) OpenProject();
}

/*
 * Opens a simulator project without a window and returns the failure as text, or "" on success.
 * For the whole call, platform messages go to a StderrMessages handler. The steps are: read the
 * core descriptions, check that the project file can be read, read it, then start a session. The
 * handler that was installed before is put back on the way out.
 */
#include "tests/support/runstate/sim_project.h"

#include <cstdio>
#include <filesystem>

#include "app/main/loader.h"
#include "app/model/CoreIni.h"
#include "app/model/ProjectFile.h"
#include "app/model/vars.h"
#include "platform/bounded_read.h"
#include "platform/messages.h"

namespace runstate {

namespace {

// Prints each message and returns the buttons' default answer, so nothing waits for a user. Any
// Error message sets failed, which fails the opening even when loading carries on.
class StderrMessages : public platform::MessageHandler {
  public:
    explicit StderrMessages(const char *tool) : tool_(tool) {}
    platform::MessageAnswer Show(std::string_view caption, std::string_view text, platform::MessageKind kind,
                                 platform::MessageButtons buttons) override {
        std::fprintf(stderr, "%s: %.*s: %.*s\n", tool_, static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
        if (kind == platform::MessageKind::Error) failed = true;
        return platform::DefaultAnswer(buttons);
    }
    bool failed = false;

  private:
    const char *tool_;
};

} // namespace

std::string OpenSimProject(const std::string &project, const std::string &coreDir, const char *tool) {
    StderrMessages messages(tool);
    platform::MessageHandler *previous = platform::SetMessageHandler(&messages);
    const bool coresRead = coreDir.empty() ? ReadCoreIniFiles() : ReadCoreIniFolder(coreDir);
    std::error_code ec;
    ProjectSettings.ProjectFile = std::filesystem::absolute(project, ec).string();
    std::string error;
    // A symbolic-link loop, a path that cannot be searched, a folder or a FIFO: the file error, never
    // an exception or a blocked open.
    const platform::FileBytes file = platform::ReadFileHead(project, 0);
    // A project file that cannot be read takes precedence in the returned text over a failed core
    // or project read.
    if (file.Status != platform::ReadStatus::Ok)
        error = platform::ReadErrorText(file, project);
    else if (!coresRead || !ReadProjectFile())
        error = "cannot read the project";
    if (error.empty()) {
        // The project is marked open before the session starts. If ProjectOpen is no longer 1
        // afterwards, the program counts as not loaded.
        ProjectSettings.ProjectOpen = 1;
        SimNewSession();
        if (ProjectSettings.ProjectOpen != 1 || messages.failed) error = "cannot load the project's program";
    }
    platform::SetMessageHandler(previous);
    return error;
}

} // namespace runstate

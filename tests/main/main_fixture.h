#pragma once
// A scratch copy of the demo project (data/demo), a scratch settings store and a clean program
// state (ResetGlobalState) for every test; hand-overs to the main thread wait in a pump that the test drives.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/main/DebugCommands.h"
#include "app/main/MainHooks.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/RecentProjects.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"
#include "platform/messages.h"

namespace main_test {

namespace fs = std::filesystem;

// The folder the test program started in: opening a project makes its folder the current one, so a
// relative source path is taken against this one.
inline const fs::path StartFolder = fs::current_path();

inline fs::path SourceDir() {
    const char *dir = std::getenv("VEXO_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir)
                          : StartFolder / fs::path(__FILE__).parent_path().parent_path().parent_path();
}

inline std::string ReadText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const fs::path &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class ScratchProject {
  public:
    ScratchProject() {
        std::string pattern = (fs::temp_directory_path() / "vexo-main-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        fs::copy_file(SourceDir() / "data/demo/demo.ihx", dir_ / "demo.ihx");
        fs::copy_file(SourceDir() / "data/demo/demo.cdb", dir_ / "demo.cdb");
        fs::copy_file(SourceDir() / "data/demo/demo.c", dir_ / "demo.c");
        fs::copy_file(SourceDir() / "data/demo/demo.vexo", dir_ / "demo.vexo");
        ResetGlobalState();
        SetMainSettingsFile(dir_ / "settings.ini");
    }
    ~ScratchProject() {
        CloseProject();
        ResetGlobalState();
        std::error_code ec;
        // Opening a project may have made its folder the current one; the next test starts where this
        // one did.
        fs::current_path(StartFolder, ec);
        fs::remove_all(dir_, ec);
    }
    const fs::path &dir() const { return dir_; }
    std::string project() const { return (dir_ / "demo.vexo").string(); }

  private:
    fs::path dir_;
};

} // namespace main_test

#pragma once
// A board project of the test's own program against the qlbsim process, over USB or RS-232 on COM1: the
// board demo's settings with the program as Intel hex from address 0 and no run to main, in a scratch
// folder with its own settings store. The main thread's hand-overs wait in the test's pump.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/link/Rs232Link.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/ProjectSession.h"
#include "app/main/RecentProjects.h"
#include "app/main/TargetLinkWiring.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "tests/support/qlbsim/qlbsim_process.h"

namespace board_test {

// `code` from address 0 as Intel hex, 16 bytes a record.
inline std::string IntelHex(const std::vector<uint8_t> &code) {
    std::string text;
    char field[8];
    for (size_t at = 0; at < code.size(); at += 16) {
        const size_t n = std::min<size_t>(16, code.size() - at);
        unsigned sum = unsigned(n) + unsigned(at >> 8) + unsigned(at & 0xFF);
        std::snprintf(field, sizeof field, ":%02X%04X", unsigned(n), unsigned(at));
        text += field;
        text += "00";
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(field, sizeof field, "%02X", code[at + i]);
            text += field;
            sum += code[at + i];
        }
        std::snprintf(field, sizeof field, "%02X\n", (0x100 - sum) & 0xFF);
        text += field;
    }
    return text + ":00000001FF\n";
}

class QlbsimProject {
  public:
    QlbsimProject() {
        ResetGlobalState();
        std::string pattern = (std::filesystem::temp_directory_path() / "vexo-board-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        SetMainSettingsFile(dir_ / "settings.ini");
    }
    ~QlbsimProject() {
        CloseProject();
        ResetGlobalState();
        board_.reset();
        ::unsetenv("VEXO_QLB_SOCKET");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    QlbsimProject(const QlbsimProject &) = delete;
    QlbsimProject &operator=(const QlbsimProject &) = delete;

    // Starts the board with `program` (qlbsim's further options in `boardArgs`) and opens the project
    // with the main program's link.
    void Open(const std::vector<uint8_t> &program, bool rs232,
              const std::vector<std::string> &boardArgs = {}) {
        Write("program.ihx", IntelHex(program));
        Write("program.vexo",
              DemoBoardText(rs232, {{"FILE_TYPE=CDB", "FILE_TYPE=HEX"}, {"./demo.cdb", "./program.ihx"}}));
        std::vector<std::string> args = {"--project", path("program.vexo")};
        args.insert(args.end(), boardArgs.begin(), boardArgs.end());
        ASSERT_NO_FATAL_FAILURE(StartBoard(args, rs232));
        ASSERT_NO_FATAL_FAILURE(OpenHardwareProject("program.vexo"));
    }

    // The board demo's project over USB or RS-232 on COM1, without the run to main, with `edits` (each
    // text, then its replacement) made in turn; each text must be there.
    static std::string DemoBoardText(bool rs232,
                                     const std::vector<std::pair<std::string, std::string>> &edits) {
        std::ifstream demo(std::string(VEXO_SOURCE_DATA_DIR) + "/demo/demo-board.vexo");
        std::string project((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
        std::vector<std::pair<std::string, std::string>> all = {
            {"RUNTOMAIN=TRUE", "RUNTOMAIN=FALSE"},
            {"[QLB_INTERFACE]\nTYPE=USB",
             rs232 ? "[QLB_INTERFACE]\nTYPE=COM1" : "[QLB_INTERFACE]\nTYPE=USB"}};
        all.insert(all.end(), edits.begin(), edits.end());
        for (const auto &[from, to] : all) {
            const size_t at = project.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) project.replace(at, from.size(), to);
        }
        return project;
    }

    // A file of the project's folder.
    std::string path(const std::string &name) const { return (dir_ / name).string(); }
    void Write(const std::string &name, const std::string &text) const { std::ofstream(dir_ / name) << text; }

    // Starts the board process with `args` (its project among them) and qlbsim's log, on the serial side
    // for RS-232; the main program's link goes to it.
    void StartBoard(std::vector<std::string> args, bool rs232) {
        log_ = path("board.log");
        args.insert(args.end(), {"--core-dir", std::string(VEXO_SOURCE_DATA_DIR) + "/INI", "--log", log_});
        const std::string serial = path("ttyQLB");
        if (rs232) args.insert(args.end(), {"--serial", serial});
        board_ = std::make_unique<qlbsim::QlbsimProcess>(args);
        ASSERT_TRUE(board_->started());
        if (rs232) {
            Rs232LinkConfig.DevicePath = serial;
        } else {
            ::setenv("VEXO_QLB_SOCKET", board_->socketPath().c_str(), 1);
        }
        InstallTargetLink();
    }

    // Opens the folder's project `name` as the user does; it must open as a board project.
    void OpenHardwareProject(const std::string &name) {
        OpenProjectFile(path(name));
        ASSERT_TRUE(ProjectReady());
        ASSERT_EQ(ProjectSettings.TargetType, 1);
    }

    // qlbsim's transfer log.
    const std::string &log() const { return log_; }

  private:
    std::filesystem::path dir_;
    std::string log_;
    std::unique_ptr<qlbsim::QlbsimProcess> board_;
};

} // namespace board_test

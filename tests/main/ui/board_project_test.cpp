// The board project in the main window against the qlbsim process: what the status bar shows after a
// step, the requests a Step Over by line sends the board (read from qlbsim's transfer log), and the
// settings dialog's OK that changes nothing of the project.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/main/AutoRefresh.h"
#include "app/main/ProjectSession.h"
#include "app/main/TargetLinkWiring.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/SettingsForm.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "tests/main/ui/main_window_fixture.h"
#include "tests/support/qlbsim/qlbsim_process.h"

namespace {

using main_test::SourceDir;
using main_test::WaitFor;
namespace fs = std::filesystem;

class BoardProject : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        fs::copy_file(SourceDir() / "data/demo/demo-board.vexo", scratch_.dir() / "demo-board.vexo");
        log_ = (scratch_.dir() / "board.log").string();
        board_ = std::make_unique<qlbsim::QlbsimProcess>(
            std::vector<std::string>{"--project", scratch_.project(), "--core-dir",
                                     (SourceDir() / "data/INI").string(), "--log", log_});
        ASSERT_TRUE(board_->started());
        setenv("VEXO_QLB_SOCKET", board_->socketPath().c_str(), 1);
        InstallTargetLink();
    }
    void TearDown() override {
        CloseProject();
        MainWindowFixture::TearDown();
        board_.reset();
        unsetenv("VEXO_QLB_SOCKET");
    }
    std::string BoardProjectFile() const { return (scratch_.dir() / "demo-board.vexo").string(); }
    // The requests logged so far (pipe 1), without the "P1 " in front.
    std::vector<std::string> Requests() const {
        std::vector<std::string> requests;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("P1 ", 0) == 0) requests.push_back(line.substr(3));
        return requests;
    }
    void Press(Qt::Key key) {
        QTest::keyClick(form_.get(), key);
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }

    std::string log_;
    std::unique_ptr<qlbsim::QlbsimProcess> board_;
};

// A hardware project's status bar is emptied when it opens over USB and a step leaves it so: the
// simulator's counters do not count on the board.
TEST_F(BoardProject, StatusBarStaysEmptyAfterF7) {
    OpenDemo(); // a simulator project first: its panels show the counters
    Press(Qt::Key_F7);
    ASSERT_EQ(form_->StatusText(0).toStdString().rfind("Instruction cycles: ", 0), 0u);
    Open(BoardProjectFile());
    ASSERT_EQ(ProjectSettings.TargetType, 1);
    for (int panel = 0; panel < 4; ++panel)
        EXPECT_EQ(form_->StatusText(panel).toStdString(), "") << panel;
    const uint32_t pc = CpuState.Pc;
    Press(Qt::Key_F7);
    ASSERT_NE(CpuState.Pc, pc); // the board stepped
    for (int panel = 0; panel < 4; ++panel)
        EXPECT_EQ(form_->StatusText(panel).toStdString(), "") << panel;
}

// Step Over by line on a line that calls a routine after setting up its arguments: one run-to, to
// the return address, then one to the next line; nothing runs to the call itself.
TEST_F(BoardProject, StepOverByLineSendsOneRunToBehindTheCall) {
    Open(BoardProjectFile()); // stopped at main
    Press(Qt::Key_F8);        // over the first line of main
    const uint32_t line = CpuState.Pc;
    ASSERT_TRUE(IsLineStart(line));
    const uint32_t next = NextLineAddress(line);
    uint32_t call = 0;
    for (uint32_t a = line; a < next && call == 0; a = NextInstructionAddress(a))
        if (OpcodeClass[CodeMemory[a]] == OC_CALL) call = a;
    ASSERT_NE(call, 0u);
    ASSERT_NE(call, line); // the arguments come first
    const auto runTo = [](uint32_t address) {
        char text[16];
        std::snprintf(text, sizeof text, "15%06X", unsigned(address));
        return std::string(text);
    };
    const size_t before = Requests().size();
    Press(Qt::Key_F8);
    std::vector<std::string> runs;
    const std::vector<std::string> requests = Requests();
    for (size_t i = before; i < requests.size(); ++i)
        if (requests[i].rfind("15", 0) == 0 && requests[i].size() == 8) runs.push_back(requests[i]);
    EXPECT_EQ(runs, (std::vector<std::string>{runTo(NextInstructionAddress(call)), runTo(next)}));
    EXPECT_EQ(CpuState.Pc, next);
}

// The board demo (CDB, run to main, USB): the settings dialog's OK with nothing changed, and with only
// the auto-refresh page changed, asks nothing, writes nothing and keeps the connection.
TEST_F(BoardProject, SettingsOkWithNothingOrOnlyTheAutoRefreshChangedKeepsTheProject) {
    Open(BoardProjectFile());
    const std::string before = main_test::ReadText(BoardProjectFile());
    const uint64_t session = ProjectSession;
    for (bool refresh : {false, true}) {
        TSettingsForm *settings = ShowSettingsForm(form_.get(), 0);
        ASSERT_TRUE(settings->RunToMainCheck->isEnabled());
        ASSERT_TRUE(settings->RunToMainCheck->isChecked());
        if (refresh) settings->AutoRefreshChecks[AR_XDM]->click();
        settings->OKButton->click();
        EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
        EXPECT_EQ(SettingsForm(), nullptr);
    }
    EXPECT_TRUE(AutoRefreshXdm.Enabled);
    EXPECT_EQ(main_test::ReadText(BoardProjectFile()), before);
    EXPECT_EQ(ProjectSession, session);
    EXPECT_TRUE(ProjectReady());
}

} // namespace

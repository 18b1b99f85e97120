// winview against the demo project: the windows it opens and drives, the keys it prints and its
// exit status on bad requests.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/platform/temp_folder.h"
#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

struct WinviewResult {
    int status = -1;
    std::string output; // standard output and error
};

// Climbs four levels from this file's own folder (winview, support, tests, then their parent) so
// that data/demo can be found from that top folder.
fs::path SourceDir() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

// Fixture that gives every test a fresh temporary folder holding a copy of the demo project, and
// runs winview on that copy.
class Winview : public testing::Test {
  protected:
    // Members are built before the constructor body runs, so folder already exists here. Each test
    // gets its own copies of the four demo files, so actions that change the project cannot affect
    // other tests.
    Winview() {
        for (const char *name : {"demo.ihx", "demo.cdb", "demo.c", "demo.vexo"})
            fs::copy_file(SourceDir() / "data/demo" / name, folder / name);
    }

    // The project path is single-quoted, but actions are added as they are, so the shell splits
    // them into arguments and keeps quoted pieces such as a menu item whole. 2>&1 puts standard
    // error into the captured output, which is where the error lines checked below appear.
    WinviewResult Run(const std::string &actions) const {
        const testing_support::CommandRun run = testing_support::RunCommand(
            std::string(WINVIEW_EXE) + " '" + (folder / "demo.vexo").string() + "' " + actions + " 2>&1");
        return {run.Status, run.Output};
    }

    TempFolder folder;
};

// Matches whole lines only. The leading "\n" lets the first line match, and the trailing "\n"
// stops "window=TTraceForm" from matching "window=TTraceFormX". A last line with no newline after
// it never matches.
bool Has(const std::string &output, const std::string &line) {
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

std::string Value(const std::string &output, const std::string &key) {
    const std::size_t at = ("\n" + output).find("\n" + key + "=");
    if (at == std::string::npos) return "<none>";
    const std::size_t start = at + key.size() + 1;
    return output.substr(start, output.find('\n', start) - start);
}

TEST_F(Winview, OpensWindowsAndDumpsThem) {
    // Opens two windows and dumps once. No run action is given, so no stop reason should be
    // printed.
    const WinviewResult run = Run("--open TTraceForm --open TPrgWindow --dump");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Has(run.output, "window=TTraceForm")) << run.output;
    EXPECT_TRUE(Has(run.output, "window=TPrgWindow")) << run.output;
    EXPECT_TRUE(Has(run.output, "caption=Disassembled Source Code")) << run.output;
    // Only the lengths of the dumped values are checked, not their contents.
    EXPECT_EQ(Value(run.output, "IRAM").size(), 512u);
    EXPECT_EQ(Value(run.output, "SFR").size(), 256u);
    EXPECT_EQ(Value(run.output, "PortPins").size(), 32u);
    EXPECT_EQ(Value(run.output, "PinLevels").size(), 10u);
    EXPECT_EQ(Value(run.output, "stop"), "<none>") << "no run was made";
}

TEST_F(Winview, DumpsTheRangeTheExternalWindowShows) {
    // A dump with no external-memory window open prints a zero high address. Opening TXramForm
    // gives a range that starts at zero and ends above zero.
    EXPECT_EQ(Value(Run("--dump").output, "XramHighAddr"), "0x000000") << "no window, no range";
    const WinviewResult run = Run("--open TXramForm --dump");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Value(run.output, "XramLowAddr"), "0x000000") << run.output;
    EXPECT_NE(Value(run.output, "XramHighAddr"), "0x000000") << run.output;
}

TEST_F(Winview, DumpsMemoryCellsByAddressWithTheirColourAndCorner) {
    // A software write breakpoint set through the editor of 0x1B, then a step that writes a return
    // address at 0x1B and 0x1C (the demo's stack starts after its data and overlay segments).
    const WinviewResult run =
        Run("--open TRamForm --open TXramForm --cell TRamForm=0x1B --dblclick TRamForm.grid "
            "--click TRamEditForm.SoftWrite --click TRamEditForm.OkButton --step 1 --dump");
    ASSERT_EQ(run.status, 0) << run.output;
    // The cell at 0x1B shows the soft-write mark from the edit dialog, and the breakpoint list
    // holds that address with a W.
    EXPECT_EQ(Value(run.output, "TRamForm.0x1B.mark"), "soft") << run.output;
    EXPECT_EQ(Value(run.output, "RamBreakpoints"), "0x1B:W:0x00") << run.output;
    EXPECT_EQ(Value(run.output, "TRamForm.0x1C.color"), "red") << run.output;
    // Colour keys are printed only for cells that are not black, so a missing key stands for
    // black.
    EXPECT_EQ(Value(run.output, "TRamForm.0x00.color"), "<none>") << "black is not printed";
    EXPECT_NE(Value(run.output, "TXramForm.0x000000"), "<none>") << "24-bit addresses";
    // Cells are dumped only by address, never as grid row and column keys.
    EXPECT_EQ(run.output.find("TRamForm.grid."), std::string::npos) << "no grid dumped by row and column";
}

TEST_F(Winview, StepsChangeTheStateAndTheTraceListsThem) {
    // The baseline comes from a separate process on an untouched copy, so it holds the state
    // before any step.
    const WinviewResult start = Run("--dump");
    ASSERT_EQ(start.status, 0) << start.output;
    // Tracing is switched on through the main window's menu item before the steps, so the trace
    // window has rows to list.
    const WinviewResult stepped = Run("--click TMainForm.TraceEnableItem --open TTraceForm --step 3 --dump");
    ASSERT_EQ(stepped.status, 0) << stepped.output;
    // IRAM and SFR are joined, so a change in either one makes the sums differ.
    EXPECT_NE(Value(stepped.output, "IRAM") + Value(stepped.output, "SFR"),
              Value(start.output, "IRAM") + Value(start.output, "SFR"));
    // After three steps, a trace cell with row index 2 exists, and the current row is not -1.
    EXPECT_NE(Value(stepped.output, "TTraceForm.grid.2.0"), "<none>") << stepped.output;
    EXPECT_NE(Value(stepped.output, "TTraceForm.grid.current"), "-1") << stepped.output;
}

TEST_F(Winview, ARunTimesOutAndARunToStopsAtTheAddress) {
    // The demo loops for ever: the run ends by the timeout, exit status 1, and the later actions
    // still run.
    const WinviewResult run = Run("--run --timeout 1 --dump");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(Has(run.output, "stop=timeout")) << run.output;
    // The PC where the timed-out run stopped is reused as the target of the next run, so it must
    // be a usable address string.
    const std::string pc = Value(run.output, "PC");
    ASSERT_EQ(pc.size(), 6u) << run.output;

    // --reset starts from the program's start, so reaching pc shows that run-to stopped at that
    // exact address and reported "until".
    const WinviewResult runTo = Run("--reset --run-to " + pc + " --dump");
    ASSERT_EQ(runTo.status, 0) << runTo.output;
    EXPECT_TRUE(Has(runTo.output, "stop=until")) << runTo.output;
    EXPECT_TRUE(Has(runTo.output, "PC=" + pc)) << runTo.output;
}

TEST_F(Winview, DrivesThePopupMenuAndTheGoToDialog) {
    const WinviewResult run = Run("--open TPrgWindow --menu 'TPrgWindow=Go to address..' --dump "
                                  "--dblclick TPrgGotoAddrForm.GotoAddrEdit --dump "
                                  "--type TPrgGotoAddrForm.GotoAddrEdit=0x0010 --dump "
                                  "--key TPrgGotoAddrForm.GotoAddrEdit=enter --dump");
    ASSERT_EQ(run.status, 0) << run.output;
    // Each dump prints IRAM once. dumps[k] holds the output from the start up to the k-th "IRAM=".
    // Cutting off dumps[k-1] leaves the text between two IRAM lines, which includes the start of
    // dump k, where window and control lines appear. The at++ makes the next search begin past the
    // match.
    std::vector<std::string> dumps;
    std::size_t at = 0;
    while ((at = run.output.find("IRAM=", at)) != std::string::npos)
        dumps.push_back(run.output.substr(0, at++));
    ASSERT_EQ(dumps.size(), 4u) << run.output;
    // Opened: read-only, the text in the window's colour; typed text is kept when the focus leaves.
    EXPECT_NE(dumps[0].find("window=TPrgGotoAddrForm"), std::string::npos) << run.output;
    EXPECT_NE(dumps[0].find("TPrgGotoAddrForm.GotoAddrEdit.color=black"), std::string::npos) << run.output;
    // A double-click makes it editable: blue.
    EXPECT_NE(dumps[1].substr(dumps[0].size()).find("TPrgGotoAddrForm.GotoAddrEdit.color=blue"),
              std::string::npos)
        << run.output;
    EXPECT_NE(dumps[2]
                  .substr(dumps[1].size())
                  .find("TPrgGotoAddrForm.GotoAddrEdit=0x0010\nTPrgGotoAddrForm.GotoAddrEdit.color=black"),
              std::string::npos)
        << run.output;
    // Enter is the dialog's Ok: it closes.
    EXPECT_EQ(dumps[3].substr(dumps[2].size()).find("window=TPrgGotoAddrForm"), std::string::npos)
        << run.output;
}

// Writes one PNG per open window into the given folder, each named after its window.
TEST_F(Winview, GrabsEveryOpenWindow) {
    const WinviewResult run =
        Run("--open TTraceForm --open TPrgWindow --grab '" + (folder / "shots").string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(folder / "shots/TTraceForm.png"));
    EXPECT_TRUE(fs::exists(folder / "shots/TPrgWindow.png"));
}

// Each request must end with exit status 2 and a line starting with "winview: ". The cases are:
// closing a window that was never opened, a cell address in a window without cells, row 5000 in
// the trace grid, --step with no count or a non-numeric one, a resize with a single number, a
// click that names only a window, and "5:4" as the xram range.
TEST_F(Winview, BadRequestsEndWithStatusTwo) {
    const char *const cases[] = {
        "--open TNoSuchForm",
        "--close TTraceForm",
        "--open TPrgWindow --click TPrgWindow.NoSuchControl",
        "--open TPrgWindow --menu 'TPrgWindow=No such item'",
        "--open TTraceForm --cell TTraceForm=0x10",
        "--open TTraceForm --row TTraceForm.grid=5000",
        "--bogus",
        "--step",
        "--step x",
        "--resize TPrgWindow=10",
        "--click TPrgWindow",
        "--xram 5:4",
    };
    for (const char *actions : cases) {
        const WinviewResult run = Run(actions);
        EXPECT_EQ(run.status, 2) << actions << "\n" << run.output;
        EXPECT_NE(run.output.find("winview: "), std::string::npos) << actions << "\n" << run.output;
    }
}

TEST_F(Winview, AProjectThatCannotOpenIsAProjectError) {
    // First shows that the untouched copy opens with status 0, so the later failure comes only
    // from deleting the project file.
    const WinviewResult missing = Run("");
    ASSERT_EQ(missing.status, 0) << missing.output;
    fs::remove(folder / "demo.vexo");
    const WinviewResult run = Run("--dump");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(run.output.find("IRAM="), std::string::npos) << run.output;
}

// A project file that cannot be read is reported by its name and the reason, and nothing opens: not
// an empty hardware project that asks for the board.
TEST_F(Winview, AnUnreadableProjectFileIsReportedAndNotOpened) {
    // Each case damages the project file in one way and names the reason text that must appear in
    // the error.
    const fs::path project = folder / "demo.vexo";
    struct Case {
        const char *name;
        void (*make)(const fs::path &);
        const char *reason;
    };
    const Case cases[] = {
        {"over the size limit", [](const fs::path &p) { fs::resize_file(p, 17 * 1024 * 1024); },
         "File too large"},
        {"binary data",
         [](const fs::path &p) {
             // Fills 4096 bytes from (i*7919+13)%256. The multiplier is odd, so every 256
             // consecutive bytes contain every byte value, zero included. For example, i=0 gives
             // 13 and i=1 gives 252.
             std::string bytes(4096, '\0');
             for (std::size_t i = 0; i < bytes.size(); ++i)
                 bytes[i] = char((i * 7919 + 13) % 256);
             std::FILE *out = std::fopen(p.c_str(), "wb");
             std::fwrite(bytes.data(), 1, bytes.size(), out);
             std::fclose(out);
         },
         "holds binary data"},
        {"a folder",
         [](const fs::path &p) {
             // Puts a folder where the project file was, so opening that path fails.
             fs::remove(p);
             fs::create_directory(p);
         },
         "Is a directory"},
    };
    // A clean copy is kept aside so each case starts from an intact project. remove_all is used
    // because the previous case may have left a directory at the path.
    const fs::path original = folder / "original.vexo";
    fs::copy_file(project, original);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(project);
        fs::copy_file(original, project);
        c.make(project);
        const WinviewResult run = Run("--dump");
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("message=Error|"), std::string::npos) << run.output;
        // The error message must name the project file by its full path and give the case's
        // reason.
        EXPECT_NE(run.output.find(project.string()), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
        // The board-selection text must not appear: a failed load must not fall back to an empty
        // hardware project.
        EXPECT_EQ(run.output.find("Qelbrin"), std::string::npos) << run.output;
        // Without "IRAM=" no dump ran, so nothing was opened after the error.
        EXPECT_EQ(run.output.find("IRAM="), std::string::npos) << run.output;
    }
}

} // namespace

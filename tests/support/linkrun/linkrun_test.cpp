// linkrun as a user runs it: its usage errors, a project it cannot open, a board that is not there, and
// the run, step and breakpoint paths against simrun on the demo (a simulator project opens the same way
// and needs no board).
#include "tests/support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::CommandRun;
using testing_support::OutputKeys;
using testing_support::RunCommand;

std::string Data() {
    return DATA_DIR;
}

CommandRun Linkrun(const std::string &arguments, const std::string &environment = "") {
    return RunCommand(environment + " " + LINKRUN_EXE + " " + arguments + " 2>&1");
}

// A copy of the demo per test: closing a project writes its windows and breakpoints beside it.
class DemoCopy {
  public:
    DemoCopy() {
        char pattern[] = "/tmp/linkrun-test-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        for (const char *name : {"demo.ihx", "demo.cdb", "demo.c", "demo.vexo", "demo-board.vexo"})
            fs::copy_file(fs::path(Data()) / "demo" / name, folder_ / name);
    }
    ~DemoCopy() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string operator()(const char *file) const { return "'" + (folder_ / file).string() + "'"; }

  private:
    fs::path folder_;
};

std::string CoreDir() {
    return " --core-dir '" + Data() + "/INI'";
}

TEST(LinkrunUsage, BadArgumentsAreUsageErrors) {
    struct Case {
        std::string arguments, message;
    };
    const Case cases[] = {
        {"", "no project file"},
        {"--until", "--until needs a code address"},
        {"--until 0x1000000 p.vexo", "--until needs a code address"},
        {"--break x p.vexo", "--break needs a code address"},
        {"--hw-break p.vexo", "--hw-break needs a code address"},
        {"--timeout -1 p.vexo", "--timeout needs seconds"},
        {"--answer-delay soon p.vexo", "--answer-delay needs seconds"},
        {"--xram 0x10:0x8 p.vexo", "--xram needs A:B"},
        {"--code 0:0x1000001 p.vexo", "--code needs A:B"},
        {"--answers retry,maybe p.vexo", "unknown answer 'maybe'"},
        {"--max-steps -3 p.vexo", "--max-steps needs a number"},
        {"--run --until 5 p.vexo", "--run and --until"},
        {"--single-step --run p.vexo", "--single-step and --run"},
        {"--bogus p.vexo", "unknown option '--bogus'"},
        {"a.vexo b.vexo", "more than one project file"},
        {"/nonexistent/p.vexo", "cannot open the project /nonexistent/p.vexo"},
    };
    for (const Case &c : cases) {
        const CommandRun run = Linkrun(c.arguments);
        EXPECT_EQ(run.Status, 2) << c.arguments << "\n" << run.Output;
        EXPECT_NE(run.Output.find("linkrun: " + c.message), std::string::npos) << c.arguments << "\n"
                                                                               << run.Output;
    }
}

// No board at the socket: the link's message, no state printed, exit 3, and no thread left behind.
TEST(LinkrunBoard, NoBoardIsExitThree) {
    const DemoCopy Demo;
    const CommandRun run =
        Linkrun(CoreDir() + " --run " + Demo("demo-board.vexo"), "VEXO_QLB_SOCKET=/nonexistent/qlb.sock");
    EXPECT_EQ(run.Status, 3) << run.Output;
    EXPECT_NE(run.Output.find("linkrun: "), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("stop="), std::string::npos) << run.Output;
}

// The same stop as simrun's, with the same core state.
TEST(LinkrunRun, StopsWhereSimrunStops) {
    struct Case {
        std::string linkrun, simrun, stop;
        int status;
    };
    const Case cases[] = {
        {"--until 0x62", "--until 0x62", "until", 0},
        {"--run --break 0x62", "--break 0x62", "break", 0},
        {"--single-step --max-steps 300", "--max-steps 300", "max-steps", 1},
        {"--single-step --until 0x39", "--until 0x39", "until", 0},
        {"--single-step --break 0x39", "--break 0x39", "break", 0},
        {"--single-step --until 0x386", "--until 0x386", "until", 0}, // main
    };
    const DemoCopy Demo;
    for (const Case &c : cases) {
        const CommandRun link = Linkrun(CoreDir() + " " + c.linkrun + " --xram 0:0x40 " + Demo("demo.vexo"));
        const CommandRun sim = RunCommand(std::string(SIMRUN_EXE) + CoreDir() + " --project " +
                                          Demo("demo.vexo") + " " + c.simrun + " --xram 0:0x40 2>&1");
        ASSERT_EQ(sim.Status, c.status) << sim.Output;
        EXPECT_EQ(link.Status, c.status) << c.linkrun << "\n" << link.Output;
        auto linked = OutputKeys(link.Output), simulated = OutputKeys(sim.Output);
        EXPECT_EQ(linked["stop"], c.stop) << c.linkrun;
        for (const char *key : {"PC", "IRAM", "SFR", "XRAM"})
            EXPECT_EQ(linked[key], simulated[key]) << c.linkrun << ": " << key;
        const bool stepped = c.linkrun.find("--single-step") != std::string::npos;
        EXPECT_EQ(linked.count("steps") == 1, stepped) << c.linkrun;
        if (stepped) EXPECT_EQ(linked["steps"], simulated["steps"]) << c.linkrun;
        EXPECT_EQ(linked.count("InstructionCycles"), 0u) << "the board does not count";
    }
}

TEST(LinkrunRun, OpenOnlyThenARunThatEndsByTimeout) {
    const DemoCopy Demo;
    const CommandRun open = Linkrun(CoreDir() + " --code 0:4 " + Demo("demo.vexo"));
    EXPECT_EQ(open.Status, 0) << open.Output;
    auto keys = OutputKeys(open.Output);
    EXPECT_EQ(keys["stop"], "open");
    EXPECT_EQ(keys["PC"], "0x0000") << "from reset, no run to main";
    EXPECT_EQ(keys["CODE"].size(), 8u);

    // The demo ends in a loop: the run ends by Stop at the time-out. The breakpoint of an earlier run
    // is not kept in the project's breakpoint file.
    EXPECT_EQ(Linkrun(CoreDir() + " --run --break 0x62 " + Demo("demo.vexo")).Status, 0);
    const CommandRun timeout = Linkrun(CoreDir() + " --run --timeout 0.5 " + Demo("demo.vexo"));
    EXPECT_EQ(timeout.Status, 1) << timeout.Output;
    EXPECT_EQ(OutputKeys(timeout.Output)["stop"], "timeout");
}

} // namespace

// linkrun as a user runs it: its usage errors, a project it cannot open, a board that is not there, and
// the run, step and breakpoint paths against simrun on the demo (a simulator project opens the same way
// and needs no board).
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/run_command.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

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
        {"--max-steps ' -1' p.vexo", "--max-steps needs a number"},
        {"--max-steps '0x 5' p.vexo", "--max-steps needs a number"},
        {"--max-steps 0x p.vexo", "--max-steps needs a number"},
        {"--run --until 5 p.vexo", "--run and --until"},
        {"--single-step --run p.vexo", "--single-step and --run"},
        {"--bogus p.vexo", "unknown option '--bogus'"},
        {"p.vexo --flash-dir", "--flash-dir needs a folder"},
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
        {"--single-step --until 0x2C7", "--until 0x2C7", "until", 0}, // main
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
        if (stepped) {
            EXPECT_EQ(linked["steps"], simulated["steps"]) << c.linkrun;
        }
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

// The demo as a board project: qlbsim runs demo-board's core (extra options in `faults`), and linkrun
// reaches it through VEXO_QLB_SOCKET.
struct DemoBoard {
    explicit DemoBoard(std::vector<std::string> faults = {})
        : board([&] {
              // Polls far apart let the board run as far as simrun in a few seconds.
              std::vector<std::string> args{"--project",        (Data() + "/demo/demo-board.vexo"),
                                            "--core-dir",       Data() + "/INI",
                                            "--steps-per-poll", "100000"};
              args.insert(args.end(), faults.begin(), faults.end());
              return args;
          }()) {}
    CommandRun Run(const std::string &arguments) const {
        // A hang shows as status 124, never as a stuck test.
        return RunCommand("VEXO_QLB_SOCKET='" + board.socketPath() + "' timeout 120 " + LINKRUN_EXE +
                          CoreDir() + " " + arguments + " " + Demo("demo-board.vexo") + " 2>&1");
    }
    DemoCopy Demo;
    qlbsim::QlbsimProcess board;
};

// On the board, each way to stop leaves the core as the simulator leaves it at the same stop.
TEST(LinkrunBoard, StopsWhereSimrunStops) {
    struct Case {
        std::string linkrun, simrun, stop;
        int status;
    };
    const Case cases[] = {
        {"--until 0x62", "--until 0x62", "until", 0},
        {"--run --break 0x62", "--break 0x62", "break", 0},
        {"--run --hw-break 0x62", "--break 0x62", "break", 0},
        {"--single-step --max-steps 300", "--max-steps 300", "max-steps", 1},
        {"--single-step --until 0x39", "--until 0x39", "until", 0},
        {"--single-step --hw-break 0x39", "--break 0x39", "break", 0},
    };
    const DemoCopy Demo;
    for (const Case &c : cases) {
        const DemoBoard board;
        ASSERT_TRUE(board.board.started());
        const CommandRun link = board.Run(c.linkrun + " --xram 0:0x40");
        const CommandRun sim = RunCommand(std::string(SIMRUN_EXE) + CoreDir() + " --project " +
                                          Demo("demo.vexo") + " " + c.simrun + " --xram 0:0x40 2>&1");
        ASSERT_EQ(sim.Status, c.status) << sim.Output;
        EXPECT_EQ(link.Status, c.status) << c.linkrun << "\n" << link.Output;
        auto linked = OutputKeys(link.Output), simulated = OutputKeys(sim.Output);
        EXPECT_EQ(linked["stop"], c.stop) << c.linkrun;
        for (const char *key : {"PC", "IRAM", "SFR", "XRAM"})
            EXPECT_EQ(linked[key], simulated[key]) << c.linkrun << ": " << key;
        if (c.linkrun.find("--single-step") != std::string::npos) {
            EXPECT_EQ(linked["steps"], simulated["steps"]) << c.linkrun;
        }
    }
}

// The board's code memory holds the uploaded program, and no breakpoint opcode stays in it after a run.
TEST(LinkrunBoard, CodeIsTheUploadedProgram) {
    const DemoBoard board;
    const CommandRun image = Linkrun(CoreDir() + " --code 0:0x300 " + board.Demo("demo.vexo"));
    const CommandRun open = board.Run("--code 0:0x300");
    const CommandRun run = board.Run("--run --break 0x39 --break 0x62 --code 0:0x300");
    ASSERT_EQ(image.Status, 0) << image.Output;
    EXPECT_EQ(open.Status, 0) << open.Output;
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(OutputKeys(open.Output)["stop"], "open");
    EXPECT_EQ(OutputKeys(open.Output)["PC"], "0x0000") << "from reset";
    EXPECT_EQ(OutputKeys(image.Output)["CODE"].size(), 0x600u);
    EXPECT_EQ(OutputKeys(open.Output)["CODE"], OutputKeys(image.Output)["CODE"]);
    EXPECT_EQ(OutputKeys(run.Output)["CODE"], OutputKeys(image.Output)["CODE"]);
}

// A board that stops answering, at each step of the session or while the program runs: the link's
// message, no state, exit 3 (4 would say a thread was left).
TEST(LinkrunBoard, ABoardLostIsExitThree) {
    // A session start takes about 20 requests; the run polls after it.
    for (const char *after : {"0", "3", "12", "30"}) {
        const DemoBoard board({"--silent-after", after});
        const CommandRun run = board.Run("--run --timeout 30");
        EXPECT_EQ(run.Status, 3) << "--silent-after " << after << "\n" << run.Output;
        EXPECT_NE(run.Output.find("linkrun: "), std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find("stop="), std::string::npos) << run.Output;
    }
}

// A board that leaves the bus, at the session start, in the transfer or while the program runs: one
// loss, one "Connection error" message, and exit 3.
TEST(LinkrunBoard, ABoardThatLeavesTheBusIsReportedOnce) {
    for (const char *after : {"1", "2", "3", "12", "30"}) {
        SCOPED_TRACE(std::string("--disconnect-after ") + after);
        const DemoBoard board({"--disconnect-after", after});
        const CommandRun run = board.Run("--run --timeout 30");
        EXPECT_EQ(run.Status, 3) << run.Output;
        std::size_t losses = 0;
        for (std::size_t at = run.Output.find("Connection error"); at != std::string::npos;
             at = run.Output.find("Connection error", at + 1))
            ++losses;
        EXPECT_EQ(losses, 1u) << run.Output;
        EXPECT_EQ(run.Output.find("stop="), std::string::npos) << run.Output;
    }
}

// Whether the board's transfer log holds a line that begins with `start`.
bool Logged(const std::string &log, const std::string &start) {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

TEST(LinkrunBoard, ABoardKilledMidRunIsExitThree) {
    const std::string log =
        (fs::temp_directory_path() / ("linkrun-kill-" + std::to_string(::getpid()))).string();
    DemoBoard board({"--log", log});
    // The board goes once it has been told to run (CMD_GO); a wait past the hang guard reports the hang,
    // and the run then ends by the killed board all the same.
    bool reached = false;
    std::thread killer([&] {
        reached = testing_support::WaitFor([&] { return Logged(log, "P1 02"); }, testing_support::Nap);
        board.board.stop();
    });
    const CommandRun run = board.Run("--run --timeout 600");
    killer.join();
    EXPECT_TRUE(reached) << "the run never reached the board";
    EXPECT_EQ(run.Status, 3) << run.Output;
    EXPECT_EQ(run.Output.find("stop="), std::string::npos) << run.Output;
    fs::remove(log);
}

// Scripted answers are taken in order, then the message's default: each Retry tries the board again.
TEST(LinkrunBoard, AnswersRetryThenCancel) {
    struct Case {
        std::string answers;
        std::size_t messages;
    };
    const Case cases[] = {{"", 1}, {"--answers cancel", 1}, {"--answers retry,retry", 3}};
    const DemoCopy Demo;
    for (const Case &c : cases) {
        const CommandRun run = Linkrun(CoreDir() + " " + c.answers + " " + Demo("demo-board.vexo"),
                                       "VEXO_QLB_SOCKET=/nonexistent/qlb.sock");
        EXPECT_EQ(run.Status, 3) << c.answers << "\n" << run.Output;
        std::size_t messages = 0;
        for (auto at = run.Output.find("linkrun: "); at != std::string::npos;
             at = run.Output.find("linkrun: ", at + 1))
            ++messages;
        EXPECT_EQ(messages, c.messages) << c.answers << "\n" << run.Output;
    }
}

} // namespace

namespace {

// The demo as a flash-programmed board project: the chip of qlbsim gets the program, its cells are
// dumped when qlbsim ends, and the flash log lands beside the project.
class FlashDemo {
  public:
    explicit FlashDemo(const std::string &device) {
        char pattern[] = "/tmp/linkrun-flash-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        for (const char *name : {"demo.ihx", "demo.cdb", "demo.c"})
            fs::copy_file(fs::path(Data()) / "demo" / name, folder_ / name);
        std::string text = ReadText(fs::path(Data()) / "demo" / "demo-board.vexo");
        const std::string off = "[FLASH]\nENABLE=FALSE\n";
        const size_t at = text.find(off);
        EXPECT_NE(at, std::string::npos);
        text.replace(at, off.size(),
                     "[FLASH]\nENABLE=TRUE\nDEVICE=" + device +
                         "\nREAD_ID=TRUE\nERASE_CHIP=TRUE\nCHECK_BLANK=TRUE\nPROGRAM=TRUE\nVERIFY=TRUE\n");
        std::ofstream(Project()) << text;
        fs::create_directory(Folder() / "FLASH");
        for (const fs::directory_entry &file : fs::directory_iterator(fs::path(Data()) / "FLASH"))
            fs::copy_file(file.path(), Folder() / "FLASH" / file.path().filename());
    }
    ~FlashDemo() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    const fs::path &Folder() const { return folder_; }
    fs::path Project() const { return Folder() / "flash.vexo"; }
    static std::string ReadText(const fs::path &file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    CommandRun Run(const qlbsim::QlbsimProcess &board, const std::string &arguments) const {
        return RunCommand("VEXO_QLB_SOCKET='" + board.socketPath() + "' timeout 120 " + LINKRUN_EXE +
                          CoreDir() + " --flash-dir '" + (Folder() / "FLASH").string() + "' " + arguments +
                          " '" + Project().string() + "' 2>&1");
    }

  private:
    fs::path folder_;
};

TEST(LinkrunFlash, ProgramsTheChipAndLogsItsBusCycles) {
    const FlashDemo demo("SST39SF010A");
    const std::string dump = (demo.Folder() / "cells.bin").string();
    {
        qlbsim::QlbsimProcess board({"--flash", "BF:B5:17", "--flash-dump", dump});
        ASSERT_TRUE(board.started());
        const CommandRun run = demo.Run(board, "--flash-log --code 0:0x40");
        ASSERT_EQ(run.Status, 0) << run.Output;
        EXPECT_EQ(run.Output.find("linkrun: "), std::string::npos) << "no question: " << run.Output;
        std::string code;
        char hex[4];
        board.stop();
        const std::string dumped = FlashDemo::ReadText(dump);
        ASSERT_EQ(dumped.size(), 0x20000u);
        for (size_t i = 0; i < 0x40; ++i) {
            std::snprintf(hex, sizeof hex, "%02X", uint8_t(dumped[i]));
            code += hex;
        }
        EXPECT_EQ(OutputKeys(run.Output)["CODE"], code);
        EXPECT_NE(code, std::string(0x80, 'F')) << "the program is in the chip";
    }
    const std::string log = FlashDemo::ReadText(demo.Folder() / "flash_debug.txt");
    EXPECT_EQ(log.rfind("\r\n-- RESET\r\nW:0x005555 #0xAA\r\n", 0), 0u) << log.substr(0, 200);
    EXPECT_NE(log.find("\r\n-- READ VENTOR\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\n-- INIT BEFORE\r\n00  0x21\r\n01  0x01\r\n02  0x03\r\n"), std::string::npos);
}

TEST(LinkrunFlash, AnUnknownChipIsAskedAboutAndAnsweredFromTheList) {
    const FlashDemo demo("SST39SF010A");
    struct Case {
        std::string answers;
        bool programmed;
    } cases[] = {{"", false}, {"--answers yes", true}};
    for (const Case &c : cases) {
        const std::string dump = (demo.Folder() / "cells.bin").string();
        qlbsim::QlbsimProcess board({"--flash", "BF:B6:17", "--flash-dump", dump});
        const CommandRun run = demo.Run(board, c.answers);
        EXPECT_EQ(run.Status, 0) << run.Output;
        EXPECT_NE(
            run.Output.find("linkrun: Warning: This device is not supported.\n\rDo you want continue ?"),
            std::string::npos)
            << run.Output;
        board.stop();
        const std::string dumped = FlashDemo::ReadText(dump);
        ASSERT_EQ(dumped.size(), 0x20000u);
        EXPECT_EQ(dumped.substr(0, 0x40) != std::string(0x40, '\xFF'), c.programmed) << c.answers;
    }
}

// The board goes while the chip is programmed: the lost link is reported once, the project closes and
// nothing hangs.
TEST(LinkrunFlash, ABoardLostWhileProgrammingEndsTheSession) {
    const FlashDemo demo("SST39SF010A");
    qlbsim::QlbsimProcess board({"--flash", "BF:B5:17", "--disconnect-after", "60"});
    const CommandRun run = demo.Run(board, "");
    EXPECT_EQ(run.Status, 3) << run.Output;
    EXPECT_NE(run.Output.find("linkrun: Connection error: "), std::string::npos) << run.Output;
}

// The board lost at each request around the reading of the chip's identity: the loss is said once,
// and no device verdict ("This device is not supported.") follows it.
TEST(LinkrunFlash, ABoardLostDuringTheIdReadGivesNoDeviceVerdict) {
    const FlashDemo demo("SST39SF010A");
    for (const char *fault : {"--disconnect-after", "--silent-after"}) {
        for (int after = 10; after <= 20; ++after) {
            SCOPED_TRACE(std::string(fault) + " " + std::to_string(after));
            qlbsim::QlbsimProcess board({"--flash", "BF:B5:17", fault, std::to_string(after)});
            const CommandRun run = demo.Run(board, "--answers yes");
            EXPECT_EQ(run.Output.find("not supported"), std::string::npos) << run.Output;
            std::size_t losses = 0;
            for (std::size_t at = run.Output.find("Connection error"); at != std::string::npos;
                 at = run.Output.find("Connection error", at + 1))
                ++losses;
            EXPECT_LE(losses, 1u) << run.Output;
        }
    }
}

} // namespace

// A hardware project over a fake target link: the session restore, commands through the target
// operations, the run-state poll, a lone Stop, and runs that end when the link is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "app/main/BreakpointFile.h"
#include "app/main/MainState.h"
#include "app/main/ProgramFiles.h"
#include "app/main/TargetOps.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "platform/ini_file.h"
#include "tests/main/main_fixture.h"

namespace {

struct FakeTarget {
    static inline std::atomic<bool> alive{true};
    static inline std::atomic<bool> busy{false};
    static inline std::atomic<int> steps{0}, halts{0}, goes{0}, pcWrites{0}, statusReads{0};
    static void Install() {
        alive = true;
        busy = false;
        steps = halts = goes = pcWrites = statusReads = 0;
        TargetOps.Connect = [] {
            LoadBreakpoints();
            RestoreAfterConnect();
            return true;
        };
        TargetOps.LinkAlive = [] { return alive.load(); };
        TargetOps.Step = [] {
            ++steps;
            ++CpuState.Pc;
        };
        TargetOps.Go = [] {
            ++goes;
            TargetRunState = 1;
        };
        TargetOps.Halt = [] {
            ++halts;
            TargetRunState = 0;
        };
        TargetOps.ReadStatus = [] { ++statusReads; };
        TargetOps.TryReadStatus = [] {
            if (busy) return std::optional<uint8_t>();
            ++statusReads;
            return std::optional<uint8_t>(TargetRunState);
        };
        TargetOps.WritePc = [] { ++pcWrites; };
        TargetOps.RunTo = nullptr;
        TargetOps.ReadSfrs = nullptr;
    }
};

class HardwareTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeTarget::Install();
        platform::IniFile ini(scratch_.project());
        ini.WriteString("GENERAL", "TYPE", "HARDWARE");
        ASSERT_TRUE(ini.UpdateFile());
        MainHooks.WindowBuilt.fill(true);
        OpenProjectFile(scratch_.project());
        Finish();
        ASSERT_TRUE(ProjectReady());
    }
    void TearDown() override {
        CloseProject();
        pump_.RunPending();
        ResetGlobalState();
    }
    void Finish() {
        while (CommandRunning())
            pump_.RunOne();
    }
    static bool Enabled(ControlId id) { return ComputeControls(CurrentControlInputs())[id]; }

    platform::MessageRecorder messages_;
    platform::MainThreadPump pump_;
    main_test::ScratchProject scratch_;
};

TEST_F(HardwareTest, ConnectionRestoresTheSessionAndStepsGoToTheTarget) {
    EXPECT_TRUE(StatusPollEnabled);
    EXPECT_TRUE(Enabled(CTL_STEP_INTO));
    EXPECT_TRUE(Enabled(CTL_HARDWARE_BKT));
    const uint32_t pc = CpuState.Pc;
    ASSERT_TRUE(StartDebugCommand(DC_STEP_INTO));
    Finish();
    EXPECT_EQ(FakeTarget::steps, 1);
    EXPECT_EQ(CpuState.Pc, pc + 1);
    EXPECT_EQ(InstructionCycles, 0u); // the simulator did not run
    ASSERT_TRUE(StartDebugCommand(DC_SKIP));
    Finish();
    EXPECT_EQ(FakeTarget::pcWrites, 1);
}

TEST_F(HardwareTest, PollFollowsTheTargetAndALoneStopHaltsIt) {
    TargetRunState = 1; // the program was started on the board
    StatusPollTick();
    EXPECT_TRUE(Enabled(CTL_STOP));
    EXPECT_FALSE(Enabled(CTL_RUN));
    StopCommand();
    Finish();
    EXPECT_EQ(FakeTarget::halts, 1);
    EXPECT_TRUE(Enabled(CTL_RUN));
    EXPECT_FALSE(Enabled(CTL_STOP));
}

TEST_F(HardwareTest, PollSkipsTheRoundWhileTheLinkIsBusy) {
    FakeTarget::busy = true;
    TargetRunState = 1;
    const int reads = FakeTarget::statusReads;
    StatusPollTick();
    EXPECT_EQ(FakeTarget::statusReads, reads);
    EXPECT_TRUE(Enabled(CTL_RUN)); // unchanged
    EXPECT_FALSE(StatusPollBusy);
}

// A plain run polls the run state until the target reports it halted (0 or 2); any other value
// keeps it polling.
TEST_F(HardwareTest, RunPollsUntilTheTargetReportsHalted) {
    for (uint8_t halted : {0, 2}) {
        SCOPED_TRACE(int(halted));
        static std::atomic<int> rounds;
        static std::atomic<uint8_t> end;
        rounds = 0;
        end = halted;
        TargetOps.ReadStatus = [] {
            const int round = ++rounds;
            TargetRunState = round == 1 ? 1 : round == 2 ? 3 : end.load();
        };
        FakeTarget::halts = 0;
        RunCommand();
        Finish();
        EXPECT_EQ(rounds, 3);
        EXPECT_EQ(TargetRunState, halted);
        EXPECT_EQ(FakeTarget::halts, 0);
    }
}

TEST_F(HardwareTest, RunEndsWhenTheLinkIsLost) {
    RunCommand();
    EXPECT_TRUE(CommandRunning());
    FakeTarget::alive = false; // the board stops answering; the run state stays "running"
    Finish();
    EXPECT_FALSE(CommandRunning());
    EXPECT_EQ(FakeTarget::goes, 1);
    // No session: the commands stay disabled.
    EXPECT_FALSE(Enabled(CTL_RUN));
    EXPECT_FALSE(Enabled(CTL_STEP_INTO));
}

TEST_F(HardwareTest, TracedRunStepsUntilABreakpointAndRecordsEveryAddress) {
    SoftwareBreakpoints.resize(0x10000); // the link's program transfer sizes the tables
    const uint32_t pc = CpuState.Pc;
    SetCodeBreakpointFlag(SoftwareBreakpoints, pc + 5, true);
    SetSoftwareTrace(true);
    RunCommand();
    Finish();
    SetSoftwareTrace(false);
    EXPECT_EQ(CpuState.Pc, pc + 5);
    EXPECT_EQ(FakeTarget::steps, 5);
    EXPECT_EQ(TraceCount, 5);
}

// Step Over of a call at instruction level sends the run-to behind the call and reads nothing
// before it; a recursive routine that comes back deeper first is run on to the call's own frame.
TEST_F(HardwareTest, StepOverACallSendsTheRunToAndNoReadBeforeIt) {
    static std::vector<std::string> log;
    static int deeperReturns = 0;
    TargetOps.RunTo = [](uint32_t address) {
        log.push_back("runto " + std::to_string(address));
        CpuState.Pc = address;
        SfrAt(SfrAddrSP).Value = uint8_t(0x07 + (deeperReturns-- > 0 ? 2 : 0));
    };
    TargetOps.ReadSfrs = [] { log.push_back("sfrs"); };
    CodeMemory.resize(0x100);
    CodeMemory[0x10] = 0x12; // LCALL 0x0080
    CodeMemory[0x11] = 0x00;
    CodeMemory[0x12] = 0x80;
    for (int deeper : {0, 1}) {
        log.clear();
        deeperReturns = deeper;
        CpuState.Pc = 0x10;
        SfrAt(SfrAddrSP).Value = 0x07;
        const int steps = FakeTarget::steps;
        ASSERT_TRUE(StartDebugCommand(DC_STEP_OVER));
        Finish();
        EXPECT_EQ(CpuState.Pc, 0x13u) << deeper;
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "runto 19") << deeper;
        EXPECT_EQ(std::count(log.begin(), log.end(), "runto 19"), 1 + deeper) << deeper;
        EXPECT_EQ(FakeTarget::steps - steps, deeper) << deeper; // out of the deeper invocation
    }
}

// Step Over by line sends one run-to, behind the call, where the stack pointer at the call is known
// from the last read and the PUSHes passed on the way; a recursive routine that comes back deeper
// first is run on to the call's own frame. After an instruction that sets SP the target runs to the
// call first to read it. Step Out by line runs a call of its routine the same way, behind the call.
TEST_F(HardwareTest, StepsByLineSendTheRunToBehindACall) {
    static std::vector<std::string> log;
    static int deeperReturns = 0;
    static uint8_t frame = 0; // SP at the call
    TargetOps.RunTo = [](uint32_t address) {
        log.push_back("runto " + std::to_string(address));
        CpuState.Pc = address;
        SfrAt(SfrAddrSP).Value = uint8_t(frame + (deeperReturns-- > 0 ? 2 : 0));
    };
    TargetOps.ReadSfrs = [] { log.push_back("sfrs"); };
    struct Case {
        const char *what;
        std::vector<uint8_t> line; // at 0x10, ends with LCALL 0x0080
        uint8_t frame;
        int deeper;
        std::vector<std::string> sent; // the last read is the end of the command's
    } const cases[] = {
        {"arguments first", {0x74, 0x01}, 0x07, 0, {"runto 21", "sfrs", "sfrs"}},
        {"a recursive call", {0x74, 0x01}, 0x07, 1, {"runto 21", "sfrs", "runto 21", "sfrs", "sfrs"}},
        {"an argument pushed", {0xC0, 0xE0}, 0x08, 1, {"runto 21", "sfrs", "runto 21", "sfrs", "sfrs"}},
        {"SP set on the way", {0x75, 0x81, 0x30}, 0x30, 0, {"runto 19", "sfrs", "runto 22", "sfrs", "sfrs"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CodeMemory = PrgMemType();
        CodeMemory.resize(0x100);
        SizeCodeArrays(CodeMemory.size());
        for (auto &entry : LineMap)
            entry.Line = 0;
        std::vector<uint8_t> code = c.line;
        code.insert(code.end(), {0x12, 0x00, 0x80}); // LCALL 0x0080
        std::copy(code.begin(), code.end(), CodeMemory.begin() + 0x10);
        LineMap[0x10].Line = 1;
        LineMap[0x10 + code.size()].Line = 2;
        log.clear();
        deeperReturns = c.deeper;
        frame = c.frame;
        CpuState.Pc = 0x10;
        SfrAt(SfrAddrSP).Value = 0x07;
        const int steps = FakeTarget::steps;
        ASSERT_TRUE(StartDebugCommand(DC_STEP_OVER_LINE));
        Finish();
        EXPECT_EQ(log, c.sent);
        EXPECT_EQ(CpuState.Pc, 0x10 + code.size());
        EXPECT_EQ(FakeTarget::steps - steps, c.deeper); // out of the deeper invocation
    }

    // Step Out by line: MOV A,#1, LCALL 0x0080, RET, and a line start after the return.
    CodeMemory = PrgMemType();
    CodeMemory.resize(0x100);
    for (auto &entry : LineMap)
        entry.Line = 0;
    const uint8_t routine[] = {0x74, 0x01, 0x12, 0x00, 0x80, 0x22};
    std::copy(std::begin(routine), std::end(routine), CodeMemory.begin() + 0x20);
    LineMap[0x26].Line = 3; // where the fake step after the return lands
    log.clear();
    deeperReturns = 0;
    frame = 0x07;
    CpuState.Pc = 0x20;
    SfrAt(SfrAddrSP).Value = 0x07;
    ASSERT_TRUE(StartDebugCommand(DC_STEP_OUT_LINE));
    Finish();
    EXPECT_EQ(log, (std::vector<std::string>{"runto 37", "sfrs", "sfrs"}));
    EXPECT_EQ(CpuState.Pc, 0x26u);
}

} // namespace

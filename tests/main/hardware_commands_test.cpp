// A hardware project over a fake target link: the session restore, commands through the target
// operations, the run-state poll, a lone Stop, and runs that end when the link is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "app/main/BreakpointFile.h"
#include "app/main/MainState.h"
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
            if (busy) return false;
            ++statusReads;
            return true;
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

} // namespace

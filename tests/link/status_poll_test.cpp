// The run-state timer's poll through the wired link, beside the check thread that polls the same board:
// the controls follow the state the timer's own read got under the target lock, not a state the check
// thread stored after the lock came free.
#include "app/link/CheckThread.h"
#include "app/link/UsbTargetOps.h"
#include "app/main/DebugCommands.h"
#include "app/main/ProjectSession.h"
#include "app/main/TargetLinkWiring.h"
#include "tests/link/LinkBench.h"
#include "tests/support/wait_for.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace linktest;

namespace {

using testing_support::Nap;
using testing_support::WaitFor;

// A running target that moves only when the test lets it: NOPs from 0x10 up to a 0xA5 at 0x40.
struct PollBench : BoardBench {
    PollBench() : BoardBench(Config()) {
        Image(0x100);
        for (uint32_t a = 0; a < 0x100; ++a)
            target.writeCode(a, a == 0x40 ? board::kBreakOpcode : 0x00);
        InstallTargetLink();
        LinkHooks.CloseProject = [] { ++PostedCloses(); };
        EXPECT_TRUE(UsbConnect());
        target.setPc(0x10);
        CpuState.Pc = 0x10;
        UsbGo();
        SetProjectReady(true);
        StatusPollEnabled = true;
    }
    static qlbsim::BoardConfig Config() {
        qlbsim::BoardConfig config;
        config.stepsPerPoll = 0;
        return config;
    }
};

qlbsim::QlbBoard *Board = nullptr;
std::atomic<bool> Armed{false};

// At the moment the timer's read lets the lock go: the target reaches its breakpoint and the check thread
// polls it (a round that began after the lock came free stores the halt).
void CheckThreadPollsInBetween() {
    if (!platform::IsMainThread() || !Armed.exchange(false)) return;
    Board->idle(0x100);
    const unsigned rounds = CheckThreadRounds() + 2;
    WaitFor([rounds] { return CheckThreadRounds() >= rounds; }, Nap);
}

TEST(StatusPoll, ControlsFollowTheTimersOwnReadWhileTheCheckThreadPolls) {
    PollBench b;
    ASSERT_EQ(TargetRunState, board::RS_RUNNING);
    ASSERT_FALSE(TargetReportsRunning());
    Board = &b.qlb;
    SetCheckThreadPeriod(1);
    StartCheckThread();
    Armed = true;
    TargetLockFreed = CheckThreadPollsInBetween;
    StatusPollTick();
    TargetLockFreed = nullptr;
    StopCheckThread();
    EXPECT_FALSE(Armed) << "the timer read nothing";
    EXPECT_EQ(TargetRunState, board::RS_BREAK) << "the check thread stored the halt after the timer's read";
    EXPECT_TRUE(TargetReportsRunning()) << "the timer's own read said running";
    StatusPollTick();
    EXPECT_FALSE(TargetReportsRunning()) << "the next round follows the halt";
}

} // namespace

// The refresh of views during a run: when an entry is due (whole seconds against its period, each
// entry on its own time stamp, on a fake clock), which windows count, the order of target reads and
// view updates, the hand-over to the main thread, and the calls from the run loops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/main/AutoRefresh.h"
#include "app/main/BreakpointFile.h"
#include "app/main/MainHooks.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/TargetOps.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "platform/main_thread.h"
#include "tests/main/main_fixture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The fake clock: starts at the clock's zero and moves only when told (or by `Step` per reading).
struct FakeClock {
    static inline std::atomic<int64_t> nowMs{0};
    static inline std::atomic<int64_t> stepMs{0};
    static inline std::atomic<int> readings{0};
    static Clock::time_point Now() {
        ++readings;
        return Clock::time_point(std::chrono::milliseconds(nowMs.fetch_add(stepMs)));
    }
    static void Install() {
        nowMs = 0;
        stepMs = 0;
        readings = 0;
        SetRefreshClock(Now);
    }
};

// Target reads and view updates, in the order they happen.
std::vector<std::string> &Log() {
    static std::vector<std::string> log;
    return log;
}

void InstallRecorders() {
    Log().clear();
    for (int index = 0; index < AR_COUNT; ++index)
        MainHooks.AutoRefreshViews[index] = [index] { Log().push_back("update " + std::to_string(index)); };
    TargetOps.ReadBank0 = [] { Log().push_back("ReadBank0"); };
    TargetOps.ReadPc = [] { Log().push_back("ReadPc"); };
    TargetOps.ReadCpuRegs = [] { Log().push_back("ReadCpuRegs"); };
    TargetOps.ReadIdm = [] { Log().push_back("ReadIdm"); };
    TargetOps.ReadTimer1 = [] { Log().push_back("ReadTimer1"); };
    TargetOps.FetchWatchMemory = [] { Log().push_back("FetchWatchMemory"); };
    TargetOps.FetchWatchDebugMemory = [] { Log().push_back("FetchWatchDebugMemory"); };
}

int Updates(int index) {
    int count = 0;
    for (const std::string &entry : Log())
        count += entry == "update " + std::to_string(index);
    return count;
}

class RunRefreshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        FakeClock::Install();
        InstallRecorders();
    }
    void TearDown() override { ResetGlobalState(); }
    static void At(int64_t ms) {
        FakeClock::nowMs = ms;
        RunRefresh();
    }
};

TEST_F(RunRefreshTest, AllEntriesStartOffWithFiveSecondsAndAreAddressedByIndex) {
    for (int index = 0; index < AR_COUNT; ++index) {
        EXPECT_FALSE(AutoRefreshEntry(index).Enabled) << index;
        EXPECT_EQ(AutoRefreshEntry(index).Period, 5.0) << index;
    }
    EXPECT_EQ(&AutoRefreshEntry(9), &AutoRefreshWatch);
    EXPECT_EQ(&AutoRefreshEntry(16), &AutoRefreshUart0);
    EXPECT_EQ(&AutoRefreshEntry(17), &AutoRefreshMdu);
    // Every entry off: one clock reading and nothing else.
    At(100'000);
    EXPECT_EQ(FakeClock::readings, 1);
    EXPECT_TRUE(Log().empty());
    // The global reset forgets the entries and their time stamps.
    AutoRefreshBank0 = {true, 5.0};
    At(200'000);
    ResetGlobalState();
    EXPECT_FALSE(AutoRefreshBank0.Enabled);
    FakeClock::Install();
    InstallRecorders();
    AutoRefreshBank0 = {true, 5.0};
    At(200'000);
    EXPECT_EQ(Updates(AR_BANK0), 1);
}

// A view is due when its period is less than the whole seconds since its last refresh.
TEST_F(RunRefreshTest, DueWhenThePeriodIsBelowTheWholeSecondsElapsed) {
    struct Case {
        double period;
        int64_t elapsedMs;
        bool refreshed;
    };
    const Case cases[] = {
        {2.0, 2900, false}, {2.0, 3000, true}, {0.0, 900, false},  {0.0, 1000, true},
        {5.0, 5999, false}, {5.0, 6000, true}, {2.5, 2999, false}, {2.5, 3000, true},
    };
    for (const Case &c : cases) {
        SetUp();
        AutoRefreshTimer1 = {true, c.period};
        Timer1WinOpen = true;
        At(50'000); // the first call refreshes at once
        ASSERT_EQ(Updates(AR_TIMER1), 1);
        At(50'000 + c.elapsedMs);
        EXPECT_EQ(Updates(AR_TIMER1), c.refreshed ? 2 : 1) << c.period << " s after " << c.elapsedMs << " ms";
    }
}

TEST_F(RunRefreshTest, FirstCallRefreshesEveryEnabledViewInRowOrderButNeverTheMdu) {
    for (int index = 0; index < AR_COUNT; ++index)
        SetAutoRefreshEntry(index, {true, 5.0});
    for (int kind = 0; kind < WK_COUNT; ++kind)
        WindowOpenFlag(WindowKind(kind)) = true;
    At(0); // the clock's zero: still the first refresh of each
    const std::vector<std::string> expected = {
        "update 0",  "update 1",  "update 2",  "update 3",  "update 4",  "update 5",
        "update 6",  "update 7",  "update 8",  "update 10", "update 11", "update 12",
        "update 13", "update 14", "update 15", "update 16", "update 9",
    };
    EXPECT_EQ(Log(), expected);
}

TEST_F(RunRefreshTest, EachEntryCountsFromItsOwnLastRefresh) {
    AutoRefreshBank0 = {true, 2.0};
    At(10'000);
    AutoRefreshBank1 = {true, 2.0};
    At(12'000); // bank 1's first refresh; bank 0 is 2 s old
    EXPECT_EQ(Updates(AR_BANK0), 1);
    EXPECT_EQ(Updates(AR_BANK1), 1);
    At(13'000);
    EXPECT_EQ(Updates(AR_BANK0), 2);
    EXPECT_EQ(Updates(AR_BANK1), 1);
    At(15'000);
    EXPECT_EQ(Updates(AR_BANK0), 2);
    EXPECT_EQ(Updates(AR_BANK1), 2);
}

TEST_F(RunRefreshTest, ClosedWindowIsNeitherReadNorStamped) {
    ProjectSettings.TargetType = 1;
    AutoRefreshIdm = {true, 2.0};
    At(20'000);
    EXPECT_TRUE(Log().empty());
    // Opened half a second later, it is still due for its first refresh.
    RamWinOpen = true;
    At(20'500);
    EXPECT_EQ(Log(), (std::vector<std::string>{"ReadIdm", "update 6"}));
}

TEST_F(RunRefreshTest, HardwareReadsEachViewJustBeforeItsUpdate) {
    ProjectSettings.TargetType = 1;
    AutoRefreshBank0.Enabled = AutoRefreshCpu.Enabled = AutoRefreshIdm.Enabled = true;
    AutoRefreshWatch.Enabled = AutoRefreshTimer1.Enabled = true;
    RamWinOpen = WatchWinOpen = true; // the timer 1 window is closed
    At(0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"ReadBank0", "update 0", "ReadPc", "ReadCpuRegs", "update 4",
                                               "ReadIdm", "update 6", "FetchWatchDebugMemory", "update 9"}));
    // The legacy symbol model fetches its own watch list; an empty table entry reads nothing.
    SetUp();
    ProjectSettings.TargetType = 1;
    LegacySymbolMode = true;
    AutoRefreshWatch.Enabled = AutoRefreshAlu.Enabled = true;
    WatchWinOpen = true;
    At(0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"update 5", "FetchWatchMemory", "update 9"}));
}

TEST_F(RunRefreshTest, SimulatorReadsNothingFromATarget) {
    AutoRefreshBank0.Enabled = AutoRefreshIdm.Enabled = true;
    RamWinOpen = true;
    At(0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"update 0", "update 6"}));
}

// The update runs on the main thread while the command thread waits, and a window closed after the
// test is not updated.
TEST_F(RunRefreshTest, UpdateRunsOnTheMainThreadAndSkipsAWindowClosedMeanwhile) {
    platform::MainThreadPump pump;
    AutoRefreshTimer1.Enabled = AutoRefreshBank2.Enabled = true;
    Timer1WinOpen = true;
    std::thread::id updatedOn;
    MainHooks.AutoRefreshViews[AR_BANK2] = [&] { updatedOn = std::this_thread::get_id(); };
    std::atomic<bool> done{false};
    std::thread command([&] {
        RunRefresh();
        done = true;
    });
    pump.RunOne(); // bank 2
    EXPECT_EQ(updatedOn, std::this_thread::get_id());
    while (pump.Waiting() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(done);
    Timer1WinOpen = false; // closed between the test and the update
    pump.RunOne();
    command.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(Updates(AR_TIMER1), 0);

    // Closed during the target read: the same.
    ProjectSettings.TargetType = 1;
    AutoRefreshBank2.Enabled = false;
    AutoRefreshTimer1 = {true, 5.0};
    Timer1WinOpen = true;
    TargetOps.ReadTimer1 = [] { Timer1WinOpen = false; };
    FakeClock::nowMs = 60'000;
    std::thread again(RunRefresh);
    pump.RunOne();
    again.join();
    EXPECT_EQ(Updates(AR_TIMER1), 0);
}

// The run loops: the simulator every 10000 instructions, a running target every round of 500 ms,
// the target's single steps whenever more than 500 ms have passed.
class RunLoopRefreshTest : public ::testing::Test {
  protected:
    void Open(bool hardware) {
        if (hardware) {
            platform::IniFile ini(scratch_.project());
            ini.WriteString("GENERAL", "TYPE", "HARDWARE");
            ASSERT_TRUE(ini.UpdateFile());
            TargetOps.Connect = [] {
                LoadBreakpoints();
                RestoreAfterConnect();
                return true;
            };
            TargetOps.LinkAlive = [] { return true; };
        }
        OpenProjectFile(scratch_.project());
        Finish();
        ASSERT_TRUE(ProjectReady());
        FakeClock::Install();
        InstallRecorders();
    }
    void TearDown() override {
        CloseProject();
        pump_.RunPending();
    }
    void Finish() {
        while (CommandRunning())
            pump_.RunOne();
    }

    platform::MainThreadPump pump_;
    main_test::ScratchProject scratch_;
};

TEST_F(RunLoopRefreshTest, SimulatorRunRefreshesEveryTenThousandInstructions) {
    Open(false);
    AutoRefreshBank0 = {true, 0.0};
    FakeClock::stepMs = 1000; // every call finds a second gone
    const uint64_t before = InstructionCycles;
    RunCommand();
    // The panel is updated while the run goes on.
    while (Updates(AR_BANK0) < 3)
        pump_.RunOne();
    EXPECT_TRUE(CommandRunning());
    StopCommand();
    Finish();
    const uint64_t steps = InstructionCycles - before;
    EXPECT_EQ(uint64_t(FakeClock::readings), steps / 10000);
    EXPECT_EQ(Updates(AR_BANK0), FakeClock::readings);
}

TEST_F(RunLoopRefreshTest, TargetRunRefreshesAtEveryRoundOfItsPoll) {
    Open(true);
    static std::atomic<int> rounds;
    rounds = 0;
    TargetOps.Go = [] { TargetRunState = 1; };
    TargetOps.ReadStatus = [] {
        if (++rounds == 3) TargetRunState = 0; // the target reached a breakpoint
    };
    RunCommand();
    Finish();
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(FakeClock::readings, 3);
}

TEST_F(RunLoopRefreshTest, TargetSingleStepsRefreshAtMostTwiceASecond) {
    Open(true);
    static std::atomic<int> steps;
    steps = 0;
    TargetOps.Step = [] {
        std::this_thread::sleep_for(50ms);
        ++steps;
        ++CpuState.Pc;
    };
    SoftwareBreakpoints.resize(0x10000);
    SetCodeBreakpointFlag(SoftwareBreakpoints, CpuState.Pc + 30, true);
    SetSoftwareTrace(true);
    const auto start = Clock::now();
    RunCommand();
    Finish();
    const auto took = Clock::now() - start;
    EXPECT_EQ(steps, 30);
    // 30 steps of at least 50 ms: at least one refresh, and never two within 500 ms.
    EXPECT_GE(FakeClock::readings, 1);
    EXPECT_LE(FakeClock::readings, int(took / 500ms));
}

} // namespace

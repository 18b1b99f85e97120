// The watchdog on NOP code: time-out and reset times, the timed-access protection of WDCON, and its reset
// through the host under both host reset policies. Long stretches are skipped as a long operation would
// (CycleCount moves on and the watchdog updates, as the dialog's refresh makes it); the last periods before
// an event run as instructions.
#include "agsi/modeltime.h"
#include "agsi/watchdog.h"
#include "tests/agsi/modelhost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace watchdog_test {

namespace {

void Skip(uint64_t periods) {
    agsi::CycleCount += periods;
    agsi::WatchdogCallback();
}

constexpr uint32_t CKCON = 0x8E, WDCON = 0xD8, TA = 0xEB;
constexpr uint8_t RWT = 0x01, EWT = 0x02, WTRF = 0x04, WDIF = 0x08;

class Watchdog : public ModelTest {
  protected:
    void SetUp() override { StartModels(host, PluginBuild::Esker); }
    void Timed(uint8_t wdcon) {
        host.ProgramWriteSfr(TA, 0xAA);
        host.ProgramWriteSfr(TA, 0x55);
        host.ProgramWriteSfr(WDCON, wdcon);
    }
};

// The reset runs the watchdog only through the watch of its own WDCON write, never by a call of its own:
// in the host's call log every arming of the watchdog's timer during a reset lies inside that watch, and
// with the watch passed over (a host that ran no watch) the reset arms it not at all.
AgsiTestHost *TracedHost = nullptr;
void TracedWdconWatch() {
    TracedHost->calls.push_back("<WDCON watch>");
    agsi::WdconWriteWatch();
    TracedHost->calls.push_back("</WDCON watch>");
}
void SkippedWdconWatch() {}

TEST_F(Watchdog, TheResetRunsTheWatchdogThroughItsWdconWriteOnly) {
    TracedHost = &host;
    AgsiHandle watchdogTimer = 0;
    for (size_t i = 0; i < host.timers.size(); ++i)
        if (host.timers[i].callback == agsi::WatchdogCallback) watchdogTimer = AgsiHandle(i + 1);
    ASSERT_NE(watchdogTimer, 0u);
    AgsiTestHost::WatchRecord *wdconWatch = nullptr;
    for (auto &w : host.watches)
        if (!w.onVtr && w.target == WDCON && w.callback == agsi::WdconWriteWatch) wdconWatch = &w;
    ASSERT_NE(wdconWatch, nullptr);

    for (const auto watch : {TracedWdconWatch, SkippedWdconWatch}) {
        SCOPED_TRACE(watch == TracedWdconWatch ? "traced" : "passed over");
        wdconWatch->callback = watch;
        Skip(5000); // the count runs before the reset
        host.calls.clear();
        host.timerSettings.clear();
        ASSERT_EQ(host.HostReset(), 1u);
        // The k-th AgsiSetTimer of the log is the k-th timer setting.
        size_t setting = 0, armings = 0;
        bool inWatch = false;
        for (const std::string &call : host.calls) {
            if (call == "<WDCON watch>" || call == "</WDCON watch>") inWatch = call == "<WDCON watch>";
            if (call != "AgsiSetTimer") continue;
            ASSERT_LT(setting, host.timerSettings.size());
            const auto [timer, interval] = host.timerSettings[setting++];
            if (timer != watchdogTimer) continue;
            ++armings;
            EXPECT_TRUE(inWatch) << "armed outside the WDCON write's watch";
            EXPECT_EQ(interval, 131072u) << "counted from the reset";
        }
        EXPECT_EQ(setting, host.timerSettings.size());
        EXPECT_EQ(armings, watch == TracedWdconWatch ? 1u : 0u);
    }
    wdconWatch->callback = agsi::WdconWriteWatch;
    TracedHost = nullptr;
}

TEST_F(Watchdog, UnprotectedWritesAreUndoneAndTimedOnesKept) {
    host.ProgramWriteSfr(WDCON, EWT);
    EXPECT_EQ(host.Sfr(WDCON), 0);
    Timed(EWT);
    EXPECT_EQ(host.Sfr(WDCON), EWT);
    host.ProgramWriteSfr(WDCON, 0);
    EXPECT_EQ(host.Sfr(WDCON), EWT) << "the sequence opens for one write";
    // Other values between 0xAA and 0x55 do not disarm.
    host.ProgramWriteSfr(TA, 0xAA);
    host.ProgramWriteSfr(TA, 0x12);
    host.ProgramWriteSfr(TA, 0x55);
    host.ProgramWriteSfr(WDCON, 0);
    EXPECT_EQ(host.Sfr(WDCON), 0);
}

// The reset clears the counters, TA, WDCON and CKCON: a timed-access sequence under way goes on.
TEST_F(Watchdog, AResetKeepsATimedAccessSequenceUnderWay) {
    // 0xAA, a reset, then 0x55: the sequence opens.
    host.ProgramWriteSfr(TA, 0xAA);
    EXPECT_EQ(host.HostReset(), 1u);
    EXPECT_EQ(host.Sfr(TA), 0);
    host.ProgramWriteSfr(TA, 0x55);
    host.ProgramWriteSfr(WDCON, EWT);
    EXPECT_EQ(host.Sfr(WDCON), EWT);
    // 0xAA, 0x55, a reset: the reset's own WDCON write leaves the sequence open for the program.
    host.ProgramWriteSfr(TA, 0xAA);
    host.ProgramWriteSfr(TA, 0x55);
    EXPECT_EQ(host.HostReset(), 1u);
    EXPECT_EQ(host.Sfr(WDCON), 0);
    host.ProgramWriteSfr(WDCON, EWT);
    EXPECT_EQ(host.Sfr(WDCON), EWT);
    host.ProgramWriteSfr(WDCON, 0);
    EXPECT_EQ(host.Sfr(WDCON), EWT) << "and for one write only";
}

TEST_F(Watchdog, TheTimeOutKeepsWdconBits7To4) {
    Timed(0xF0);
    Skip(131072);
    EXPECT_EQ(host.Sfr(WDCON), 0xF0 | WDIF);
}

TEST_F(Watchdog, TenThousandUnprotectedWritesChangeNothing) {
    host.watchDepthLimit = 6;
    std::mt19937 random(4);
    for (int i = 0; i < 10000; ++i)
        host.ProgramWriteSfr(WDCON, static_cast<uint8_t>(random()));
    EXPECT_EQ(host.Sfr(WDCON), 0);
}

TEST_F(Watchdog, RestartWithRwtReadsBackClear) {
    Skip(100000);
    host.RunInstructions(10);
    Timed(RWT);
    EXPECT_EQ(host.Sfr(WDCON) & RWT, 0);
    Skip(131000);
    host.RunInstructions(71);
    EXPECT_EQ(host.Sfr(WDCON) & WDIF, 0) << "the counters restarted";
    host.RunInstructions(1);
    EXPECT_EQ(host.Sfr(WDCON) & WDIF, WDIF);
}

TEST_F(Watchdog, NoFalseWdifAfterAReset) {
    host.RunInstructions(1000);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host.HostReset(), 1u);
        host.RunInstructions(10);
        EXPECT_EQ(host.Sfr(WDCON), 0);
    }
}

TEST_F(Watchdog, IntervalsByCkcon) {
    EXPECT_EQ(agsi::WatchdogPeriodsToTimeOut(), 131072u);
    for (uint8_t wd : {0x40, 0x80, 0xC0}) {
        host.ProgramWriteSfr(CKCON, wd);
        const uint64_t t = uint64_t{1} << (17 + 3 * (wd >> 6));
        EXPECT_EQ(agsi::WatchdogPeriodsToTimeOut(), t);
        EXPECT_EQ(agsi::WatchdogPeriodsToReset(), t + 512);
    }
}

struct Policy {
    const char *name;
    bool synchronous;
};

class WatchdogReset : public ::testing::TestWithParam<Policy> {
  protected:
    void SetUp() override {
        StartModels(host, PluginBuild::Esker);
        host.watchDepthLimit = 6;
        host.onCommand = [this](const std::string &command) {
            ASSERT_EQ(command, "RESET");
            ++resets;
            resetAt.push_back(agsi::CycleCount);
            if (GetParam().synchronous)
                host.HostReset();
            else
                pending = true;
            justReset = true;
        };
        host.afterTimerCallback = [this] {
            if (pending) {
                pending = false;
                host.HostReset();
            }
            if (!justReset) return;
            justReset = false;
            EXPECT_EQ(host.Sfr(WDCON) & (WTRF | WDIF | EWT), WTRF) << "after reset " << resets;
            if (reEnable) Timed(EWT);
        };
    }
    void TearDown() override { EXPECT_EQ(host.violations, std::vector<std::string>{}); }
    void Timed(uint8_t wdcon) {
        host.ProgramWriteSfr(TA, 0xAA);
        host.ProgramWriteSfr(TA, 0x55);
        host.ProgramWriteSfr(WDCON, wdcon);
    }
    AgsiTestHost host;
    int resets = 0;
    std::vector<uint64_t> resetAt;
    bool pending = false, justReset = false, reEnable = true;
};

TEST_P(WatchdogReset, WdifAtTheTimeOutAndResetAfter512MorePeriods) {
    reEnable = false;
    Timed(EWT);
    Skip(131000);
    host.RunInstructions(71);
    EXPECT_EQ(host.Sfr(WDCON) & WDIF, 0);
    host.RunInstructions(1);
    EXPECT_EQ(host.Sfr(WDCON) & WDIF, WDIF);
    host.RunInstructions(511);
    EXPECT_EQ(resets, 0);
    host.writes.clear();
    host.RunInstructions(1);
    ASSERT_EQ(resets, 1);
    EXPECT_EQ(resetAt[0], 131584u);
    EXPECT_EQ(host.Sfr(WDCON), WTRF);
    // The reset's WDCON := 0 comes first, WTRF := 1 after it.
    const auto isWdcon = [](const auto &w) { return !w.toVtr && w.target == WDCON; };
    const auto cleared = std::find_if(host.writes.begin(), host.writes.end(), [&](const auto &w) {
        return isWdcon(w) && w.mask == 0xFF && w.value == 0;
    });
    ASSERT_NE(cleared, host.writes.end());
    EXPECT_NE(std::find_if(cleared, host.writes.end(),
                           [&](const auto &w) { return isWdcon(w) && (w.mask & w.value & WTRF); }),
              host.writes.end());
    // EWT is clear now: the watchdog keeps timing out but resets no more.
    for (int i = 0; i < 14; ++i)
        Skip(10000);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(host.Sfr(WDCON) & WDIF, WDIF);
}

// After the watchdog's reset the count goes on from the reset, with no write of WDCON: instructions alone
// reach the next time-out.
TEST_P(WatchdogReset, TheCountGoesOnFromTheResetWithoutAnyWrite) {
    reEnable = false;
    Timed(EWT);
    Skip(131000);
    host.RunInstructions(584);
    ASSERT_EQ(resets, 1);
    host.RunInstructions(131071);
    EXPECT_EQ(host.Sfr(WDCON) & WDIF, 0);
    host.RunInstructions(1);
    EXPECT_EQ(host.Sfr(WDCON) & WDIF, WDIF);
}

// 5 x 10^6 clock periods, in instructions of 100 periods each (as long operations make them), with EWT set
// again after every reset.
TEST_P(WatchdogReset, SoakOneResetPer131584Periods) {
    host.clockFactor = 100;
    Timed(EWT);
    for (int i = 0; i < 50000; ++i) {
        agsi::CycleCount += 99;
        host.RunInstructions(1);
    }
    EXPECT_EQ(resets, 5000000 / 131584);
    for (uint64_t at : resetAt)
        EXPECT_LE(at - 131584, 100u) << "late by less than one instruction";
}

TEST_P(WatchdogReset, NoResetWithoutEwt) {
    reEnable = false;
    for (int i = 0; i < 30; ++i) {
        Skip(10000);
        host.RunInstructions(10);
    }
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(host.Sfr(WDCON) & WDIF, WDIF);
}

INSTANTIATE_TEST_SUITE_P(Policies, WatchdogReset,
                         ::testing::Values(Policy{"deferred", false}, Policy{"synchronous", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WatchdogUnderH, TheProgramCannotWriteWdcon) {
    AgsiTestHost host;
    StartModels(host, PluginBuild::Esker, "-h");
    host.ProgramWriteSfr(TA, 0xAA);
    host.ProgramWriteSfr(TA, 0x55);
    host.ProgramWriteSfr(WDCON, EWT);
    EXPECT_EQ(host.Sfr(WDCON), 0);
    EXPECT_EQ(host.violations, std::vector<std::string>{});
}

} // namespace

} // namespace watchdog_test

// The 8052-style timer 2 on NOP code (one instruction = one clock period), in each build that has it:
// reload and capture, the baud-rate generator's pulses, T2EX and T2 edges, and its host timer.
#include "agsi/clock.h"
#include "agsi/modeltime.h"
#include "tests/agsi/modelhost.h"

#include <gtest/gtest.h>

namespace timer2_test {

namespace {

constexpr uint32_t CKCON = 0x8E, IE = 0xA8, T2CON = 0xC8, RLDL = 0xCA, RLDH = 0xCB, TL2 = 0xCC, TH2 = 0xCD;
constexpr uint8_t TF2 = 0x80, EXF2 = 0x40, TCLK = 0x10, EXEN2 = 0x08, TR2 = 0x04, CT2 = 0x02, CP = 0x01;

class Timer2 : public ModelTest, public ::testing::WithParamInterface<PluginBuild> {
  protected:
    void SetUp() override { StartModels(host, GetParam()); }
    void Load(uint16_t count, uint16_t reload) {
        host.ProgramWriteSfr(RLDL, reload & 0xFF);
        host.ProgramWriteSfr(RLDH, reload >> 8);
        host.ProgramWriteSfr(TL2, count & 0xFF);
        host.ProgramWriteSfr(TH2, count >> 8);
    }
    // The count as the program reads it (the read runs the update).
    unsigned Count() {
        const uint8_t low = host.ProgramReadSfr(TL2);
        return host.ProgramReadSfr(TH2) * 256u + low;
    }
    unsigned Reload() const { return host.Sfr(RLDH) * 256u + host.Sfr(RLDL); }
    int BaudPulses() {
        int n = 0;
        for (const auto &w : host.writes)
            n += w.toVtr && w.target == host.VtrHandleOf("UART0_OV") && w.value == 2;
        return n;
    }
    void T2Pins(uint32_t pins) { host.UserWriteVtr("PORT_T2", pins); }
};

TEST_P(Timer2, BaudRateModeReloadsSetsTf2AndPulsesChannel0EveryOverflow) {
    Load(0xFFF0, 0xFFF0);
    host.ProgramWriteSfr(T2CON, TCLK | TR2);
    host.RunInstructions(3 * 16 * 2); // 16 increments of 2 periods per overflow
    EXPECT_EQ(BaudPulses(), 3);
    EXPECT_EQ(host.Sfr(T2CON) & TF2, TF2);
    EXPECT_EQ(Count(), 0xFFF0u);
}

// Every overflow pulses serial channel 0, in baud-rate mode or not.
TEST_P(Timer2, AutoReloadOutsideBaudRateModeSetsTf2AndPulsesChannel0EveryOverflowToo) {
    host.ProgramWriteSfr(IE, 0x20); // ET2: the host timer wakes at each overflow
    Load(0xFFF0, 0xFFF0);
    host.ProgramWriteSfr(T2CON, TR2);
    host.RunInstructions(16 * 12);
    EXPECT_EQ(host.Sfr(T2CON) & TF2, TF2) << "the host timer reached the overflow";
    EXPECT_EQ(BaudPulses(), 1);
    host.RunInstructions(2 * 16 * 12);
    EXPECT_EQ(BaudPulses(), 3);
    EXPECT_EQ(Count(), 0xFFF0u);
}

// A gap of 2^40 periods in baud-rate mode: channel 0 (mode 3, a frame every 176 timer 2 pulses) sends its
// byte, and the host is not stalled: pulses past the first 65536 of the update are taken at once.
TEST_P(Timer2, AGapOfAnyLengthInBaudRateModeSendsTheFrameUnderWay) {
    constexpr uint32_t SCON0 = 0x98, SBUF0 = 0x99;
    Load(0xFFFF, 0xFFFF); // an overflow at every increment
    host.ProgramWriteSfr(SCON0, 0xC0);
    host.ProgramWriteSfr(SBUF0, 0x5A);
    host.ProgramWriteSfr(T2CON, TCLK | TR2);
    host.writes.clear();
    agsi::CycleCount += uint64_t{1} << 40;
    Count();
    EXPECT_EQ(BaudPulses(), 65536);
    EXPECT_EQ(host.Sfr(SCON0) & 0x02, 0x02);
    EXPECT_EQ(host.Vtr("S0OUT"), 0x5Au);
}

struct RateCase {
    const char *what;
    uint8_t t2con, ckcon;
    int periods;
    unsigned count;
};

class Timer2Rates : public Timer2 {};

TEST_P(Timer2Rates, IncrementsPerClockPeriods) {
    const RateCase cases[] = {
        {"timer_per_12", TR2, 0x00, 100, 8},
        {"timer_per_4_with_t2m", TR2, 0x20, 100, 25},
        {"baud_per_2", TCLK | TR2, 0x00, 100, 50},
        {"baud_per_2_whatever_t2m", TCLK | TR2, 0x20, 100, 50},
        {"capture_mode_counts_alike", CP | TR2, 0x00, 120, 10},
        {"stopped", 0x00, 0x00, 100, 0},
    };
    for (const RateCase &c : cases) {
        AgsiTestHost fresh;
        StartModels(fresh, GetParam());
        fresh.ProgramWriteSfr(CKCON, c.ckcon);
        fresh.ProgramWriteSfr(TL2, 0);
        fresh.ProgramWriteSfr(TH2, 0);
        fresh.ProgramWriteSfr(T2CON, c.t2con);
        fresh.RunInstructions(c.periods);
        const uint8_t low = fresh.ProgramReadSfr(TL2);
        EXPECT_EQ(fresh.Sfr(TH2) * 256u + low, c.count) << c.what;
        EXPECT_EQ(fresh.violations, std::vector<std::string>{});
    }
}

TEST_P(Timer2, CaptureTakesTheCountOnAT2exFallingEdgeOnlyWithExen2) {
    Load(0x1234, 0);
    host.ProgramWriteSfr(T2CON, CP | TR2);
    T2Pins(0x01); // T2EX falls, EXEN2 clear
    EXPECT_EQ(Reload(), 0u);
    EXPECT_EQ(host.Sfr(T2CON) & EXF2, 0);
    T2Pins(0x03);
    host.ProgramWriteSfr(T2CON, EXEN2 | CP | TR2);
    host.RunInstructions(24);
    T2Pins(0x01);
    EXPECT_EQ(Reload(), 0x1236u);
    EXPECT_EQ(host.Sfr(T2CON) & EXF2, EXF2);
}

TEST_P(Timer2, Exf2IsSetWhileStoppedButTheReloadWaitsForTheRunBit) {
    Load(0x1234, 0xABCD);
    host.ProgramWriteSfr(T2CON, EXEN2);
    T2Pins(0x01);
    EXPECT_EQ(host.Sfr(T2CON) & EXF2, EXF2);
    EXPECT_EQ(Count(), 0x1234u);
    T2Pins(0x03);
    host.ProgramWriteSfr(T2CON, EXEN2 | TR2);
    T2Pins(0x01);
    EXPECT_EQ(Count(), 0xABCDu);
}

TEST_P(Timer2, CounterStepsOncePerT2FallingEdge) {
    Load(0xFFFE, 0x8000);
    host.ProgramWriteSfr(T2CON, CT2 | TR2);
    host.RunInstructions(1000);
    EXPECT_EQ(Count(), 0xFFFEu) << "clock periods do not count";
    for (int i = 0; i < 2; ++i) {
        T2Pins(0x02);
        T2Pins(0x03);
    }
    EXPECT_EQ(Count(), 0x8000u);
    EXPECT_EQ(host.Sfr(T2CON) & TF2, TF2);
}

TEST_P(Timer2, AStoppedTimerKeepsItsCountAndThePauseNeverCounts) {
    Load(0, 0);
    host.ProgramWriteSfr(T2CON, TR2);
    host.RunInstructions(120);
    host.ProgramWriteSfr(T2CON, 0);
    host.RunInstructions(1200);
    EXPECT_EQ(Count(), 10u);
    host.ProgramWriteSfr(T2CON, TR2);
    host.RunInstructions(12);
    EXPECT_EQ(Count(), 11u);
}

// The host timer aims at the overflow while the timer 2 interrupt is enabled, 16777216 increments later
// while it is disabled; in baud-rate mode at the overflow whatever ET2 says.
TEST_P(Timer2, HostTimerIntervalByTheInterruptEnableAndBaudRateMode) {
    struct Case {
        const char *what;
        uint8_t ie, t2con;
        uint64_t interval;
    };
    const Case cases[] = {{"enabled", 0x20, TR2, 0x100},
                          {"disabled", 0x00, TR2, 0x100 + 16777216},
                          {"disabled_capture", 0x00, CP | TR2, 0x100 + 16777216},
                          {"baud_rate_enabled", 0x20, TCLK | TR2, 0x100},
                          {"baud_rate_disabled", 0x00, TCLK | TR2, 0x100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AgsiTestHost fresh;
        StartModels(fresh, GetParam());
        fresh.ProgramWriteSfr(IE, c.ie);
        fresh.ProgramWriteSfr(TL2, 0x00);
        fresh.ProgramWriteSfr(TH2, 0xFF);
        fresh.ProgramWriteSfr(T2CON, c.t2con);
        uint64_t interval = 0;
        for (const auto &[timer, value] : fresh.timerSettings)
            if (timer == agsi::TimerHandle(agsi::HostTimer::Timer2)) interval = value;
        EXPECT_EQ(interval, c.interval);
        EXPECT_EQ(fresh.violations, std::vector<std::string>{});
    }
}

TEST_P(Timer2, WithTheInterruptDisabledTheOverflowWaitsForTheNextLook) {
    host.ProgramWriteSfr(IE, 0x00);
    Load(0xFF00, 0);
    host.ProgramWriteSfr(T2CON, TR2);
    host.RunInstructions(256 * 12);
    EXPECT_EQ(host.Sfr(T2CON) & TF2, 0) << "no update at the overflow";
    EXPECT_EQ(Count(), 0u);
    EXPECT_EQ(host.Sfr(T2CON) & TF2, TF2) << "the read of the count catches up";
}

INSTANTIATE_TEST_SUITE_P(Builds, Timer2, ::testing::Values(PluginBuild::Brenna, PluginBuild::Dunmere),
                         [](const auto &info) { return std::string(AgsiTestHost::BuildName(info.param)); });
INSTANTIATE_TEST_SUITE_P(Builds, Timer2Rates, ::testing::Values(PluginBuild::Brenna, PluginBuild::Dunmere),
                         [](const auto &info) { return std::string(AgsiTestHost::BuildName(info.param)); });

} // namespace

} // namespace timer2_test

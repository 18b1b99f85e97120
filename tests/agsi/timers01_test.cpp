// Timers 0 and 1 on NOP code (one instruction = one clock period): counting, flags, gate and counter
// inputs, mode 3, the overflow pulses and the host timer.
#include "agsi/clock.h"
#include "agsi/timers01.h"
#include "tests/agsi/modelhost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace timers01_test {

namespace {

constexpr uint32_t TCON = 0x88, TMOD = 0x89, TL0 = 0x8A, TL1 = 0x8B, TH0 = 0x8C, TH1 = 0x8D, CKCON = 0x8E;

class Timers : public ModelTest {
  protected:
    void SetUp() override { StartModels(host, PluginBuild::Esker); }
    int Pulses(const std::string &vtr) {
        int n = 0;
        for (const auto &w : host.writes)
            n += w.toVtr && w.target == host.VtrHandleOf(vtr);
        return n;
    }
};

struct StepCase {
    const char *what;
    uint8_t tmod, tl, th;
    int periods;
    uint8_t tl2, th2;
    bool tf0;
};

class Timer0Steps : public Timers, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Timer0Steps, CountIncrementsOfTwelvePeriods) {
    const StepCase &c = GetParam();
    host.ProgramWriteSfr(TMOD, c.tmod);
    host.ProgramWriteSfr(TL0, c.tl);
    host.ProgramWriteSfr(TH0, c.th);
    host.ProgramWriteSfr(TCON, 0x10);
    host.RunInstructions(c.periods);
    EXPECT_EQ(host.ProgramReadSfr(TL0), c.tl2);
    EXPECT_EQ(host.Sfr(TH0), c.th2);
    EXPECT_EQ((host.Sfr(TCON) & 0x20) != 0, c.tf0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Timer0Steps,
                         ::testing::Values(StepCase{"mode0_carry", 0x00, 0xFF, 0x00, 12, 0xE0, 0x01, false},
                                           StepCase{"mode0_overflow", 0x00, 0x1F, 0xFF, 12, 0x00, 0x00, true},
                                           StepCase{"mode1_carry", 0x01, 0xFF, 0x12, 12, 0x00, 0x13, false},
                                           StepCase{"mode1_overflow", 0x01, 0xFE, 0xFF, 24, 0x00, 0x00, true},
                                           StepCase{"mode2_reload", 0x02, 0xFF, 0x80, 24, 0x81, 0x80, true},
                                           StepCase{"remainder_kept", 0x01, 0x00, 0x00, 25, 0x02, 0x00,
                                                    false},
                                           StepCase{"gate_closed", 0x09, 0x00, 0x00, 120, 0x00, 0x00, false}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(Timers, TheRemainderCountsAtTheNextUpdateAndTheHostTimerAimsAtTheOverflow) {
    host.ProgramWriteSfr(TMOD, 0x02);
    host.ProgramWriteSfr(TH0, 0xF0);
    host.ProgramWriteSfr(TL0, 0xF0);
    host.ProgramWriteSfr(TCON, 0x10);
    EXPECT_EQ(host.timers[1].deadline - host.states, 16u); // 256 - TL0, in increments used as states
    host.RunInstructions(25);
    EXPECT_EQ(host.ProgramReadSfr(TL0), 0xF2);
    host.RunInstructions(11);
    EXPECT_EQ(host.ProgramReadSfr(TL0), 0xF3); // 36 periods: the 1 left over counted
    host.RunInstructions(13 * 12);
    EXPECT_EQ(host.Sfr(TCON) & 0x20, 0x20); // set by the host timer, no register touched
    EXPECT_EQ(host.Sfr(TL0), 0xF0);
}

TEST_F(Timers, APauseNeverCountsAtRestart) {
    host.ProgramWriteSfr(TMOD, 0x01);
    host.ProgramWriteSfr(TCON, 0x10);
    host.RunInstructions(120);
    host.ProgramWriteSfr(TCON, 0x00);
    host.RunInstructions(100000);
    host.ProgramWriteSfr(TCON, 0x10);
    host.RunInstructions(24);
    EXPECT_EQ(host.ProgramReadSfr(TL0), 12); // 10 before the pause, 2 after
    EXPECT_EQ(host.Sfr(TH0), 0);
}

TEST_F(Timers, CounterModeCountsFallingEdgesOnly) {
    host.ProgramWriteSfr(TMOD, 0x05); // counter, mode 1
    host.ProgramWriteSfr(TCON, 0x10);
    host.RunInstructions(100);
    EXPECT_EQ(host.ProgramReadSfr(TL0), 0); // the pin stands: no edge
    host.UserWriteVtr("PORT_T0", 0x01);
    EXPECT_EQ(host.ProgramReadSfr(TL0), 0);
    host.UserWriteVtr("PORT_T0", 0x00);
    EXPECT_EQ(host.ProgramReadSfr(TL0), 1);
    host.UserWriteVtr("PORT_T0", 0x00);
    EXPECT_EQ(host.ProgramReadSfr(TL0), 1);
}

TEST_F(Timers, Timer0InMode3LendsTf1AndTimer1StillPulsesTheSerialChannels) {
    host.ProgramWriteSfr(TMOD, 0x23); // timer 1 mode 2, timer 0 mode 3
    host.ProgramWriteSfr(TH0, 0xFF);
    host.ProgramWriteSfr(TH1, 0xFE);
    host.ProgramWriteSfr(TL1, 0xFE);
    host.ProgramWriteSfr(TCON, 0x40); // TR1 runs TH0
    host.writes.clear();
    host.recording = true;
    host.RunInstructions(48); // 4 increments
    EXPECT_EQ(host.ProgramReadSfr(TH0), 3);
    EXPECT_EQ(host.Sfr(TCON) & 0x80, 0x80);
    host.ProgramWriteSfr(TCON, 0x00); // TR1 clear: timer 1 still runs
    host.writes.clear();
    host.RunInstructions(48);
    host.ProgramReadSfr(TL1);
    EXPECT_EQ(host.Sfr(TCON) & 0x80, 0);
    EXPECT_EQ(Pulses("UART0_OV"), 2);
    EXPECT_EQ(Pulses("UART1_OV"), 2);
}

TEST_F(Timers, BothInMode3Timer1Holds) {
    host.ProgramWriteSfr(TMOD, 0x33);
    host.ProgramWriteSfr(TL1, 0x42);
    host.ProgramWriteSfr(TCON, 0x50);
    host.RunInstructions(1200);
    EXPECT_EQ(host.ProgramReadSfr(TL1), 0x42);
    EXPECT_EQ(host.ProgramReadSfr(TL0), 100);
}

// Timer 1 in mode 2 reloading 0xFF overflows at every increment of 12 periods; serial channel 0 in mode 1
// sends a byte in 320 of its pulses (every second one counts without SMOD0).
class OverflowPulses : public Timers {
  protected:
    static constexpr uint32_t SCON0 = 0x98, SBUF0 = 0x99;
    // From the reset: the timer running and the first byte under way.
    void Start() {
        ASSERT_EQ(host.HostReset(), 1u);
        host.ProgramWriteSfr(SCON0, 0x40);
        host.ProgramWriteSfr(TMOD, 0x20);
        host.ProgramWriteSfr(TH1, 0xFF);
        host.ProgramWriteSfr(TL1, 0xFF);
        host.ProgramWriteSfr(TCON, 0x40);
        host.ProgramWriteSfr(SBUF0, 0x41);
        host.writes.clear();
    }
    // `overflows` overflows of timer 1 in one update.
    void Overflow(uint64_t overflows) {
        agsi::CycleCount += 12 * overflows;
        host.ProgramReadSfr(TL1);
    }
    // The overflows, one per update, until a second byte is sent.
    int OverflowsForTheNextByte() {
        host.ProgramWriteSfr(SCON0, 0x40);
        host.ProgramWriteSfr(SBUF0, 0x42);
        int n = 0;
        while (!(host.Sfr(SCON0) & 0x02) && n < 1000) {
            Overflow(1);
            ++n;
        }
        return n;
    }
};

// Past the pulses written one by one (65536 an update), the rest leave the halving flag where as many
// single pulses through the channel's watch leave it, so the next byte takes as many pulses after either.
TEST_F(OverflowPulses, ManyInOneUpdateActAsOneByOne) {
    for (const uint64_t overflows : {320u, 65536u, 65537u, 65856u, 1000001u}) {
        SCOPED_TRACE(overflows);
        int next[2] = {};
        for (const bool inOneUpdate : {false, true}) {
            Start();
            if (inOneUpdate) {
                Overflow(overflows);
                EXPECT_EQ(Pulses("S0OUT"), 1);
                EXPECT_EQ(Pulses("UART0_OV"), static_cast<int>(std::min<uint64_t>(overflows, 65536)));
            } else {
                host.recording = false; // a million pulses keep no history
                for (uint64_t i = 0; i < overflows; ++i)
                    agsi::Timer1Overflow();
                host.recording = true;
            }
            EXPECT_EQ(host.Sfr(SCON0) & 0x02, 0x02);
            next[inOneUpdate] = OverflowsForTheNextByte();
        }
        EXPECT_EQ(next[1], next[0]);
        EXPECT_EQ(next[1], overflows % 2 ? 319 : 320);
    }
}

// Gaps of 2^32 and 2^40 periods: the frame under way ends at its 320th pulse, the pulses past the first
// 65536 are taken at once without stalling the host, and the halving flag is where 2^k / 12 pulses leave
// it.
TEST_F(OverflowPulses, AnyGapCountsEveryPulseWithoutStallingTheHost) {
    for (const int k : {32, 40}) {
        SCOPED_TRACE(k);
        Start();
        const uint64_t overflows = (uint64_t{1} << k) / 12;
        Overflow(overflows);
        EXPECT_EQ(host.Sfr(TCON) & 0x80, 0x80);
        EXPECT_EQ(host.Sfr(SCON0) & 0x02, 0x02);
        EXPECT_EQ(Pulses("S0OUT"), 1);
        EXPECT_EQ(Pulses("UART0_OV"), 65536);
        EXPECT_EQ(OverflowsForTheNextByte(), overflows % 2 ? 319 : 320);
    }
}

TEST(TimersOptionH, NeverChangeARegister) {
    AgsiTestHost host;
    StartModels(host, PluginBuild::Brenna, "-h");
    host.ProgramWriteSfr(TMOD, 0x01);
    host.ProgramWriteSfr(TCON, 0x50);
    host.RunInstructions(1000);
    EXPECT_EQ(host.ProgramReadSfr(TL0), 0);
    EXPECT_EQ(host.ProgramReadSfr(TL1), 0);
}

// The reset takes the last count input level from the pin before it writes the pin 0: an update that finds
// the counter already running (its registers set without their watches) counts the pin's fall as an event.
TEST(TimersReset, TheLastInputLevelIsThePinBeforeTheReset) {
    struct Case {
        const char *what;
        const char *pinVtr;
        uint32_t pinHigh;
        uint32_t tmod, tcon, tl;
    };
    const Case cases[] = {{"timer0", "PORT_T0", 0x01, 0x05, 0x10, TL0},
                          {"timer1", "PORT_T1", 0x10, 0x50, 0x40, TL1}};
    for (const Case &c : cases)
        for (bool high : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (high ? " high" : " low"));
            AgsiTestHost host;
            StartModels(host, PluginBuild::Esker);
            host.UserWriteVtr(c.pinVtr, high ? c.pinHigh : 0);
            ASSERT_EQ(host.HostReset(), 1u);
            EXPECT_EQ(host.Vtr(c.pinVtr), 0u);
            host.SetSfr(TMOD, static_cast<uint8_t>(c.tmod));
            host.SetSfr(TCON, static_cast<uint8_t>(c.tcon));
            EXPECT_EQ(host.ProgramReadSfr(c.tl), high ? 1 : 0);
            EXPECT_EQ(host.violations, std::vector<std::string>{});
        }
}

TEST(TimersReset, PinsReadZeroAndHostTimersIdle) {
    AgsiTestHost host;
    StartModels(host, PluginBuild::Arvel);
    EXPECT_EQ(host.Vtr("PORT_T0"), 0u);
    EXPECT_EQ(host.Vtr("PORT_T1"), 0u);
    EXPECT_FALSE(host.timers[1].armed);
    EXPECT_FALSE(host.timers[2].armed);
}

} // namespace

} // namespace timers01_test

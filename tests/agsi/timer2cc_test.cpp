// Timer 2 with compare/capture (Esker) on NOP code (one instruction = one clock period): counting and
// reloads, T2EX, captures, compares driving port 1 and INT3F to INT6F, and the faults it must not have.
#include "agsi/compareoutput.h"
#include "agsi/plugin.h"
#include "tests/agsi/modelhost.h"

#include <gtest/gtest.h>

#include <random>

namespace timer2cc_test {

namespace {

constexpr uint32_t P1 = 0x90, EIF = 0x91, IE = 0xA8, T2CON = 0xC8, T2IF = 0xC9, TL2 = 0xCC, TH2 = 0xCD,
                   CCEN = 0xCE;
constexpr uint32_t Low[4] = {0xCA, 0xC2, 0xC4, 0xC6}, High[4] = {0xCB, 0xC3, 0xC5, 0xC7};
constexpr uint8_t T2PS = 0x80, I3FR = 0x40, RELOAD_10 = 0x10, RELOAD_11 = 0x18, T2CM = 0x04, TIMER = 0x01,
                  COUNTER = 0x02, GATED = 0x03;
constexpr uint8_t TF2 = 0x01, EXF2 = 0x02, EXEN2 = 0x04;

class Timer2CC : public ModelTest {
  protected:
    void SetUp() override { StartModels(host, PluginBuild::Esker); }
    void TearDown() override {
        agsi::ResetCompareOutputStates();
        ModelTest::TearDown();
    }
    void Load(uint32_t count) {
        host.ProgramWriteSfr(TL2, count & 0xFF);
        host.ProgramWriteSfr(TH2, count >> 8);
    }
    void Channel(int n, uint32_t value) {
        host.ProgramWriteSfr(Low[n], value & 0xFF);
        host.ProgramWriteSfr(High[n], value >> 8);
    }
    unsigned Count() {
        const uint8_t low = host.ProgramReadSfr(TL2);
        return host.ProgramReadSfr(TH2) * 256u + low;
    }
    unsigned ChannelValue(int n) const { return host.Sfr(High[n]) * 256u + host.Sfr(Low[n]); }
    AgsiTestHost::TimerRecord &HostTimer() {
        return host.timers[agsi::TimerHandle(agsi::HostTimer::Timer2CC) - 1];
    }
};

TEST_F(Timer2CC, CountsByInputSelectionAndPrescaler) {
    struct Case {
        const char *what;
        uint8_t t2con;
        uint32_t pins; // PORT_T2CC during the run
        int periods;
        unsigned count;
    };
    const Case cases[] = {
        {"timer_per_24", TIMER, 0x3F, 48, 2},   {"timer_per_12", T2PS | TIMER, 0x3F, 48, 4},
        {"stopped", 0x00, 0x3F, 480, 0},        {"gated_open", GATED, 0x3F, 240, 10},
        {"gated_closed", GATED, 0x3E, 240, 0},  {"counter_ignores_time", COUNTER, 0x3F, 480, 0},
        {"remainder_kept", TIMER, 0x3F, 47, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AgsiTestHost fresh;
        StartModels(fresh, PluginBuild::Esker);
        fresh.UserWriteVtr("PORT_T2CC", c.pins);
        fresh.ProgramWriteSfr(T2CON, c.t2con);
        fresh.RunInstructions(c.periods);
        const uint8_t low = fresh.ProgramReadSfr(TL2);
        EXPECT_EQ(fresh.ProgramReadSfr(TH2) * 256u + low, c.count);
        EXPECT_EQ(fresh.violations, std::vector<std::string>{});
    }
}

TEST_F(Timer2CC, CounterModeStepsOnFallingEdgesOfT2) {
    host.ProgramWriteSfr(T2CON, COUNTER);
    for (int i = 0; i < 5; ++i) {
        host.UserWriteVtr("PORT_T2CC", 0x3E);
        host.UserWriteVtr("PORT_T2CC", 0x3F);
    }
    EXPECT_EQ(Count(), 5u);
}

TEST_F(Timer2CC, ReloadModes) {
    struct Case {
        const char *what;
        uint8_t reload;
        unsigned after;
    };
    const Case cases[] = {
        {"mode_10_reloads_crc", RELOAD_10, 0xFF00}, {"mode_01_gives_0", 0x08, 0}, {"off_gives_0", 0x00, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AgsiTestHost fresh;
        StartModels(fresh, PluginBuild::Esker);
        fresh.ProgramWriteSfr(Low[0], 0x00);
        fresh.ProgramWriteSfr(High[0], 0xFF);
        fresh.ProgramWriteSfr(TL2, 0xFE);
        fresh.ProgramWriteSfr(TH2, 0xFF);
        fresh.ProgramWriteSfr(IE, 0x20); // ET2: the host timer wakes for the overflow
        fresh.ProgramWriteSfr(T2CON, T2PS | c.reload | TIMER);
        fresh.RunInstructions(24); // two increments: 0xFFFF, then the overflow
        EXPECT_EQ(fresh.Sfr(T2IF) & TF2, TF2) << "the host timer reached the overflow";
        const uint8_t low = fresh.ProgramReadSfr(TL2);
        EXPECT_EQ(fresh.ProgramReadSfr(TH2) * 256u + low, c.after);
        EXPECT_EQ(fresh.violations, std::vector<std::string>{});
    }
}

TEST_F(Timer2CC, T2exEdgeReloadsInMode11WhateverExen2SaysAndSetsExf2OnlyWithIt) {
    for (bool exen2 : {false, true}) {
        SCOPED_TRACE(exen2);
        AgsiTestHost fresh;
        StartModels(fresh, PluginBuild::Esker);
        fresh.ProgramWriteSfr(Low[0], 0x34);
        fresh.ProgramWriteSfr(High[0], 0x12);
        fresh.ProgramWriteSfr(T2IF, exen2 ? EXEN2 : 0);
        fresh.ProgramWriteSfr(T2CON, RELOAD_11);
        fresh.UserWriteVtr("PORT_T2CC", 0x3D); // T2EX falls
        EXPECT_EQ(fresh.Sfr(TH2) * 256u + fresh.Sfr(TL2), 0x1234u);
        EXPECT_EQ(fresh.Sfr(T2IF) & EXF2, exen2 ? EXF2 : 0);
        fresh.UserWriteVtr("PORT_T2CC", 0x3F); // a rising edge does nothing
        EXPECT_EQ(fresh.Sfr(T2IF) & EXF2, exen2 ? EXF2 : 0);
    }
}

TEST_F(Timer2CC, CaptureOnInputEdges) {
    struct Case {
        const char *what;
        int channel;
        uint8_t t2con;
        uint32_t from, to; // PORT_T2CC
        bool captures;
    };
    const Case cases[] = {
        {"ch0_i3fr_rising", 0, I3FR, 0x3B, 0x3F, true},
        {"ch0_i3fr_falling", 0, I3FR, 0x3F, 0x3B, false},
        {"ch0_falling", 0, 0x00, 0x3F, 0x3B, true},
        {"ch0_rising", 0, 0x00, 0x3B, 0x3F, false},
        {"ch3_rising", 3, 0x00, 0x1F, 0x3F, true},
        {"ch3_falling", 3, 0x00, 0x3F, 0x1F, false},
        {"ch1_other_pin", 1, 0x00, 0x37 ^ 0x20, 0x37, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AgsiTestHost fresh;
        StartModels(fresh, PluginBuild::Esker);
        fresh.UserWriteVtr("PORT_T2CC", c.from);
        fresh.ProgramWriteSfr(TL2, 0x78);
        fresh.ProgramWriteSfr(TH2, 0x56);
        fresh.ProgramWriteSfr(T2CON, c.t2con);
        fresh.ProgramWriteSfr(CCEN, 1u << (2 * c.channel));
        fresh.UserWriteVtr("PORT_T2CC", c.to);
        EXPECT_EQ(fresh.Sfr(High[c.channel]) * 256u + fresh.Sfr(Low[c.channel]), c.captures ? 0x5678u : 0u);
    }
}

TEST_F(Timer2CC, NoPhantomCaptureWhenCaptureChannelsAreEnabled) {
    Load(0x4321);
    host.ProgramWriteSfr(CCEN, 0x55);
    host.ProgramWriteSfr(T2CON, TIMER);
    host.RunInstructions(100);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(ChannelValue(n), 0u) << n;
}

TEST_F(Timer2CC, CaptureOnWriteCopiesTheCountOnlyWithPair11) {
    Load(0xBEEF);
    host.ProgramWriteSfr(CCEN, 0x30); // channel 2: 11
    host.ProgramWriteSfr(Low[2], 0x11);
    EXPECT_EQ(ChannelValue(2), 0xBEEFu);
    host.ProgramWriteSfr(CCEN, 0x20); // channel 2: 10
    Channel(2, 0x1122);
    EXPECT_EQ(ChannelValue(2), 0x1122u);
}

TEST_F(Timer2CC, CaptureOnWriteOnAllFourChannelsAtOnce) {
    Load(0x0102);
    host.ProgramWriteSfr(CCEN, 0xFF);
    host.ProgramWriteSfr(T2CON, T2PS | TIMER);
    host.RunInstructions(120);
    for (int n = 0; n < 4; ++n)
        host.ProgramWriteSfr(Low[n], 0xEE);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(ChannelValue(n), 0x010Cu) << n;
}

// Channel 1 in compare mode 0 drives P1.1 and pin 1 of PORT1 through the port model.
TEST_F(Timer2CC, CompareMode0OnChannel1DrivesPort1) {
    Channel(1, 0x0100);
    host.ProgramWriteSfr(P1, 0xFD); // P1.1 low before the compare unit takes it
    host.ProgramWriteSfr(CCEN, 0x08);
    host.ProgramWriteSfr(T2CON, T2PS | TIMER);
    EXPECT_EQ(agsi::CompareOutputState(1), agsi::CompareMode0);
    host.RunInstructions(0x100 * 12 - 1);
    EXPECT_EQ(host.Sfr(P1) & 0x02, 0);
    EXPECT_EQ(host.Sfr(EIF) & 0x04, 0);
    host.RunInstructions(1);
    EXPECT_EQ(host.Sfr(P1) & 0x02, 0x02) << "the host timer lands on the match";
    EXPECT_EQ(host.Vtr("PORT1") & 0x02, 0x02u);
    EXPECT_EQ(host.Sfr(EIF), 0x04) << "INT4F and nothing else";
    // The program cannot take the owned bit; the rest of P1 is its own.
    host.ProgramWriteSfr(P1, 0x00);
    EXPECT_EQ(host.Sfr(P1), 0x02);
    EXPECT_EQ(host.Vtr("PORT1"), 0x02u);
    host.ProgramWriteSfr(P1, 0xFF);
    host.UserWriteVtr("PORT1", 0xFF);
    // Low again at the next overflow, which wakes the host timer while ET2 is set.
    host.ProgramWriteSfr(IE, 0x20);
    Load(0xFFF0);
    host.RunInstructions(16 * 12);
    EXPECT_EQ(host.Sfr(P1) & 0x02, 0);
    EXPECT_EQ(host.Vtr("PORT1") & 0x02, 0u);
    EXPECT_EQ(host.ProgramReadSfr(P1) & 0x02, 0);
}

TEST_F(Timer2CC, CompareMode1CopiesTheLatchToThePinAtTheMatch) {
    Channel(2, 0x0010);
    host.ProgramWriteSfr(CCEN, 0x20);
    host.ProgramWriteSfr(T2CON, T2PS | T2CM | TIMER);
    host.ProgramWriteSfr(P1, 0xFB); // shadow bit 2 low: the pin stays high for now
    EXPECT_EQ(host.Vtr("PORT1") & 0x04, 0x04u);
    host.RunInstructions(0x10 * 12);
    EXPECT_EQ(host.Vtr("PORT1") & 0x04, 0u);
    EXPECT_EQ(host.Sfr(EIF) & 0x08, 0x08) << "INT5F";
}

// A match is seen at the end of an update: channels 1 to 3 set their flag at every update at which the
// count equals the value, also after the program cleared it.
TEST_F(Timer2CC, EveryUpdateAtTheValueSetsTheFlagAgain) {
    Channel(3, 0x0002);
    host.ProgramWriteSfr(CCEN, 0x80);
    host.ProgramWriteSfr(T2CON, T2PS | TIMER);
    host.RunInstructions(24);
    EXPECT_EQ(host.Sfr(EIF) & 0x10, 0x10);
    host.ProgramWriteSfr(EIF, 0x00); // the program clears INT6F while the count still stands at the value
    EXPECT_EQ(host.Sfr(EIF) & 0x10, 0);
    host.RunInstructions(1);
    host.ProgramReadSfr(TL2); // an update at the same count
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(host.Sfr(EIF) & 0x10, 0x10);
}

TEST_F(Timer2CC, ALateUpdateMissesTheMatch) {
    Channel(1, 0x0003);
    host.ProgramWriteSfr(CCEN, 0x08);
    host.ProgramWriteSfr(T2CON, T2PS | TIMER);
    HostTimer().armed = false; // the host is late: the next update comes far past the match
    host.RunInstructions(12 * 10);
    EXPECT_EQ(Count(), 10u);
    EXPECT_EQ(host.Sfr(EIF) & 0x04, 0);
    EXPECT_EQ(host.Sfr(P1) & 0x02, 0x02) << "P1.1 as the reset left it";
    EXPECT_EQ(host.Vtr("PORT1") & 0x02, 0x02u);
}

TEST_F(Timer2CC, Channel0EdgeSelect) {
    struct Case {
        const char *what;
        uint8_t i3fr;
        int runTo;      // increments
        bool flag;      // after the update that reaches runTo
        bool flagAgain; // after one more update at the same count
    };
    // Compare value 4: with I3FR set the update at which the count arrives there flags; with I3FR clear the
    // count must equal the value at this update and the last one.
    const Case cases[] = {{"i3fr_on_arrival", I3FR, 4, true, true},
                          {"no_i3fr_not_on_arrival", 0x00, 4, false, true},
                          {"no_i3fr_past_the_value", 0x00, 5, false, false},
                          {"i3fr_past_the_value", I3FR, 5, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AgsiTestHost fresh;
        StartModels(fresh, PluginBuild::Esker);
        fresh.ProgramWriteSfr(Low[0], 4);
        fresh.ProgramWriteSfr(CCEN, 0x02);
        fresh.ProgramWriteSfr(T2CON, T2PS | c.i3fr | TIMER);
        fresh.RunInstructions(12 * c.runTo);
        EXPECT_EQ((fresh.Sfr(EIF) & 0x02) != 0, c.flag);
        fresh.ProgramReadSfr(TL2);
        EXPECT_EQ((fresh.Sfr(EIF) & 0x02) != 0, c.flagAgain);
        agsi::ResetCompareOutputStates();
    }
}

// The host timer counts increments, unscaled: the nearest of the next overflow (16777216 increments later
// while ET2 is clear) and the distance to each compare value above the count.
TEST_F(Timer2CC, HostTimerArmedForTheNearestEvent) {
    Channel(3, 0x0100);
    host.ProgramWriteSfr(CCEN, 0x80);
    host.ProgramWriteSfr(IE, 0x20); // ET2: the overflow counts too
    host.ProgramWriteSfr(T2CON, TIMER);
    EXPECT_TRUE(HostTimer().armed);
    EXPECT_EQ(HostTimer().deadline - host.states, 0x100u);
    host.ProgramWriteSfr(CCEN, 0x00);
    EXPECT_EQ(HostTimer().deadline - host.states, 0x10000u);
    host.ProgramWriteSfr(IE, 0x00);
    host.ProgramWriteSfr(T2CON, TIMER);
    EXPECT_EQ(HostTimer().deadline - host.states, 0x10000u + 16777216);
    host.ProgramWriteSfr(CCEN, 0x80); // the timer stands, channel 3 still compares
    host.ProgramWriteSfr(T2CON, 0x00);
    EXPECT_TRUE(HostTimer().armed);
    EXPECT_EQ(HostTimer().deadline - host.states, 0x100u);
    host.ProgramWriteSfr(CCEN, 0x00);
    EXPECT_FALSE(HostTimer().armed);
}

TEST_F(Timer2CC, CcenChangedWhileCountingAndTheReset) {
    Channel(0, 0x0010);
    Channel(1, 0x0020);
    host.ProgramWriteSfr(T2CON, T2PS | TIMER);
    for (int i = 0; i < 64; ++i) {
        host.ProgramWriteSfr(CCEN, static_cast<uint8_t>(i * 0x1B));
        host.RunInstructions(37);
    }
    EXPECT_EQ(host.Reset(), 1u);
    EXPECT_EQ(host.Sfr(P1), 0xFF) << "the reset writes the latch whole";
    EXPECT_EQ(host.Sfr(CCEN), 0);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(agsi::CompareOutputState(n), agsi::NoCompare);
    EXPECT_FALSE(HostTimer().armed);
}

// Random register writes and pin changes: the compare unit never touches EIF bits 0 and 5 to 7, and no
// watches keep writing each other.
TEST_F(Timer2CC, RandomWritesKeepEifBitsOutsideTheUnitAndMakeNoWatchLoop) {
    std::mt19937 random(27);
    const uint32_t registers[] = {T2CON,   T2IF,   TL2,     TH2,    CCEN,    Low[0], High[0], Low[1],
                                  High[1], Low[2], High[2], Low[3], High[3], P1,     IE};
    for (int i = 0; i < 4000; ++i) {
        // INT2F follows its pin (the external interrupts); bits 5 to 7 belong to no model here.
        const bool int2Low = random() & 1;
        host.UserWriteVtr("EXTINT", int2Low ? 0x7B : 0x7F);
        const uint8_t outside = static_cast<uint8_t>((random() & 0xE0) | int2Low);
        host.SetSfr(EIF, static_cast<uint8_t>((host.Sfr(EIF) & 0x1E) | outside));
        switch (random() % 4) {
        case 0:
            host.ProgramWriteSfr(registers[random() % std::size(registers)], static_cast<uint8_t>(random()));
            break;
        case 1:
            host.UserWriteVtr("PORT_T2CC", random() & 0x3F);
            break;
        case 2:
            host.UserWriteVtr("PORT1", random() & 0xFF);
            break;
        default:
            host.RunInstructions(random() % 300);
        }
        ASSERT_EQ(host.Sfr(EIF) & 0xE1, outside) << "step " << i;
    }
}

} // namespace

} // namespace timer2cc_test

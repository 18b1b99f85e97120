// Serial channels on NOP code (one instruction = one clock period): frames clocked by timer 1 pulses and
// by the clock model, bytes in and out through the serial VTRs.
#include "agsi/clock.h"
#include "tests/agsi/modelhost.h"

#include <gtest/gtest.h>

namespace serial_test {

namespace {

// SFR addresses that the tests write through the program's path, the same path NOP code would use.
constexpr uint32_t PCON = 0x87, TCON = 0x88, TMOD = 0x89, TL1 = 0x8B, TH1 = 0x8D, CKCON = 0x8E, SCON0 = 0x98,
                   SBUF0 = 0x99;

// Each test starts the Esker build's models. Sent and PulsesUntilSent scan host.writes, so a test
// that clears it just before starting a frame sees only that frame's writes.
class Serial : public ModelTest {
  protected:
    void SetUp() override {
        StartModels(host, PluginBuild::Esker);
        host.recording = true;
    }
    // Returns true as soon as any recorded write targets the named VTR. It rescans the whole log
    // on every call.
    bool Sent(const std::string &vtr) {
        for (const auto &w : host.writes)
            if (w.toVtr && w.target == host.VtrHandleOf(vtr)) return true;
        return false;
    }
    // Runs until the channel writes S0OUT; the timer 1 pulses on the way.
    int PulsesUntilSent() {
        int pulses = 0;
        // Each step runs one instruction and counts the UART0_OV writes that the step added. The
        // loop stops at the first S0OUT write or after 100000 steps, so a channel that never sends
        // returns the pulses seen so far instead of hanging.
        for (int i = 0; i < 100000 && !Sent("S0OUT"); ++i) {
            const size_t from = host.writes.size();
            host.RunInstructions(1);
            for (size_t k = from; k < host.writes.size(); ++k)
                pulses += host.writes[k].toVtr && host.writes[k].target == host.VtrHandleOf("UART0_OV");
        }
        return pulses;
    }
    // Timer 1 in mode 2 overflowing every 4 clock periods.
    void StartTimer1() {
        // With TH1 and TL1 both 0xFF in reload mode, every increment is an overflow, so CKCON
        // alone sets the 4-period rate. TCON's TR1 is written last, so counting starts only after
        // the setup.
        host.ProgramWriteSfr(CKCON, 0x17);
        host.ProgramWriteSfr(TMOD, 0x20);
        host.ProgramWriteSfr(TH1, 0xFF);
        host.ProgramWriteSfr(TL1, 0xFF);
        host.ProgramWriteSfr(TCON, 0x40);
    }
};

// Mode 1 sends a 10-bit frame at 32 timer 1 overflows per bit: 10 × 32 = 320. With SMOD set it is
// 16 per bit, giving 160. At the end, TI0 (SCON0 bit 1) must be set.
TEST_F(Serial, Mode1SendsAfter320Timer1OverflowsOr160WithSmod) {
    for (bool smod : {false, true}) {
        ASSERT_EQ(host.HostReset(), 1u);
        host.writes.clear();
        host.ProgramWriteSfr(PCON, smod ? 0x80 : 0x00);
        host.ProgramWriteSfr(SCON0, 0x40);
        host.ProgramWriteSfr(SBUF0, 0x5A);
        StartTimer1();
        EXPECT_EQ(PulsesUntilSent(), smod ? 160 : 320);
        EXPECT_EQ(host.Vtr("S0OUT"), 0x5Au);
        EXPECT_EQ(host.Sfr(SCON0) & 0x02, 0x02);
    }
}

// Mode 2 sends 11 bits at 64 clock periods each: 11 × 64 = 704, or 11 × 32 = 352 with SMOD. The
// 333-period run before the SBUF0 write shows that timing starts at that write, not at some
// free-running bit clock.
TEST_F(Serial, Mode2FrameLastsFromTheBufferWrite) {
    for (bool smod : {false, true}) {
        ASSERT_EQ(host.HostReset(), 1u);
        host.writes.clear();
        host.ProgramWriteSfr(PCON, smod ? 0x80 : 0x00);
        host.ProgramWriteSfr(SCON0, 0x80);
        host.RunInstructions(333);
        const uint64_t start = agsi::CycleCount;
        host.ProgramWriteSfr(SBUF0, 0x33);
        PulsesUntilSent();
        EXPECT_EQ(agsi::CycleCount - start, smod ? 352u : 704u);
        EXPECT_EQ(host.Sfr(SCON0) & 0x02, 0x02);
    }
}

// SCON0 is left at 0. Even with timer 1 running and a byte in SBUF0, 20000 periods pass without an
// S0OUT write and without any SCON0 bit being set.
TEST_F(Serial, Mode0NeverSetsTi) {
    StartTimer1();
    host.ProgramWriteSfr(SBUF0, 0x11);
    host.RunInstructions(20000);
    EXPECT_FALSE(Sent("S0OUT"));
    EXPECT_EQ(host.Sfr(SCON0), 0);
}

// Reading S0IN right after a user write gives 0xFFFF, so the value went into a queue. Once SCON0
// is 0x90 (mode 2 with REN0), each 704-period frame delivers the next queued value and sets RI0.
TEST_F(Serial, ReceivedValuesWaitForRenAndArriveInOrderOnePerFrame) {
    host.ProgramWriteSfr(SCON0, 0x80);
    host.UserWriteVtr("S0IN", 0x41);
    EXPECT_EQ(host.Vtr("S0IN"), 0xFFFFu);
    host.UserWriteVtr("S0IN", 0x42);
    host.RunInstructions(2000);
    EXPECT_EQ(host.Sfr(SCON0) & 0x01, 0); // REN0 clear: the values wait
    host.ProgramWriteSfr(SCON0, 0x90);
    host.RunInstructions(704);
    EXPECT_EQ(host.Sfr(SBUF0), 0x41);
    EXPECT_EQ(host.Sfr(SCON0) & 0x01, 0x01);
    host.RunInstructions(704);
    EXPECT_EQ(host.Sfr(SBUF0), 0x42);
}

// After 100 frames SBUF0 holds 99 (values 0 to 99 arrived), and three more frames bring nothing.
// So the queue kept only the first 100 values and dropped values 100 to 199.
TEST_F(Serial, AFullQueueDropsWhatArrives) {
    for (uint32_t v = 0; v < 200; ++v)
        host.UserWriteVtr("S0IN", v);
    host.ProgramWriteSfr(SCON0, 0x90);
    host.RunInstructions(704 * 100);
    EXPECT_EQ(host.Sfr(SBUF0), 99);
    host.RunInstructions(704 * 3);
    EXPECT_EQ(host.Sfr(SBUF0), 99);
}

// In the builds with the 8052-style timer 2, channel 0 takes every timer 2 pulse (value 2) and every second
// timer 1 pulse as a tick for both directions, whatever TCLK and RCLK say.
class SerialTimer2Builds : public ::testing::TestWithParam<PluginBuild> {};

TEST_P(SerialTimer2Builds, Channel0CountsBothTimersPulsesWhateverTclkAndRclkSay) {
    constexpr uint32_t T2CON = 0xC8;
    struct Case {
        const char *what;
        uint8_t t2con;
        uint32_t pulse;
        int frame; // pulses until the mode 3 frame ends
    };
    // A mode 3 frame is 11 bits of 16 ticks, so 176 timer 2 pulses. Timer 1 pulses count every
    // second one, which doubles this to 352.
    const Case cases[] = {{"timer2_pulses_tclk_rclk_clear", 0x00, 2, 176},
                          {"timer2_pulses_tclk_rclk_set", 0x30, 2, 176},
                          {"timer1_pulses_tclk_rclk_set", 0x30, 1, 352},
                          {"timer1_pulses_tclk_rclk_clear", 0x00, 1, 352}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AgsiTestHost host;
        StartModels(host, GetParam());
        host.ProgramWriteSfr(T2CON, c.t2con); // timer 2 stands
        host.ProgramWriteSfr(SCON0, 0xD0);    // mode 3, REN0
        host.UserWriteVtr("S0IN", 0x41);
        host.ProgramWriteSfr(SBUF0, 0x5A);
        // Sending one pulse short of the frame, then the last pulse, shows that transmit and
        // receive finish on the same tick.
        for (int i = 1; i < c.frame; ++i)
            host.UserWriteVtr("UART0_OV", c.pulse);
        EXPECT_EQ(host.Sfr(SCON0) & 0x03, 0) << "one pulse short of the frame";
        host.UserWriteVtr("UART0_OV", c.pulse);
        EXPECT_EQ(host.Sfr(SCON0) & 0x03, 0x03) << "TI0 and RI0";
        EXPECT_EQ(host.Vtr("S0OUT"), 0x5Au);
        EXPECT_EQ(host.Sfr(SBUF0), 0x41);
        EXPECT_EQ(host.violations, std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, SerialTimer2Builds,
                         ::testing::Values(PluginBuild::Brenna, PluginBuild::Dunmere),
                         [](const auto &info) { return std::string(AgsiTestHost::BuildName(info.param)); });

// With option -h, writes to SBUF0 and S0IN are accepted, and S0IN reads back 0xFFFF. Yet after
// 5000 periods SCON0 gains neither TI0 nor RI0, and SBUF0 still holds the written byte.
TEST(SerialOptionH, QueuesButNeverSendsOrReceives) {
    AgsiTestHost host;
    StartModels(host, PluginBuild::Esker, "-h");
    host.ProgramWriteSfr(SCON0, 0x90);
    host.ProgramWriteSfr(SBUF0, 0x22);
    host.UserWriteVtr("S0IN", 0x41);
    EXPECT_EQ(host.Vtr("S0IN"), 0xFFFFu);
    host.RunInstructions(5000);
    EXPECT_EQ(host.Sfr(SCON0), 0x90);
    EXPECT_EQ(host.Sfr(SBUF0), 0x22);
}

} // namespace

} // namespace serial_test

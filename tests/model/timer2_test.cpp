// Timer 2 (8052 style) and the compare/capture unit: modes by T2CON, reload, capture, the baud
// pulse, compare outputs and flags, captures on pins and on writes.
#include "tests/model/periph_fixture.h"

#include "app/model/timer2ccsim.h"
#include "app/model/timer2sim.h"

namespace {

using Timer2Test = PeriphFixture;

constexpr uint8_t TF2 = 0x80, EXF2 = 0x40;

uint16_t Counter() {
    return static_cast<uint16_t>(SfrAt(SfrAddrTL2).Value | SfrAt(SfrAddrTH2).Value << 8);
}
void SetCounter(uint16_t value) {
    SfrAt(SfrAddrTL2).Value = static_cast<uint8_t>(value);
    SfrAt(SfrAddrTH2).Value = static_cast<uint8_t>(value >> 8);
}

// Three timer counts from 0xFFFE with RCAP2 = 0xFFFE, by T2CON.
TEST_F(Timer2Test, ModesByT2con) {
    struct Case {
        uint8_t t2con;
        uint16_t after; // TH2:TL2 after three counts
        bool tf2;
        int pulses;
    } cases[] = {
        {0x04, 0xFFFF, true, 1},                            // auto-reload: FFFE, FFFF, reload FFFE, FFFF
        {0x05, 0x0001, true, 1},                            // capture: free run wraps to 0000
        {0x34, 0xFFFF, false, 1},                           // baud generator: reload without TF2
        {0x14, 0xFFFF, false, 1}, {0x35, 0xFFFE, false, 0}, // RCLK/TCLK with CP/RL2: stands still
        {0x00, 0xFFFE, false, 0},                           // TR2 clear
    };
    for (const Case &c : cases) {
        SetUp();
        Sfr(SfrAddrT2CON) = c.t2con;
        Sfr(SfrAddrRCAP2L) = 0xFE;
        Sfr(SfrAddrRCAP2H) = 0xFF;
        SetCounter(0xFFFE);
        int pulses = 0;
        for (int i = 0; i < 36; ++i) {
            Timer2Tick();
            pulses += CpuState.T2OverflowPulse;
        }
        EXPECT_EQ(Counter(), c.after) << "T2CON " << int(c.t2con);
        EXPECT_EQ((Sfr(SfrAddrT2CON) & TF2) != 0, c.tf2) << "T2CON " << int(c.t2con);
        EXPECT_EQ(pulses, c.pulses) << "T2CON " << int(c.t2con);
    }
}

TEST_F(Timer2Test, T2exEdgeCapturesOrReloads) {
    struct Case {
        uint8_t t2con;
        uint16_t counter, rcap2;
    } cases[] = {
        {0x0D, 0x1236, 0x1235}, // capture with EXEN2: RCAP2 := counter, counting goes on
        {0x0C, 0x5556, 0x5555}, // auto-reload with EXEN2: counter := RCAP2
    };
    for (const Case &c : cases) {
        SetUp();
        Sfr(SfrAddrT2CON) = c.t2con;
        Sfr(SfrAddrRCAP2L) = 0x55;
        Sfr(SfrAddrRCAP2H) = 0x55;
        SetCounter(0x1234);
        Repeat(11, Timer2Tick);
        CpuState.PinLevels[PIN_T2EX] = 0;
        Timer2Tick(); // the twelfth clock period counts, then the edge acts
        EXPECT_TRUE(Sfr(SfrAddrT2CON) & EXF2) << "T2CON " << int(c.t2con);
        const uint16_t rcap2 = static_cast<uint16_t>(Sfr(SfrAddrRCAP2L) | Sfr(SfrAddrRCAP2H) << 8);
        Repeat(12, Timer2Tick);
        EXPECT_EQ(Counter(), c.counter) << "T2CON " << int(c.t2con);
        EXPECT_EQ(rcap2, c.rcap2) << "T2CON " << int(c.t2con);
    }
}

TEST_F(Timer2Test, CompareCaptureTimerPrescaleAndInputs) {
    struct Case {
        uint8_t t2con;
        uint8_t t2Pin;
        uint16_t after48;
    } cases[] = {
        {0x01, 1, 4}, // timer, every 12
        {0x81, 1, 2}, // T2PS: every 24
        {0x03, 1, 4}, // gated timer with T2 = 1
        {0x03, 0, 0}, // gated off
        {0x00, 1, 0}, // stopped
    };
    for (const Case &c : cases) {
        SetUp();
        Sfr(SfrAddrT2CON) = c.t2con;
        CpuState.PinLevels[PIN_T2] = c.t2Pin;
        Repeat(48, Timer2CCTick);
        EXPECT_EQ(Counter(), c.after48) << "T2CON " << int(c.t2con);
    }
}

TEST_F(Timer2Test, CompareMode0SetsThePinAtTheMatchAndClearsItAtOverflow) {
    Sfr(SfrAddrT2CON) = 0x01;
    Sfr(SfrAddrCCEN) = 0x08; // channel 1 compare
    Sfr(SfrAddrCCL1) = 0x34;
    Sfr(SfrAddrCCH1) = 0x12;
    CpuState.PortPins[1][1] = 0;
    SetCounter(0x1233);
    Repeat(12, Timer2CCTick);
    EXPECT_EQ(Counter(), 0x1234);
    EXPECT_EQ(CpuState.PortPins[1][1], 1);
    EXPECT_EQ(Sfr(SfrAddrEIF), 0x04);
    Sfr(SfrAddrEIF) = 0;
    Repeat(11, Timer2CCTick); // the match lasts while the counter holds the value
    EXPECT_EQ(Sfr(SfrAddrEIF), 0) << "the flag is set once per match";
    SetCounter(0xFFFF);
    Repeat(12, Timer2CCTick);
    EXPECT_EQ(CpuState.PortPins[1][1], 0);
    EXPECT_TRUE(Sfr(SfrAddrT2MOD) & 0x01);
}

TEST_F(Timer2Test, Channel0FlagsMatchEndWithI3frClear) {
    Sfr(SfrAddrT2CON) = 0x01;
    Sfr(SfrAddrCCEN) = 0x02;
    Sfr(SfrAddrCRCL) = 0x10;
    Sfr(SfrAddrCRCH) = 0x00;
    SetCounter(0x000F);
    Repeat(12, Timer2CCTick);
    EXPECT_EQ(Sfr(SfrAddrEIF), 0) << "begin of the match";
    Repeat(12, Timer2CCTick);
    EXPECT_EQ(Sfr(SfrAddrEIF), 0x02) << "end of the match";
}

TEST_F(Timer2Test, CaptureOnWriteOncePerWriteAndMarkShowsAfterTheStep) {
    Load({0xF5, 0xC4, 0x00, 0x00}); // MOV CCL2,A
    for (CpuSfrType &sfr : CpuState.Sfr)
        sfr.Value = 0;
    CpuState.Peripherals[PI_TIMER2CC].Enabled = 1;
    UpdateSimConfig();
    Sfr(SfrAddrCCEN) = 0x30; // channel 2 captures on writes
    Sfr(SfrAddrT2CON) = 0x01;
    SetCounter(0x4321);
    SimStep();
    EXPECT_EQ(Sfr(SfrAddrCCL2), 0x21);
    EXPECT_EQ(Sfr(SfrAddrCCH2), 0x43);
    EXPECT_TRUE(SfrWritten(SfrAddrCCL2));
    SetCounter(0x1111);
    SimStep(); // NOP: no write, no capture
    EXPECT_EQ(Sfr(SfrAddrCCL2), 0x21);
}

TEST_F(Timer2Test, T2exFallReloadsFromCrcInEveryReloadMode) {
    Sfr(SfrAddrT2CON) = 0x00; // T2R = 00, stopped
    Sfr(SfrAddrCRCL) = 0xCD;
    Sfr(SfrAddrCRCH) = 0xAB;
    Sfr(SfrAddrT2MOD) = 0x04;
    Timer2CCTick();
    CpuState.PinLevels[PIN_T2EX] = 0;
    Timer2CCTick();
    EXPECT_EQ(Counter(), 0xABCD);
    EXPECT_TRUE(Sfr(SfrAddrT2MOD) & 0x02);
}

TEST_F(Timer2Test, CaptureOnPinEdges) {
    Sfr(SfrAddrCCEN) = 0x41;  // channel 0 and channel 3 capture on pin events
    Sfr(SfrAddrT2CON) = 0x00; // I3FR clear: channel 0 on a falling edge
    SetCounter(0x2222);
    CpuState.PinLevels[PIN_CC0] = 0;
    CpuState.PinLevels[PIN_CC3] = 0;
    Timer2CCTick();
    EXPECT_EQ(Sfr(SfrAddrCRCL), 0x22);
    EXPECT_EQ(Sfr(SfrAddrCCL3), 0x00) << "channel 3 captures on rising edges";
    CpuState.PinLevels[PIN_CC3] = 1;
    SetCounter(0x3333);
    Timer2CCTick();
    EXPECT_EQ(Sfr(SfrAddrCCH3), 0x33);
    EXPECT_EQ(Sfr(SfrAddrCRCH), 0x22);
}

// A project that enables both timer 2 kinds gets one counter, not two counting the same TL2/TH2.
TEST_F(Timer2Test, BothTimer2KindsEnabledCountOnce) {
    Load({0x80, 0xFE}); // SJMP $
    for (CpuSfrType &sfr : CpuState.Sfr)
        sfr.Value = 0;
    Sfr(SfrAddrT2CON) = 0x05; // 8052: TR2, capture; compare/capture unit: timer input
    CpuState.Peripherals[PI_TIMER2].Enabled = 1;
    CpuState.Peripherals[PI_TIMER2CC].Enabled = 1;
    UpdateSimConfig();
    for (int i = 0; i < 1000; ++i)
        SimStep();
    EXPECT_EQ(Counter(), CoreClkPeriods / 12);
}

} // namespace

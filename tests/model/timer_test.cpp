// Timers 0 and 1: prescaler, modes, counter and gate inputs, the baud pulse, and the timer
// interrupts a program sees over a run.
#include "tests/model/periph_fixture.h"

#include <algorithm>

#include "app/model/BuiltinCore.h"
#include "app/model/timer0sim.h"
#include "app/model/timer1sim.h"

namespace timer_test {

namespace {

using TimerTest = PeriphFixture;

constexpr uint8_t TR0 = 0x10, TF0 = 0x20, TR1 = 0x40, TF1 = 0x80;

TEST_F(TimerTest, PrescalerCountsEvery12ClockPeriodsOrThreeTimesWithT0M) {
    struct Case {
        uint8_t ckcon;
        int ticks;
        uint8_t tl0;
    } cases[] = {{0x00, 11, 0}, {0x00, 12, 1}, {0x00, 24, 2}, {0x08, 3, 0}, {0x08, 4, 1}, {0x08, 12, 3}};
    for (const Case &c : cases) {
        SetUp();
        Sfr(SfrAddrTMOD) = 0x01;
        Sfr(SfrAddrTCON) = TR0;
        Sfr(SfrAddrCKCON) = c.ckcon;
        Repeat(c.ticks, Timer0Tick);
        EXPECT_EQ(Sfr(SfrAddrTL0), c.tl0) << "CKCON " << int(c.ckcon) << ", " << c.ticks << " ticks";
    }
}

TEST_F(TimerTest, PrescalerPhaseRunsWhileTheTimerIsStopped) {
    Sfr(SfrAddrTMOD) = 0x01;
    Repeat(11, Timer0Tick);
    Sfr(SfrAddrTCON) = TR0;
    Timer0Tick();
    EXPECT_EQ(Sfr(SfrAddrTL0), 1);
}

// One count of each mode from a given register pair.
TEST_F(TimerTest, CountStepOfEachMode) {
    struct Case {
        uint8_t tmod, tl, th;
        uint8_t tlAfter, thAfter;
        bool overflow;
    } cases[] = {
        {0x01, 0xFF, 0xFF, 0x00, 0x00, true},  // 16 bits wrap
        {0x01, 0xFF, 0x12, 0x00, 0x13, false}, // carry into TH
        {0x00, 0xFF, 0x00, 0xE0, 0x01, false}, // 13 bits: upper TL bits kept on the carry
        {0x00, 0x1F, 0xFF, 0x00, 0x00, true},  // 13 bits overflow clears all of TL
        {0x00, 0xFF, 0xFF, 0x00, 0x00, true},  {0x02, 0xFF, 0x9C, 0x9C, 0x9C, true}, // reload from TH
        {0x02, 0x10, 0x9C, 0x11, 0x9C, false},
    };
    for (const Case &c : cases) {
        SetUp();
        Sfr(SfrAddrTMOD) = c.tmod;
        Sfr(SfrAddrTCON) = TR0;
        Sfr(SfrAddrTL0) = c.tl;
        Sfr(SfrAddrTH0) = c.th;
        Repeat(12, Timer0Tick);
        EXPECT_EQ(Sfr(SfrAddrTL0), c.tlAfter)
            << "TMOD " << int(c.tmod) << " from " << int(c.th) << ":" << int(c.tl);
        EXPECT_EQ(Sfr(SfrAddrTH0), c.thAfter);
        EXPECT_EQ((Sfr(SfrAddrTCON) & TF0) != 0, c.overflow);
    }
}

TEST_F(TimerTest, Mode2ReloadGivesOneBaudPulseEveryThirdCount) {
    Sfr(SfrAddrTMOD) = 0x20;
    Sfr(SfrAddrTCON) = TR1;
    Sfr(SfrAddrTH1) = 0xFD;
    Sfr(SfrAddrTL1) = 0xFD;
    std::vector<int> pulseTicks;
    std::vector<uint8_t> counts;
    for (int tick = 1; tick <= 72; ++tick) {
        Timer1Tick();
        if (CpuState.T1OverflowPulse) pulseTicks.push_back(tick);
        if (tick % 12 == 0) counts.push_back(Sfr(SfrAddrTL1));
    }
    EXPECT_EQ(counts, (std::vector<uint8_t>{0xFE, 0xFF, 0xFD, 0xFE, 0xFF, 0xFD}));
    EXPECT_EQ(pulseTicks, (std::vector<int>{36, 72}));
    EXPECT_TRUE(Sfr(SfrAddrTCON) & TF1);
}

TEST_F(TimerTest, CounterCountsFallingEdgesOnly) {
    Sfr(SfrAddrTMOD) = 0x05; // counter, mode 1
    Sfr(SfrAddrTCON) = TR0;
    const struct {
        uint8_t pin;
        uint8_t tl0;
    } levels[] = {{1, 0}, {0, 1}, {0, 1}, {1, 1}, {0, 2}, {1, 2}};
    for (const auto &level : levels) {
        CpuState.PinLevels[PIN_T0] = level.pin;
        Timer0Tick();
        Timer0Tick();
        EXPECT_EQ(Sfr(SfrAddrTL0), level.tl0) << "pin " << int(level.pin);
    }
}

// The gate holds a gated timer while its pin is non-zero.
TEST_F(TimerTest, GatePinHoldsTheTimerWhileSet) {
    for (uint8_t gate : {0, 1}) {
        SetUp();
        Sfr(SfrAddrTMOD) = 0x09; // GATE, mode 1
        Sfr(SfrAddrTCON) = TR0;
        CpuState.PinLevels[PIN_GATE0] = gate;
        Repeat(24, Timer0Tick);
        EXPECT_EQ(Sfr(SfrAddrTL0), gate ? 0 : 2) << "GATE0 " << int(gate);
    }
}

// The gate inputs start at 0 and the counter and capture inputs at 1: a program that sets GATE counts
// from the start, and no edge is counted that no pin made.
TEST_F(TimerTest, GatedTimerCountsFromTheStart) {
    const uint8_t start[PIN_LEVEL_COUNT] = {1, 1, 1, 0, 0, 1, 1, 1, 1, 1};
    EXPECT_TRUE(std::equal(std::begin(start), std::end(start), std::begin(CpuState.PinLevels)));
    Load({0x75, 0x89, 0x09, 0xD2, 0x8C, 0x80, 0xFE}); // MOV TMOD,#09; SETB TR0; SJMP $
    EnablePeripheral(PI_TIMER0);
    for (int i = 0; i < 200; ++i)
        SimStep();
    EXPECT_GT(Sfr(SfrAddrTL0) | Sfr(SfrAddrTH0) << 8, 0);
    // Timer 1 with GATE, as a counter of T1: the pin never moved, nothing is counted.
    Load({0x75, 0x89, 0xD0, 0xD2, 0x8E, 0x80, 0xFE}); // MOV TMOD,#D0; SETB TR1; SJMP $
    EnablePeripheral(PI_TIMER1);
    for (int i = 0; i < 200; ++i)
        SimStep();
    EXPECT_EQ(Sfr(SfrAddrTL1), 0);
}

TEST_F(TimerTest, Mode3SplitsTimer0AndTimer1KeepsCountingUnderTr1) {
    Sfr(SfrAddrTMOD) = 0x13; // timer 0 mode 3, timer 1 mode 1
    Sfr(SfrAddrTCON) = TR0 | TR1;
    Sfr(SfrAddrTL0) = 0xFF;
    Sfr(SfrAddrTH0) = 0xFF;
    int pulses = 0;
    for (int i = 0; i < 12; ++i) {
        Timer0Tick();
        Timer1Tick();
        pulses += CpuState.T1OverflowPulse;
    }
    EXPECT_EQ(Sfr(SfrAddrTL0), 0);
    EXPECT_EQ(Sfr(SfrAddrTH0), 0);
    EXPECT_EQ(Sfr(SfrAddrTCON) & (TF0 | TF1), TF0 | TF1);
    EXPECT_EQ(pulses, 0);
    EXPECT_EQ(Sfr(SfrAddrTL1), 1); // timer 1 on its own mode
}

TEST_F(TimerTest, Timer1Mode3HoldsAndGivesNoPulse) {
    Sfr(SfrAddrTMOD) = 0x30;
    Sfr(SfrAddrTCON) = TR1;
    Sfr(SfrAddrTL1) = 0xFF;
    Sfr(SfrAddrTH1) = 0xFF;
    int pulses = 0;
    for (int i = 0; i < 48; ++i) {
        Timer1Tick();
        pulses += CpuState.T1OverflowPulse;
    }
    EXPECT_EQ(Sfr(SfrAddrTL1), 0xFF);
    EXPECT_EQ(pulses, 0);
    EXPECT_FALSE(Sfr(SfrAddrTCON) & TF1);
}

// A core may place the timer registers elsewhere: once the settings are updated the timers count
// there and leave the standard addresses alone.
TEST_F(TimerTest, TimersUseTheRegistersWhereTheCorePlacesThem) {
    SfrAddrTMOD = 0xA1;
    SfrAddrTCON = 0xA2;
    SfrAddrCKCON = 0xA3;
    SfrAddrTL0 = 0xA4;
    SfrAddrTH0 = 0xA5;
    SfrAddrTL1 = 0xA6;
    SfrAddrTH1 = 0xA7;
    UpdateSimConfig();
    Sfr(SfrAddrTMOD) = 0x11; // both in mode 1
    Sfr(SfrAddrTCON) = TR0 | TR1;
    Sfr(SfrAddrCKCON) = 0x08; // timer 0 every 4 clock periods
    Sfr(SfrAddrTL0) = Sfr(SfrAddrTH0) = 0xFF;
    Sfr(SfrAddrTL1) = 0xFF;
    Sfr(SfrAddrTH1) = 0x12;
    Repeat(12, [] {
        Timer0Tick();
        Timer1Tick();
    });
    EXPECT_EQ(Sfr(SfrAddrTL0), 2);
    EXPECT_EQ(Sfr(SfrAddrTH0), 0);
    EXPECT_EQ(Sfr(SfrAddrTL1), 0);
    EXPECT_EQ(Sfr(SfrAddrTH1), 0x13);
    EXPECT_EQ(Sfr(SfrAddrTCON), TR0 | TR1 | TF0);
    for (uint8_t standard = 0x88; standard <= 0x8E; ++standard)
        EXPECT_EQ(Sfr(standard), 0) << std::hex << int(standard);
}

// A program whose timer interrupt counts into R6:R7 while the main loop spins: over a run the
// count equals the overflows that the prescaler and the mode give for the clock periods elapsed.
TEST_F(TimerTest, TimerInterruptsOverARunMatchTheOverflowCount) {
    struct Case {
        uint8_t architecture;
        uint8_t ckcon; // T0M
        uint8_t th0;   // mode 2 reload
    } cases[] = {{ARCH_GARRET, 0x00, 0x00}, {ARCH_ARVEL, 0x08, 0x00}, {ARCH_ARVEL, 0x00, 0xF0}};
    for (const Case &c : cases) {
        SetUp();
        Load({0x02, 0x00, 0x30}, c.architecture, 0, 0x100);         // LJMP 0x30
        const uint8_t isr[] = {0x0F, 0xBF, 0x00, 0x01, 0x0E, 0x32}; // INC R7; CJNE R7,#0,+1; INC R6; RETI
        const uint8_t main[] = {0x75, 0x89, 0x02,                   // MOV TMOD,#2
                                0x75, 0x8E, c.ckcon,                // MOV CKCON,#..
                                0x75, 0x8C, c.th0,                  // MOV TH0,#..
                                0x75, 0xA8, 0x82,                   // MOV IE,#0x82
                                0xD2, 0x8C,                         // SETB TR0
                                0x80, 0xFE};                        // SJMP $
        std::copy(std::begin(isr), std::end(isr), &CodeMemory[0x0B]);
        std::copy(std::begin(main), std::end(main), &CodeMemory[0x30]);
        ApplyBuiltinCore();
        SimReset();
        EnablePeripheral(PI_TIMER0);

        while (CpuState.Pc != 0x3C)
            SimStep();
        // The prescaler has run since the reset; SETB TR0 ticks its own clock periods with TR0 set.
        const uint64_t clocksBeforeStart = CoreClkPeriods;
        for (int i = 0; i < 300000; ++i)
            SimStep();

        const unsigned step = c.ckcon ? 4 : 12;
        const uint64_t counts = CoreClkPeriods / step - clocksBeforeStart / step;
        const uint64_t period = 256 - c.th0;
        // TL0 starts at 0: the first overflow needs 256 counts, every later one 256 - TH0.
        const uint64_t overflows = counts < 256 ? 0 : 1 + (counts - 256) / period;
        const uint64_t taken = Ram(0x06) * 256u + Ram(0x07);
        const uint64_t pending = (Sfr(SfrAddrTCON) & TF0) ? 1 : 0;
        EXPECT_EQ(taken + pending, overflows)
            << "architecture " << int(c.architecture) << " CKCON " << int(c.ckcon) << " TH0 " << int(c.th0);
        EXPECT_GT(taken, 100u);
    }
}

} // namespace

} // namespace timer_test

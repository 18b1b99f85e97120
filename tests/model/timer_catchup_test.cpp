// The step driver brings timers 0, 1, 2 and the UARTs up to date once per step. A run of n clock
// periods must leave exactly what n single ticks leave, whatever the modes, pins and phases.
#include "tests/model/periph_fixture.h"

#include <random>
#include <string>

#include "app/model/mdusim.h"
#include "app/model/timer0sim.h"
#include "app/model/timer1sim.h"
#include "app/model/timer2ccsim.h"
#include "app/model/timer2sim.h"
#include "app/model/uart0sim.h"
#include "app/model/uart1sim.h"

namespace {

// Random bytes and numbers below a bound, repeatable from a seed.
struct RandomSource {
    explicit RandomSource(unsigned seed) : engine(seed) {}
    uint8_t Byte() { return static_cast<uint8_t>(engine()); }
    // Below reduces a 32-bit draw modulo n, so n must be above zero; every call in these tests
    // passes a constant of at least 2, and the small bias toward low values does not matter for
    // picking cases.
    unsigned Below(unsigned n) { return static_cast<unsigned>(engine() % n); }
    std::mt19937 engine;
};

// Outcome holds everything a tick-by-tick run and a caught-up run could leave differently: all SFR
// values, the SBUF write marks, the timer and UART states, the overflow pulses after the last
// clock period, the terminal text and the queue lengths. The defaulted == compares member by
// member, arrays element by element, so any single difference fails the round.
struct Outcome {
    uint8_t sfr[128];
    uint8_t sbufWritten[2];
    Timer0SimType timer0;
    Timer1SimType timer1;
    Timer2SimType timer2;
    UartSimType uart0, uart1;
    uint8_t pulses[2];
    std::string sent0, sent1;
    std::size_t queued0, queued1;

    bool operator==(const Outcome &other) const = default;
};

// Only the Value of each SFR is copied; the Read and Written marks are compared just for the two
// SBUF registers.
Outcome Capture() {
    Outcome o{};
    for (int i = 0; i < 128; ++i)
        o.sfr[i] = CpuState.Sfr[i].Value;
    o.sbufWritten[0] = SfrAt(SfrAddrSBUF).Written;
    o.sbufWritten[1] = SfrAt(SfrAddrSBUF1).Written;
    o.timer0 = Timer0Sim;
    o.timer1 = Timer1Sim;
    o.timer2 = Timer2Sim;
    o.uart0 = Uart0Sim;
    o.uart1 = Uart1Sim;
    o.pulses[0] = CpuState.T1OverflowPulse;
    o.pulses[1] = CpuState.T2OverflowPulse;
    o.sent0 = Uart0TermBuffer.Text();
    o.sent1 = Uart1TermBuffer.Text();
    o.queued0 = Uart0RxQueue.Count();
    o.queued1 = Uart1RxQueue.Count();
    return o;
}

// One round's random starting state, applied unchanged before both runs so that they start
// identically.
struct Start {
    uint8_t sfr[128];
    uint8_t pins[PIN_LEVEL_COUNT];
    Timer0SimType timer0;
    Timer1SimType timer1;
    Timer2SimType timer2;
    UartSimType uart0, uart1;
    bool sbufWritten[2];
    int queued[2];
};

// The loop clears every SFR mark before the two SBUF marks are set; in the other order it would
// wipe the pending writes. The pulses, terminal buffers and queues are reset as well, because the
// first run leaves them changed.
void Apply(const Start &start) {
    for (int i = 0; i < 128; ++i) {
        CpuState.Sfr[i].Value = start.sfr[i];
        CpuState.Sfr[i].Written = CpuState.Sfr[i].Read = 0;
    }
    SfrAt(SfrAddrSBUF).Written = start.sbufWritten[0];
    SfrAt(SfrAddrSBUF1).Written = start.sbufWritten[1];
    std::copy(std::begin(start.pins), std::end(start.pins), CpuState.PinLevels);
    Timer0Sim = start.timer0;
    Timer1Sim = start.timer1;
    Timer2Sim = start.timer2;
    Uart0Sim = start.uart0;
    Uart1Sim = start.uart1;
    CpuState.T1OverflowPulse = CpuState.T2OverflowPulse = 0;
    Uart0TermBuffer.Clear();
    Uart1TermBuffer.Clear();
    Uart0RxQueue.Clear();
    Uart1RxQueue.Clear();
    // Queued bytes are 'a', 'b', … on UART 0 and 'A', 'B', … on UART 1, so a byte taken by the
    // wrong port or in the wrong order shows up in the captured state.
    for (int i = 0; i < start.queued[0]; ++i)
        Uart0RxQueue.Push(static_cast<uint8_t>('a' + i));
    for (int i = 0; i < start.queued[1]; ++i)
        Uart1RxQueue.Push(static_cast<uint8_t>('A' + i));
}

using CatchUpTest = PeriphFixture;

TEST_F(CatchUpTest, OneRunEqualsThatManyTicks) {
    // Timer 2 stays marked enabled for the whole test, so both runs of every round see the same
    // setting.
    CpuState.Peripherals[PI_TIMER2].Enabled = 1;
    // A fixed seed makes the 5000 rounds the same on every run, so a failing round number
    // reproduces.
    RandomSource random(1234);

    for (int round = 0; round < 5000; ++round) {
        Start start{};
        for (uint8_t &value : start.sfr)
            value = 0;
        start.sfr[SfrAddrTMOD - 0x80] = random.Byte();
        // The OR with 0x50 sets TR0 and TR1 in every round; the other bits, TF0 and TF1 among
        // them, stay random.
        start.sfr[SfrAddrTCON - 0x80] = random.Byte() | 0x50; // mostly running
        // Only bits 3 to 5 of CKCON are kept; bit 3 is the T0M bit that makes timer 0 count every
        // 4 clock periods instead of 12.
        start.sfr[SfrAddrCKCON - 0x80] = random.Byte() & 0x38;
        // Counters near their overflow so that runs cross it.
        start.sfr[SfrAddrTL0 - 0x80] = static_cast<uint8_t>(0xF0 | random.Byte());
        // With TL0 at 0xF0 or above and TH0 at 0xFF half the time, a mode 1 timer 0 overflows
        // within 16 counts, which is 192 clock periods at 12 per count.
        start.sfr[SfrAddrTH0 - 0x80] = static_cast<uint8_t>(random.Below(2) ? 0xFF : random.Byte());
        start.sfr[SfrAddrTL1 - 0x80] = static_cast<uint8_t>(0xF8 | random.Byte());
        // A third of rounds draw TH1 at random; the rest use 0xFF, which reloads to overflow on
        // every count in mode 2, or 0xFD, which overflows every third count.
        start.sfr[SfrAddrTH1 - 0x80] = static_cast<uint8_t>(random.Below(3) == 0 ? random.Byte()
                                                            : random.Below(2)    ? 0xFF
                                                                                 : 0xFD);
        start.sfr[SfrAddrT2CON - 0x80] = random.Byte();
        start.sfr[SfrAddrTL2 - 0x80] = static_cast<uint8_t>(0xF0 | random.Byte());
        start.sfr[SfrAddrTH2 - 0x80] = 0xFF;
        // RCAP2 at 0xFFF0 or above reloads timer 2 close to its overflow again, so long runs cross
        // several overflows.
        start.sfr[SfrAddrRCAP2L - 0x80] = static_cast<uint8_t>(0xF0 | random.Byte());
        start.sfr[SfrAddrRCAP2H - 0x80] = 0xFF;
        start.sfr[SfrAddrPCON - 0x80] = random.Byte() & 0x80;
        // The mask 0xD0 keeps the two mode bits and REN. RI (bit 0) is set in one round of four,
        // the case where a queued byte has to wait.
        start.sfr[SfrAddrSCON - 0x80] =
            static_cast<uint8_t>((random.Byte() & 0xD0) | (random.Below(4) == 0 ? 1 : 0));
        start.sfr[SfrAddrSCON1 - 0x80] =
            static_cast<uint8_t>((random.Byte() & 0xD0) | (random.Below(4) == 0 ? 1 : 0));
        for (uint8_t &pin : start.pins)
            pin = static_cast<uint8_t>(random.Below(2));
        start.timer0 = {static_cast<uint8_t>(random.Below(12)), static_cast<uint8_t>(random.Below(2))};
        start.timer1 = {static_cast<uint8_t>(random.Below(12)), static_cast<uint8_t>(random.Below(2))};
        start.timer2 = {static_cast<uint8_t>(random.Below(12)), static_cast<uint8_t>(random.Below(2)),
                        static_cast<uint8_t>(random.Below(2))};
        for (UartSimType *uart : {&start.uart0, &start.uart1}) {
            // Half of the draws fall in a band of four values, the rest anywhere below 300.
            uart->TxTimer =
                static_cast<uint16_t>(random.Below(2) ? 140 + random.Below(4) : random.Below(300));
            uart->RxTimer = static_cast<uint16_t>(random.Below(2) ? 17 + random.Below(4) : random.Below(300));
            uart->TxPending = static_cast<uint8_t>(random.Below(2));
            uart->Prescale12 = static_cast<uint8_t>(random.Below(12));
            uart->Prescale32 = static_cast<uint8_t>(random.Below(32));
            uart->BaudDivider = static_cast<uint8_t>(random.Below(2));
        }
        // A pending SBUF write in one round of three.
        start.sbufWritten[0] = random.Below(3) == 0;
        start.sbufWritten[1] = random.Below(3) == 0;
        start.queued[0] = static_cast<int>(random.Below(3));
        start.queued[1] = static_cast<int>(random.Below(3));
        // Mostly the lengths of instructions, sometimes long runs that cross several overflows.
        const unsigned clocks = random.Below(8) == 0 ? 1 + random.Below(255) : 1 + random.Below(40);

        Apply(start);
        // The tick order matches the step driver's: both UARTs read the overflow pulses that the
        // timers leave in the same clock period.
        for (unsigned i = 0; i < clocks; ++i) {
            Timer0Tick();
            Timer1Tick();
            Timer2Tick();
            Uart0Tick();
            Uart1Tick();
        }
        const Outcome ticked = Capture();

        // The second Apply restores the identical start, including the queues and terminal text
        // that the ticks changed.
        Apply(start);
        Timer0Run(clocks);
        // The timer runs must finish before the UART runs, which take their results: timer 1's
        // goes to both ports and timer 2's only to UART 0.
        const unsigned t1 = Timer1Run(clocks);
        const unsigned t2 = Timer2Run(clocks);
        Uart0Run(clocks, t1, t2, true);
        Uart1Run(clocks, t1);
        const Outcome caughtUp = Capture();

        // ASSERT stops at the first differing round; the message gives the round, the run length
        // and the mode registers needed to reproduce it with the seed.
        ASSERT_TRUE(ticked == caughtUp)
            << "round " << round << ", " << clocks << " clock periods, TMOD "
            << int(start.sfr[SfrAddrTMOD - 0x80]) << " T2CON " << int(start.sfr[SfrAddrT2CON - 0x80])
            << " SCON " << int(start.sfr[SfrAddrSCON - 0x80]);
    }
}

// The compare/capture timer: channels compare in every clock period, so the run must keep every
// match, flag, compare output and capture that the ticks give.
struct CcOutcome {
    // The state the compare/capture timer can change: every SFR value, the write marks of the four
    // compare low bytes, the eight port 1 pins, the reload pulse and the unit's own state.
    uint8_t sfr[128];
    uint8_t lowWritten[4];
    uint8_t outputs[8];
    uint8_t reloadPulse;
    Timer2CCSimType unit;

    bool operator==(const CcOutcome &other) const = default;
};

// Addresses of the four low bytes; each high byte is taken at the next address (low + 1).
constexpr uint8_t kCcLow[4] = {SfrAddrCRCL, SfrAddrCCL1, SfrAddrCCL2, SfrAddrCCL3};

CcOutcome CaptureCc() {
    CcOutcome o{};
    for (int i = 0; i < 128; ++i)
        o.sfr[i] = CpuState.Sfr[i].Value;
    for (int i = 0; i < 4; ++i)
        o.lowWritten[i] = CpuState.Sfr[kCcLow[i] - 0x80].Written;
    std::copy(std::begin(CpuState.PortPins[1]), std::end(CpuState.PortPins[1]), o.outputs);
    o.reloadPulse = CpuState.CcReloadPulse;
    o.unit = Timer2CCSim;
    return o;
}

TEST_F(CatchUpTest, CompareCaptureRunEqualsThatManyTicks) {
    // A separate fixed seed gives these 3000 rounds a repeatable sequence of their own.
    RandomSource random(4321);

    for (int round = 0; round < 3000; ++round) {
        uint8_t sfr[128] = {};
        sfr[SfrAddrT2CON - 0x80] = random.Byte();
        sfr[SfrAddrT2MOD - 0x80] = random.Byte() & 0x04;
        sfr[SfrAddrCCEN - 0x80] = random.Byte();
        sfr[SfrAddrP1 - 0x80] = random.Byte();
        // The timer near its overflow and the channels near the timer, so that runs cross both.
        const uint8_t th = random.Below(2) ? 0xFF : random.Byte();
        sfr[SfrAddrTL2 - 0x80] = static_cast<uint8_t>(random.Below(2) ? 0xFF : 0xF0 | random.Byte());
        sfr[SfrAddrTH2 - 0x80] = th;
        for (uint8_t low : kCcLow) {
            sfr[low - 0x80] = static_cast<uint8_t>(0xF0 | random.Byte());
            sfr[low + 1 - 0x80] = random.Below(2) ? th : 0x00;
        }
        uint8_t pins[PIN_LEVEL_COUNT];
        for (uint8_t &pin : pins)
            pin = static_cast<uint8_t>(random.Below(2));
        Timer2CCSimType unit;
        unit.CcuPrescale = static_cast<uint8_t>(random.Below(24));
        unit.CcuLastT2 = static_cast<uint8_t>(random.Below(2));
        unit.CcuLastT2EX = static_cast<uint8_t>(random.Below(2));
        for (int i = 0; i < 4; ++i) {
            unit.CcuLastMatch[i] = static_cast<uint8_t>(random.Below(2));
            unit.CcuLastCc[i] = static_cast<uint8_t>(random.Below(2));
        }
        uint8_t lowWritten[4];
        // A compare low byte counts as just written in one round of three.
        for (uint8_t &written : lowWritten)
            written = random.Below(3) == 0;
        uint8_t outputs[8];
        for (uint8_t &out : outputs)
            out = static_cast<uint8_t>(random.Below(2));
        const uint8_t reloadPulse = static_cast<uint8_t>(random.Below(2));
        const unsigned clocks = random.Below(8) == 0 ? 1 + random.Below(255) : 1 + random.Below(40);

        // The lambda captures by reference, so both calls restore the same drawn values. It clears
        // every mark before setting the four low-byte write marks.
        const auto apply = [&] {
            for (int i = 0; i < 128; ++i) {
                CpuState.Sfr[i].Value = sfr[i];
                CpuState.Sfr[i].Written = CpuState.Sfr[i].Read = 0;
            }
            for (int i = 0; i < 4; ++i)
                CpuState.Sfr[kCcLow[i] - 0x80].Written = lowWritten[i];
            std::copy(std::begin(pins), std::end(pins), CpuState.PinLevels);
            std::copy(std::begin(outputs), std::end(outputs), CpuState.PortPins[1]);
            CpuState.CcReloadPulse = reloadPulse;
            Timer2CCSim = unit;
        };
        apply();
        for (unsigned i = 0; i < clocks; ++i)
            Timer2CCTick();
        const CcOutcome ticked = CaptureCc();
        apply();
        // One run of clocks periods must leave what that many single ticks left.
        Timer2CCRun(clocks);
        const CcOutcome caughtUp = CaptureCc();

        ASSERT_TRUE(ticked == caughtUp)
            << "round " << round << ", " << clocks << " clock periods, T2CON "
            << int(sfr[SfrAddrT2CON - 0x80]) << " CCEN " << int(sfr[SfrAddrCCEN - 0x80]);
    }
}

// The multiplication/division unit: a run leaves out the clock periods that would change nothing.
struct MduOutcome {
    // Value, Written and Read for the seven registers in kMduRegisters order, plus MduState and
    // the unit's state.
    uint8_t value[7], written[7], read[7];
    uint8_t state;
    MduSimType unit;

    bool operator==(const MduOutcome &other) const = default;
};

// These are pointers to the address variables rather than copies of them, so each capture and
// apply reads the addresses as they are at that moment.
const uint8_t *const kMduRegisters[7] = {&SfrAddrMD0, &SfrAddrMD1, &SfrAddrMD2,  &SfrAddrMD3,
                                         &SfrAddrMD4, &SfrAddrMD5, &SfrAddrARCON};

MduOutcome CaptureMdu() {
    MduOutcome o{};
    for (int i = 0; i < 7; ++i) {
        const CpuSfrType &sfr = CpuState.Sfr[*kMduRegisters[i] - 0x80];
        o.value[i] = sfr.Value;
        o.written[i] = sfr.Written;
        o.read[i] = sfr.Read;
    }
    o.state = CpuState.MduState;
    o.unit = MduSim;
    return o;
}

TEST_F(CatchUpTest, MduRunEqualsThatManyTicks) {
    RandomSource random(999);

    for (int round = 0; round < 4000; ++round) {
        MduOutcome start{};
        for (int i = 0; i < 7; ++i) {
            start.value[i] = random.Byte();
            // Mostly no marks, so that runs reach the unit's rest.
            start.written[i] = random.Below(12) == 0;
            start.read[i] = random.Below(12) == 0;
        }
        // Index 6 is ARCON; clearing its top two bits starts half the rounds with MDEF and MDOV
        // clear.
        if (random.Below(2)) start.value[6] &= 0x3F; // MDEF and MDOV clear
        start.state = static_cast<uint8_t>(random.Below(13));
        MduSimType &unit = start.unit;
        unit.MduSequence = static_cast<uint8_t>(random.Below(16));
        // Half the rounds start at cycle 0, the others at a cycle from 0 to 20.
        unit.MduCycle = static_cast<uint16_t>(random.Below(2) ? random.Below(21) : 0);
        unit.MduDone = static_cast<uint8_t>(random.Below(2));
        unit.MduError = static_cast<uint8_t>(random.Below(3) == 0);
        unit.MduOverflow = static_cast<uint8_t>(random.Below(3) == 0);
        unit.MduShiftCount = static_cast<uint16_t>(random.Below(33));
        unit.MduResult = static_cast<uint32_t>(random.engine());
        unit.MduNoShift = static_cast<uint8_t>(random.Below(2));
        const unsigned clocks = random.Below(8) == 0 ? 1 + random.Below(255) : 1 + random.Below(40);

        // Unlike the other tests, this apply restores the drawn Written and Read marks instead of
        // clearing them, so both runs start from the same marks.
        const auto apply = [&] {
            for (int i = 0; i < 7; ++i) {
                CpuSfrType &sfr = CpuState.Sfr[*kMduRegisters[i] - 0x80];
                sfr.Value = start.value[i];
                sfr.Written = start.written[i];
                sfr.Read = start.read[i];
            }
            CpuState.MduState = start.state;
            MduSim = start.unit;
        };
        apply();
        for (unsigned i = 0; i < clocks; ++i)
            MduTick();
        const MduOutcome ticked = CaptureMdu();
        apply();
        MduRun(clocks);
        const MduOutcome caughtUp = CaptureMdu();

        // unit refers into start, which neither run changes, so the message reports the starting
        // sequence and cycle.
        ASSERT_TRUE(ticked == caughtUp)
            << "round " << round << ", " << clocks << " clock periods, sequence state "
            << int(unit.MduSequence) << " cycle " << unit.MduCycle;
    }
}

} // namespace

// The scheduled catch-up of the peripheral units against the every-step form: the same program runs
// once with the units brought up to date in every step and once inside a PeriphScheduleScope.
// After every step of the scheduled run the pending clock periods are caught up on a copy of the
// unit state and the whole state is compared with the every-step run's: registers, RAM, marks,
// counters, unit state, interrupt entries and the UART streams. The catch-up of a comparison is
// undone again, so the scheduled run goes on deferring as it would without the test.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "app/model/BreakPoints.h"
#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/hexfile.h"
#include "app/model/mdusim.h"
#include "app/model/periphschedule.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/simstep.h"
#include "app/model/stepaccesses.h"
#include "app/model/timer0sim.h"
#include "app/model/timer1sim.h"
#include "app/model/timer2ccsim.h"
#include "app/model/timer2sim.h"
#include "app/model/uart0sim.h"
#include "app/model/uart1sim.h"
#include "app/model/vars.h"
#include "tests/support/soak.h"

namespace schedule_diff_test {

namespace {

struct Snapshot {
    uint32_t pc;
    std::array<uint8_t, 256 * 3> iram;
    std::array<uint8_t, 128 * 3> sfr;
    uint8_t xdataMarks[2];
    uint64_t clocks[3];
    uint8_t inService[2];
    uint8_t pulses[3];
    uint8_t txBytes[2];
    uint8_t mduState;
    uint8_t pins[PIN_LEVEL_COUNT];
    Timer0SimType timer0;
    Timer1SimType timer1;
    Timer2SimType timer2;
    Timer2CCSimType timer2cc;
    UartSimType uart0, uart1;
    MduSimType mdu;
    std::size_t sent[2];
    std::size_t queued[2];
    bool breakpointHit;
    uint32_t entries; // interrupt entries so far

    bool operator==(const Snapshot &) const = default;
};

Snapshot Capture(bool hit, uint32_t entries) {
    Snapshot s{};
    s.pc = CpuState.Pc;
    for (int i = 0; i < 256; ++i) {
        const IramCellType &cell = CpuState.Iram[i];
        s.iram[i * 3] = cell.Value;
        s.iram[i * 3 + 1] = cell.Written;
        s.iram[i * 3 + 2] = cell.Read;
    }
    for (int i = 0; i < 128; ++i) {
        const CpuSfrType &sfr = CpuState.Sfr[i];
        s.sfr[i * 3] = sfr.Value;
        s.sfr[i * 3 + 1] = sfr.Written;
        s.sfr[i * 3 + 2] = sfr.Read;
    }
    s.xdataMarks[0] = XdataMemory.Written;
    s.xdataMarks[1] = XdataMemory.Read;
    s.clocks[0] = CoreClkPeriods;
    s.clocks[1] = Clk80C51Periods;
    s.clocks[2] = InstructionCycles;
    s.inService[0] = CpuState.InServiceLow;
    s.inService[1] = CpuState.InServiceHigh;
    s.pulses[0] = CpuState.T1OverflowPulse;
    s.pulses[1] = CpuState.T2OverflowPulse;
    s.pulses[2] = CpuState.CcReloadPulse;
    s.mduState = CpuState.MduState;
    std::copy(std::begin(CpuState.PinLevels), std::end(CpuState.PinLevels), s.pins);
    s.txBytes[0] = CpuState.Uart0TxByte;
    s.txBytes[1] = CpuState.Uart1TxByte;
    s.timer0 = Timer0Sim;
    s.timer1 = Timer1Sim;
    s.timer2 = Timer2Sim;
    s.timer2cc = Timer2CCSim;
    s.uart0 = Uart0Sim;
    s.uart1 = Uart1Sim;
    s.mdu = MduSim;
    s.sent[0] = Uart0TermBuffer.Size();
    s.sent[1] = Uart1TermBuffer.Size();
    s.queued[0] = Uart0RxQueue.Count();
    s.queued[1] = Uart1RxQueue.Count();
    s.breakpointHit = hit;
    s.entries = entries;
    return s;
}

// What a catch-up may change, put back after a comparison.
struct UnitState {
    std::array<uint8_t, 128> sfr;
    uint8_t pulses[3];
    uint8_t mduState;
    Timer0SimType timer0;
    Timer1SimType timer1;
    Timer2SimType timer2;
    Timer2CCSimType timer2cc;
    UartSimType uart0, uart1;
    MduSimType mdu;
    PeriphScheduleType schedule;
    StepAccessRecord accesses;
};

UnitState SaveUnits() {
    UnitState u{};
    for (int i = 0; i < 128; ++i)
        u.sfr[i] = CpuState.Sfr[i].Value;
    u.pulses[0] = CpuState.T1OverflowPulse;
    u.pulses[1] = CpuState.T2OverflowPulse;
    u.pulses[2] = CpuState.CcReloadPulse;
    u.mduState = CpuState.MduState;
    u.timer0 = Timer0Sim;
    u.timer1 = Timer1Sim;
    u.timer2 = Timer2Sim;
    u.timer2cc = Timer2CCSim;
    u.uart0 = Uart0Sim;
    u.uart1 = Uart1Sim;
    u.mdu = MduSim;
    u.schedule = PeriphSchedule;
    u.accesses = StepAccesses;
    return u;
}

void RestoreUnits(const UnitState &u) {
    for (int i = 0; i < 128; ++i)
        CpuState.Sfr[i].Value = u.sfr[i];
    CpuState.T1OverflowPulse = u.pulses[0];
    CpuState.T2OverflowPulse = u.pulses[1];
    CpuState.CcReloadPulse = u.pulses[2];
    CpuState.MduState = u.mduState;
    Timer0Sim = u.timer0;
    Timer1Sim = u.timer1;
    Timer2Sim = u.timer2;
    Timer2CCSim = u.timer2cc;
    Uart0Sim = u.uart0;
    Uart1Sim = u.uart1;
    MduSim = u.mdu;
    PeriphSchedule = u.schedule;
    StepAccesses = u.accesses;
}

// What happens to the run from outside at a given step: characters typed in both terminals, a
// data breakpoint set, the counter and gate pins toggled every few steps.
struct Outside {
    uint64_t typeAt = ~uint64_t{0};
    uint64_t breakpointAt = ~uint64_t{0};
    uint8_t breakpointSfr = 0;
    uint64_t pinPeriod = 0; // 0: the pins stay high
};

// The pins a step toggles: the counter inputs and gates of timers 0 and 1, chosen by the step.
void TogglePins(uint64_t step, uint64_t period) {
    if (period == 0 || step % period != 0) return;
    constexpr PinLevelIndex kToggled[] = {PIN_T0, PIN_T1, PIN_GATE0, PIN_GATE1, PIN_T0, PIN_T1};
    uint8_t &level = CpuState.PinLevels[kToggled[(step / period) % std::size(kToggled)]];
    level ^= 1;
}

struct RunSetup {
    PrgMemType code;
    std::vector<PeripheralIndex> units;
    uint64_t steps;
    Outside outside;
};

void Prepare(const RunSetup &setup) {
    ResetGlobalState();
    ProjectSettings.Architecture = ARCH_ARVEL;
    CodeMemory = setup.code.Detached();
    ExecutedMarks.resize(CodeMemory.size());
    SoftwareBreakpoints.resize(CodeMemory.size());
    ApplyBuiltinCore();
    for (PeripheralIndex p : setup.units)
        CpuState.Peripherals[p].Enabled = 1;
    SimReset();
}

// One step of the run loop with what happens around it.
bool LoopStep(const Outside &outside, uint32_t &entries) {
    if (InstructionCycles == outside.typeAt) {
        Uart0TypeChar('x');
        Uart0TypeChar('y');
        Uart1TypeChar('z');
    }
    TogglePins(InstructionCycles, outside.pinPeriod);
    if (InstructionCycles == outside.breakpointAt) {
        SfrBreakpointType record;
        record.Address = outside.breakpointSfr;
        record.Write = 1;
        record.Read = 1;
        SetSfrBreakpoint(record);
    }
    if (CpuState.Pc < ExecutedMarks.size()) ExecutedMarks[CpuState.Pc] = 1;
    const uint8_t inService = CpuState.InServiceLow | CpuState.InServiceHigh << 1;
    SimStep();
    if ((CpuState.InServiceLow | CpuState.InServiceHigh << 1) > inService) ++entries;
    return CheckBreakpointHit();
}

std::vector<Snapshot> RunEveryStep(const RunSetup &setup) {
    Prepare(setup);
    std::vector<Snapshot> trace;
    trace.reserve(setup.steps);
    uint32_t entries = 0;
    for (uint64_t i = 0; i < setup.steps; ++i) {
        const bool hit = LoopStep(setup.outside, entries);
        trace.push_back(Capture(hit, entries));
    }
    return trace;
}

// An event in the pending periods would have been due at a step boundary already: a catch-up
// changes only what a read catches up on first (the counts) and the units' own state, never a flag,
// a mark or a stream.
bool EventsWereCurrent(const Snapshot &before, const Snapshot &after) {
    for (std::size_t i = 0; i < 128; ++i) {
        const bool count = PeriphSchedule.SyncOnAccess[i] & kSyncOnRead;
        if (!count && before.sfr[i * 3] != after.sfr[i * 3]) return false;
        if (before.sfr[i * 3 + 1] != after.sfr[i * 3 + 1] || before.sfr[i * 3 + 2] != after.sfr[i * 3 + 2])
            return false;
    }
    return before.sent[0] == after.sent[0] && before.sent[1] == after.sent[1] &&
           before.queued[0] == after.queued[0] && before.queued[1] == after.queued[1];
}

// Runs the scheduled form and returns the first step that differs, or -1; `sent0` gets the stream.
long long FirstDifference(const RunSetup &setup, const std::vector<Snapshot> &reference, std::string &sent0,
                          uint64_t &deferredSteps) {
    Prepare(setup);
    PeriphScheduleScope scope;
    uint32_t entries = 0;
    deferredSteps = 0;
    for (uint64_t i = 0; i < setup.steps; ++i) {
        const bool hit = LoopStep(setup.outside, entries);
        if (PendingClocks() != 0) ++deferredSteps;
        const UnitState saved = SaveUnits();
        const Snapshot before = Capture(hit, entries);
        CatchUpPeripherals();
        const Snapshot now = Capture(hit, entries);
        if (!EventsWereCurrent(before, now)) return static_cast<long long>(i);
        RestoreUnits(saved);
        if (!(now == reference[i])) return static_cast<long long>(i);
    }
    sent0 = Uart0TermBuffer.Text();
    return -1;
}

std::string ReferenceStream(const RunSetup &setup) {
    Prepare(setup);
    uint32_t entries = 0;
    for (uint64_t i = 0; i < setup.steps; ++i)
        LoopStep(setup.outside, entries);
    return Uart0TermBuffer.Text();
}

void ExpectSameRun(const RunSetup &setup, const std::string &what, uint64_t minDeferred = 1) {
    const std::vector<Snapshot> reference = RunEveryStep(setup);
    const std::string referenceSent = Uart0TermBuffer.Text();
    std::string sent;
    uint64_t deferred = 0;
    const long long differs = FirstDifference(setup, reference, sent, deferred);
    EXPECT_EQ(differs, -1) << what << ": first differing step";
    EXPECT_EQ(sent, referenceSent) << what;
    // The scheduled form did defer: the comparison is no every-step run in disguise.
    EXPECT_GE(deferred, minDeferred) << what;
}

// ---------------------------------------------------------------------------------------------
// Random programs that keep rewriting the units' SFRs.

struct RandomSource {
    explicit RandomSource(unsigned seed) : engine(seed) {}
    uint8_t Byte() { return static_cast<uint8_t>(engine()); }
    unsigned Below(unsigned n) { return static_cast<unsigned>(engine() % n); }
    template <class T> T Pick(std::initializer_list<T> from) { return from.begin()[Below(from.size())]; }
    std::mt19937 engine;
};

constexpr uint16_t kBody = 0x30;

// Values that reach the edges: overflow on every count, reload 0xFF, full modes; timer 2 running,
// as baud generator, capturing.
uint8_t Value(RandomSource &r) {
    return r.Below(3) == 0 ? r.Pick<uint8_t>({0x00, 0x01, 0xFE, 0xFF, 0x80, 0x7F, 0x22, 0x50, 0x52, 0xFD,
                                              0x04, 0x34, 0x14, 0x05, 0x0C, 0x03, 0xD0, 0x90})
                           : r.Byte();
}

PrgMemType RandomProgram(unsigned seed) {
    RandomSource r(seed);
    std::vector<uint8_t> code(0x400, 0x00);
    code[0] = 0x02; // LJMP body
    code[1] = 0x00;
    code[2] = kBody;
    for (uint8_t vector : {0x03, 0x0B, 0x13, 0x1B, 0x23, 0x2B})
        code[vector] = 0x32; // RETI
    std::vector<uint8_t> body;
    const auto sfr = [&] {
        return r.Pick<uint8_t>({0x89, 0x88, 0x8A, 0x8C, 0x8B, 0x8D, 0x98, 0x99, 0x87, 0xA8,
                                0xB8, 0x8E, 0xC8, 0xE0, 0xCA, 0xCB, 0xCC, 0xCD, 0xC0, 0xC1,
                                0xF9, 0xFC, 0xFD, 0xFF, 0xC1, 0xC9, 0xCE, 0xC2, 0xC3});
    };
    const auto bit = [&] {
        return r.Pick<uint8_t>({0x8C, 0x8E, 0x8D, 0x8F, 0x99, 0x98, 0x9C, 0xAF, 0xA9, 0xAC, 0xAB, 0x9F,
                                0x9E, 0xCA, 0xCC, 0xCD, 0xC8, 0xCF, 0xCB, 0xC9, 0xC0, 0xC1, 0xC4, 0xC7});
    };
    while (body.size() < 0x380) {
        switch (r.Below(13)) {
        case 0:
        case 1:
            body.insert(body.end(), {0x75, sfr(), Value(r)}); // MOV direct,#data
            break;
        case 2:
            body.insert(body.end(), {r.Pick<uint8_t>({0xD2, 0xC2, 0xB2}), bit()}); // SETB / CLR / CPL bit
            break;
        case 3:
            body.insert(body.end(), {0xE5, sfr()}); // MOV A,direct
            break;
        case 4:
            body.insert(body.end(), {0xF5, sfr()}); // MOV direct,A
            break;
        case 5:
            body.insert(body.end(), {r.Pick<uint8_t>({0x63, 0x43, 0x53}), 0x87, 0x80}); // SMOD toggled
            break;
        case 6:
            body.insert(body.end(), {0x78, r.Byte(), 0xD8, 0xFE}); // MOV R0,#n; DJNZ R0,$
            break;
        case 7:
            body.insert(body.end(), {0x05, sfr()}); // INC direct
            break;
        case 8:
            body.insert(body.end(), {0xA4, 0x84}); // MUL AB; DIV AB
            break;
        case 9: // an MDU operation: 32/16 division, 16/16 division or multiplication, then its result
            body.insert(body.end(), {0x75, 0xF9, r.Byte(), 0x75, 0xFA, r.Byte()});
            if (r.Below(2) == 0) body.insert(body.end(), {0x75, 0xFB, r.Byte(), 0x75, 0xFC, r.Byte()});
            body.insert(body.end(), {0x75, 0xFD, r.Byte(), 0x75, 0xFE, Value(r)});
            for (unsigned n = r.Below(6); n != 0; --n)
                body.push_back(0x00);
            body.insert(body.end(),
                        {0xE5, 0xF9, 0xE5, 0xFC, 0xE5, r.Pick<uint8_t>({0xFC, 0xFE}), 0xE5, 0xFF});
            break;
        default:
            body.insert(body.end(), {r.Pick<uint8_t>({0x00, 0x04, 0x14, 0x23, 0xC3})});
            break;
        }
    }
    std::copy(body.begin(), body.end(), code.begin() + kBody);
    const std::size_t end = kBody + body.size();
    code[end] = 0x02; // LJMP body
    code[end + 1] = 0x00;
    code[end + 2] = kBody;
    PrgMemType table;
    table.resize(code.size());
    std::copy(code.begin(), code.end(), table.begin());
    return table;
}

// The same program with a short settled start: timers in mode 2 and UART 0 sending, so that the
// random part also meets long stretches without accesses.
PrgMemType SettledProgram(unsigned seed) {
    PrgMemType table = RandomProgram(seed);
    const uint8_t start[] = {0x75, 0x89, 0x22, 0x75, 0x8D, 0xFD, 0x75, 0x8C, 0x00, 0x75, 0x98, 0x50,
                             0x75, 0xA8, 0x92, 0xD2, 0x8C, 0xD2, 0x8E, 0x75, 0x99, 0x41, 0x78, 0x00,
                             0xD8, 0xFE, 0x78, 0x00, 0xD8, 0xFE, 0x78, 0x00, 0xD8, 0xFE};
    for (std::size_t i = 0; i < sizeof start; ++i)
        table[kBody + i] = start[i];
    return table;
}

const std::vector<std::vector<PeripheralIndex>> kUnitSets = {
    {PI_TIMER0},
    {PI_TIMER1},
    {PI_UART0},
    {PI_TIMER0, PI_TIMER1},
    {PI_TIMER1, PI_UART0},
    {PI_TIMER0, PI_TIMER1, PI_UART0},
    {PI_TIMER2},
    {PI_TIMER2, PI_UART0},
    {PI_TIMER0, PI_TIMER1, PI_UART0, PI_TIMER2},
    {PI_UART1},
    {PI_TIMER1, PI_UART1},
    {PI_MDU},
    {PI_TIMER2CC},
    {PI_TIMER2, PI_TIMER2CC, PI_TIMER1, PI_UART0},
    {PI_TIMER0, PI_TIMER1, PI_UART0, PI_UART1, PI_MDU},
    {PI_TIMER0, PI_TIMER1, PI_TIMER2, PI_UART0, PI_UART1, PI_MDU},
};

// Each unit set meets a random and a settled program of one seed, the four seeds taken in turn over the
// sets; a soak run gives every set all four seeds.
TEST(ScheduledPeripherals, RandomProgramsMatchEveryStepForm) {
    const unsigned seeds = testing_support::SoakCount(1u, 4u);
    for (std::size_t set = 0; set < kUnitSets.size(); ++set) {
        for (unsigned n = 0; n < seeds; ++n) {
            const unsigned seed = 1 + static_cast<unsigned>(set + n) % 4;
            RunSetup setup{RandomProgram(seed), kUnitSets[set], 3000, {}};
            ExpectSameRun(setup, "random seed " + std::to_string(seed) + " units " + std::to_string(set), 0);
            RunSetup settled{SettledProgram(seed), kUnitSets[set], 6000, {}};
            settled.outside.typeAt = 500 + seed * 37;
            settled.outside.pinPeriod = 3 + seed;
            ExpectSameRun(settled, "settled seed " + std::to_string(seed) + " units " + std::to_string(set),
                          0);
        }
    }
}

// A data breakpoint on TL0 set in the middle of a run compares the values the timer left.
TEST(ScheduledPeripherals, DataBreakpointSetWhileRunningSeesCurrentCount) {
    for (uint8_t sfr : {uint8_t{0x8A}, uint8_t{0x88}, uint8_t{0x98}}) {
        RunSetup setup{SettledProgram(3), {PI_TIMER0, PI_TIMER1, PI_UART0}, 4000, {}};
        setup.outside.breakpointAt = 1500;
        setup.outside.breakpointSfr = sfr;
        ExpectSameRun(setup, "breakpoint on " + std::to_string(sfr));
    }
    // TL2, T2CON, SCON1, SBUF1, MD0 and ARCON while timer 2, UART 1 and the MDU run.
    for (uint8_t sfr :
         {uint8_t{0xCC}, uint8_t{0xC8}, uint8_t{0xC0}, uint8_t{0xC1}, uint8_t{0xF9}, uint8_t{0xFF}}) {
        RunSetup setup{SettledProgram(5), {PI_TIMER1, PI_TIMER2, PI_UART0, PI_UART1, PI_MDU}, 4000, {}};
        setup.outside.breakpointAt = 1200;
        setup.outside.breakpointSfr = sfr;
        ExpectSameRun(setup, "breakpoint on " + std::to_string(sfr), 0);
    }
}

// Programs that stress one rule each: SMOD and EA toggled in every loop pass while UART 0 sends
// at timer 1 reload 0xFF and timer 0 overflows on every count; the modes and the run bits
// rewritten every few instructions.
PrgMemType HandWritten(std::initializer_list<uint8_t> setup, std::initializer_list<uint8_t> loop) {
    std::vector<uint8_t> code(0x100, 0x00);
    code[0] = 0x02; // LJMP body
    code[2] = kBody;
    for (uint8_t vector : {0x03, 0x0B, 0x13, 0x1B, 0x23, 0x2B})
        code[vector] = 0x32; // RETI
    std::size_t at = kBody;
    for (uint8_t b : setup)
        code[at++] = b;
    const std::size_t start = at;
    for (uint8_t b : loop)
        code[at++] = b;
    code[at] = 0x80; // SJMP to the loop
    code[at + 1] = static_cast<uint8_t>(start - (at + 2));
    PrgMemType table;
    table.resize(code.size());
    std::copy(code.begin(), code.end(), table.begin());
    return table;
}

TEST(ScheduledPeripherals, StressProgramsMatchEveryStepForm) {
    const struct {
        const char *name;
        PrgMemType code;
    } cases[] = {
        {"smod and ea toggled",
         HandWritten({0x75, 0x89, 0x22, 0x75, 0x8D, 0xFF, 0x75, 0x8C, 0xFF, 0x75, 0x98,
                      0x50, 0x75, 0xA8, 0x8A, 0xD2, 0x8C, 0xD2, 0x8E, 0x75, 0x99, 0x55},
                     {0x63, 0x87, 0x80, 0xB2, 0xAF, 0x30, 0x99, 0x05, 0xC2, 0x99, 0xF5, 0x99, 0x04})},
        {"modes rewritten",
         HandWritten({0x75, 0xA8, 0x8A}, {0x75, 0x89, 0x01, 0x75, 0x88, 0x10, 0x00, 0x00, 0x75, 0x89, 0x22,
                                          0x75, 0x8A, 0xFF, 0x75, 0x88, 0x50, 0x75, 0x98, 0xD0, 0x75, 0x99,
                                          0x31, 0x75, 0xC8, 0x30, 0x75, 0x8D, 0xFE, 0x75, 0x98, 0x40})},
    };
    for (const auto &c : cases)
        ExpectSameRun({c.code, {PI_TIMER0, PI_TIMER1, PI_UART0}, 20000, {}}, c.name);
}

// One program per scheduled unit that keeps rewriting its SFRs while it runs; each must defer.
TEST(ScheduledPeripherals, EachUnitsStressProgramMatchesEveryStepForm) {
    using Units = std::vector<PeripheralIndex>;
    const struct {
        const char *name;
        PrgMemType code;
        Units units;
    } cases[] = {
        {"timer 0 mode 3, TR1 and the fast clock toggled",
         HandWritten(
             {0x75, 0x89, 0x03, 0x75, 0x8A, 0xF0, 0x75, 0x8C, 0x80, 0x75, 0xA8, 0x8A, 0xD2, 0x8C, 0xD2, 0x8E},
             {0x78, 0x14, 0xD8, 0xFE, 0xE5, 0x8A, 0xB2, 0x8E, 0x05, 0x8C, 0x63, 0x8E, 0x08}),
         Units{PI_TIMER0, PI_TIMER1}},
        {"uart 0 modes 0 and 2, smod toggled each pass, mode changed mid-byte",
         HandWritten({0x75, 0x98, 0x10, 0x75, 0x99, 0x55},
                     {0x63, 0x87, 0x80, 0x30, 0x99, 0x04, 0xC2, 0x99, 0xF5, 0x99, 0x04, 0xC2,
                      0x98, 0x78, 0x03, 0xD8, 0xFE, 0x30, 0xE1, 0x03, 0x63, 0x98, 0x80, 0x00}),
         Units{PI_UART0}},
        {"timer 2 reload 0xFFFF, reload and capture alternated",
         HandWritten(
             {0x75, 0xCA, 0xFF, 0x75, 0xCB, 0xFF, 0x75, 0xCC, 0xF0, 0x75, 0xCD, 0xFF, 0x75, 0xC8, 0x04},
             {0x78, 0x09, 0xD8, 0xFE, 0xE5, 0xCC, 0xC2, 0xCF, 0x63, 0xC8, 0x01, 0x78, 0x20, 0xD8, 0xFE,
              0x63, 0x8E, 0x20, 0x63, 0xCB, 0x0F, 0x09, 0xE9, 0x30, 0xE2, 0x03, 0x75, 0xCD, 0xFF}),
         Units{PI_TIMER2}},
        {"timer 2 as baud generator, reload and TCLK changed mid-byte",
         HandWritten({0x75, 0xCB, 0xFF, 0x75, 0xCA, 0xFE, 0x75, 0xCC, 0xFE, 0x75,
                      0xCD, 0xFF, 0x75, 0xC8, 0x34, 0x75, 0x98, 0x50, 0x75, 0x99,
                      0x41, 0x75, 0x89, 0x20, 0x75, 0x8D, 0xFD, 0xD2, 0x8E},
                     {0x30, 0x99, 0x04, 0xC2, 0x99, 0xF5, 0x99, 0x04, 0x78, 0x30, 0xD8, 0xFE,
                      0x63, 0xCA, 0x01, 0xC2, 0x98, 0x78, 0x30, 0xD8, 0xFE, 0x63, 0xC8, 0x10}),
         Units{PI_TIMER1, PI_TIMER2, PI_UART0}},
        {"uart 1 at timer 1 reload 0xFF, smod toggled each pass, modes changed",
         HandWritten({0x75, 0x89, 0x20, 0x75, 0x8D, 0xFF, 0x75, 0x8B, 0xFF, 0xD2, 0x8E, 0x75, 0xC0, 0x50,
                      0x75, 0xC1, 0x55},
                     {0x63, 0x87, 0x80, 0x30, 0xC1, 0x04, 0xC2, 0xC1, 0xF5, 0xC1, 0x04, 0xC2,
                      0xC0, 0x78, 0x05, 0xD8, 0xFE, 0x30, 0xE1, 0x03, 0x63, 0xC0, 0xC0, 0x00}),
         Units{PI_TIMER1, PI_UART1}},
        {"smod toggled each instruction while uart 0 and uart 1 send in mode 2",
         HandWritten({0x75, 0x98, 0x90, 0x75, 0xC0, 0x90, 0x75, 0x99, 0x55, 0x75, 0xC1, 0x66},
                     {0x63, 0x87, 0x80, 0x63, 0x87, 0x80, 0x63, 0x87, 0x80, 0x30,
                      0x99, 0x04, 0xC2, 0x99, 0xF5, 0x99, 0x63, 0x87, 0x80, 0x30,
                      0xC1, 0x04, 0xC2, 0xC1, 0xF5, 0xC1, 0x63, 0x87, 0x80, 0x04}),
         Units{PI_UART0, PI_UART1}},
        {"mdu operations with waits and reads",
         HandWritten({}, {0x75, 0xF9, 0x34, 0x75, 0xFA, 0x12, 0x75, 0xFB, 0x00, 0x75, 0xFC, 0x80, 0x75, 0xFD,
                          0x07, 0x75, 0xFE, 0x00, 0x78, 0x10, 0xD8, 0xFE, 0xE5, 0xF9, 0xE5, 0xFC, 0xE5, 0xFE,
                          0xE5, 0xFF, 0x75, 0xF9, 0x01, 0x75, 0xFA, 0x00, 0x75, 0xFB, 0x00, 0x75, 0xFC, 0x00,
                          0x75, 0xFF, 0x00, 0x78, 0x10, 0xD8, 0xFE, 0xE5, 0xFC, 0xE5, 0xFF, 0x75, 0xF9, 0x11,
                          0x75, 0xFD, 0x22, 0x75, 0xFA, 0x33, 0x75, 0xFE, 0x44, 0x00, 0x00, 0xE5, 0xFC, 0x78,
                          0x10, 0xD8, 0xFE, 0xE5, 0xF9, 0xE5, 0xFC, 0x75, 0xF9, 0x05, 0x75, 0xFF, 0x25, 0x00,
                          0xE5, 0xFF, 0x78, 0x08, 0xD8, 0xFE, 0xE5, 0xFC}),
         Units{PI_MDU}},
        // The early read of MD3 ends nothing; the product is read only after the later write of MD0.
        {"mdu product read before it is ready, then MD0 written",
         HandWritten({}, {0x75, 0xF9, 0x11, 0x75, 0xFD, 0x22, 0x75, 0xFA, 0x33, 0x75,
                          0xFE, 0x44, 0x00, 0x00, 0xE5, 0xFC, 0x78, 0x10, 0xD8, 0xFE,
                          0x75, 0xF9, 0x55, 0x78, 0x08, 0xD8, 0xFE, 0xE5, 0xFC}),
         Units{PI_MDU}},
    };
    for (const auto &c : cases) {
        RunSetup setup{c.code, c.units, 20000, {}};
        setup.outside.typeAt = 700;
        ExpectSameRun(setup, c.name);
    }
}

// Both UARTs receive in `scon`'s mode with timer 1 overflowing on every count; the loop takes each
// byte. Keys come in at every phase of the baud count and of the instructions: the receiver sees
// them from the step that first finds them, as in the every-step form.
PrgMemType Receiver(uint8_t scon) {
    return HandWritten({0x75, 0x89, 0x22, 0x75, 0x8D, 0xFF, 0x75, 0x8B, 0xFF, 0x75, 0x98, scon, 0x75, 0xC0,
                        scon, 0xD2, 0x8E},
                       {0x30, 0x98, 0x04, 0xE5, 0x99, 0xC2, 0x98, 0x30, 0xC0, 0x04, 0xE5, 0xC1, 0xC2, 0xC0});
}

TEST(ScheduledPeripherals, KeyTypedAtAnyStepReachesReceiverAsEveryStepForm) {
    for (uint8_t scon : {uint8_t{0x50}, uint8_t{0x90}}) {
        for (uint64_t typeAt = 300; typeAt < 316; ++typeAt) {
            RunSetup setup{Receiver(scon), {PI_TIMER1, PI_UART0, PI_UART1}, 3000, {}};
            setup.outside.typeAt = typeAt;
            ExpectSameRun(setup, "scon " + std::to_string(scon) + " key at " + std::to_string(typeAt), 1000);
            EXPECT_EQ(Uart0RxQueue.Count(), 0u) << "both keys received";
            EXPECT_EQ(Uart1RxQueue.Count(), 0u);
        }
    }
}

// A receiver waiting on an empty queue makes no baud count due: the key is the event.
TEST(ScheduledPeripherals, WaitingReceiverMakesNoCountDue) {
    RunSetup setup{Receiver(0x50), {PI_TIMER1, PI_UART0, PI_UART1}, 2000, {}};
    Prepare(setup);
    PeriphScheduleScope scope;
    uint32_t entries = 0;
    for (uint64_t i = 0; i < setup.steps; ++i)
        LoopStep(setup.outside, entries);
    EXPECT_GT(PeriphSchedule.DueClocks - PeriphSchedule.SyncedClocks, 100000u)
        << "a byte takes 3456 clock periods";
    EXPECT_EQ(SimConfig.Scon->Value & 0x01, 0) << "nothing received";
}

// ---------------------------------------------------------------------------------------------
// The compiled program of the benchmark: it prints through UART 0 with timer 1 as baud generator
// while timer 0 interrupts.

std::string FixturePath(const std::string &name) {
    const std::string source = __FILE__;
    return source.substr(0, source.rfind('/')) + "/../fixtures/sdcc/" + name;
}

TEST(ScheduledPeripherals, CompiledUartProgramMatchesEveryStepForm) {
    PrgMemType code;
    ASSERT_TRUE(ReadHexImage(FixturePath("uart.ihx"), code).Ok);
    RunSetup setup{code, {PI_TIMER0, PI_TIMER1, PI_UART0}, 60000, {}};
    setup.outside.typeAt = 20000;
    ExpectSameRun(setup, "uart", 1000);
    EXPECT_FALSE(ReferenceStream(setup).empty());
}

// A compiled program that keeps every scheduled unit busy at once: UART 0 prints at timer 2's
// rate, UART 1 at timer 1's, timer 0 interrupts in mode 3 and the MDU computes what is printed.
TEST(ScheduledPeripherals, CompiledProgramWithEveryUnitMatchesEveryStepForm) {
    PrgMemType code;
    const std::string source = __FILE__;
    const std::string units = source.substr(0, source.rfind('/')) + "/fixtures/units/units.ihx";
    ASSERT_TRUE(ReadHexImage(units, code).Ok);
    RunSetup setup{code, {PI_TIMER0, PI_TIMER1, PI_TIMER2, PI_UART0, PI_UART1, PI_MDU}, 60000, {}};
    ExpectSameRun(setup, "units", 1000);
    EXPECT_EQ(ReferenceStream(setup), "1875 20000\n2750 15000\n3750 12000\n");
    EXPECT_EQ(Uart1TermBuffer.Text(), "1875 20000\n2750 15000\n3750 12000\n");
    EXPECT_EQ(CpuState.Pc, 0x19Du) << "the program ran to its end";
}

// The scheduled form ends when its scope ends: afterwards every step brings the units up to date.
TEST(ScheduledPeripherals, ScopeEndLeavesUnitsCurrent) {
    PrgMemType code;
    ASSERT_TRUE(ReadHexImage(FixturePath("uart.ihx"), code).Ok);
    RunSetup setup{code, {PI_TIMER0, PI_TIMER1, PI_UART0}, 5000, {}};
    const std::vector<Snapshot> reference = RunEveryStep(setup);
    Prepare(setup);
    uint32_t entries = 0;
    bool hit = false;
    {
        PeriphScheduleScope scope;
        for (uint64_t i = 0; i < setup.steps; ++i)
            hit = LoopStep(setup.outside, entries);
    }
    EXPECT_FALSE(PeriphSchedule.Active);
    EXPECT_EQ(PendingClocks(), 0u);
    EXPECT_TRUE(Capture(hit, entries) == reference.back());
}

} // namespace

} // namespace schedule_diff_test

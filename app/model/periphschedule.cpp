#include "app/model/periphschedule.h"

#include <algorithm>

#include "app/model/constants.h"
#include "app/model/interruptdue.h"
#include "app/model/periphrun.h"
#include "app/model/simconfig.h"
#include "app/model/stepaccesses.h"
#include "app/model/uartport.h"
#include "app/model/vars.h"

PeriphScheduleType PeriphSchedule;

namespace {

// Bounds a catch-up, so that the counts stay far from overflowing the units' arithmetic.
constexpr uint64_t kLongestWait = uint64_t{1} << 20;
constexpr unsigned kEveryStep = 1;

// When timer 0 or 1 overflows: the clock periods from now until the next overflow, and from
// one overflow to the next. `control` is the timer's half of TMOD (gate, C/T, mode). A counter or
// a gated timer depends on the pins, which change between any two steps: every step.
struct TimerOverflows {
    uint64_t first = kLongestWait;
    uint64_t period = kLongestWait;
};

TimerOverflows TimerDue(uint8_t control, bool running, uint8_t tl, uint8_t th, uint8_t prescale, bool fast) {
    if (!running) return {};
    if (control & 0x0C) return {kEveryStep, kEveryStep};
    unsigned counts = 0, periodCounts = 0;
    switch (control & 0x03) {
    case 0: // 13 bits, from 0 after an overflow
        counts = 0x2000u - ((th << 5) | (tl & 0x1Fu));
        periodCounts = 0x2000u;
        break;
    case 1:
        counts = 0x10000u - ((th << 8) | tl);
        periodCounts = 0x10000u;
        break;
    case 2: // reloaded from TH
        counts = 0x100u - tl;
        periodCounts = 0x100u - th;
        break;
    default: // timer 1 in mode 3 holds its count
        return {};
    }
    const unsigned step = fast ? 4 : 12;
    return {(step - prescale % step) + uint64_t{counts - 1} * step, uint64_t{periodCounts} * step};
}

// Overflows of timer 1 that UART 0 needs at least to end a byte in mode 1 or 3: a baud count per
// overflow with SMOD set, else one per two (the divider may hold one already).
uint64_t Uart0OverflowsNeeded(bool sending, bool receiving, UartLengths length, bool smod) {
    const UartSimType &s = Uart0Sim;
    uint64_t counts = kLongestWait;
    if (sending) counts = length.Tx - s.TxTimer;
    if (receiving) counts = std::min<uint64_t>(counts, length.Rx - s.RxTimer);
    return smod ? counts : 2 * counts - 1;
}

uint64_t NextDue() {
    constexpr uint8_t kScheduled = UNIT_TIMER0 | UNIT_TIMER1 | UNIT_UART0;
    const uint8_t units = SimConfig.Units;
    if (units & ~kScheduled) return kEveryStep;
    const uint8_t tmod = SimConfig.Tmod->Value;
    const uint8_t tcon = SimConfig.Tcon->Value;
    const uint8_t ckcon = SimConfig.Ckcon->Value;
    uint64_t due = kLongestWait;
    if (units & UNIT_TIMER0) {
        // Mode 3 runs TH0 on TR1 and sets TF1: every step.
        if ((tmod & 0x03) == 3) return kEveryStep;
        // An overflow while TF0 is set changes nothing that can be seen but the count.
        if (!(tcon & 0x20))
            due = std::min(due, TimerDue(tmod & 0x0F, tcon & 0x10, SimConfig.Tl0->Value, SimConfig.Th0->Value,
                                         Timer0Sim.Timer0Prescale, ckcon & 0x08)
                                    .first);
    }
    TimerOverflows timer1; // timer 1 off: UART 0 gets no baud counts from it
    if (units & UNIT_TIMER1) {
        timer1 = TimerDue(tmod >> 4, tcon & 0x40, SimConfig.Tl1->Value, SimConfig.Th1->Value,
                          Timer1Sim.Timer1Prescale, ckcon & 0x10);
        if (!(tcon & 0x80)) due = std::min(due, timer1.first); // likewise TF1
    }
    if (units & UNIT_UART0) {
        constexpr uint8_t kRI = 0x01, kREN = 0x10;
        const uint8_t scon = SimConfig.Scon->Value;
        const unsigned mode = scon >> 6;
        const UartLengths length = kUart0Lengths[mode];
        if (!UartWaitsForCounts(Uart0Sim, length)) return kEveryStep;
        const bool sending = Uart0Sim.TxPending == 1;
        const bool receiving = length.Rx != 0 && (scon & (kREN | kRI)) == kREN;
        if (sending || receiving) {
            // Modes 0 and 2 count the core clock; modes 1 and 3 count the overflows of timer 1.
            if (mode == 0 || mode == 2) return kEveryStep;
            // A key may be typed at any time: while the queue is empty, every baud count is due.
            if (receiving && Uart0RxQueue.Count() == 0) due = std::min(due, timer1.first);
            if (timer1.first < kLongestWait) {
                const uint64_t overflows =
                    Uart0OverflowsNeeded(sending, receiving, length, SimConfig.Pcon->Value & 0x80);
                due = std::min(due, timer1.first + (overflows - 1) * timer1.period);
            }
        }
    }
    return std::min(due, kLongestWait);
}

void RunPending() {
    PeriphScheduleType &s = PeriphSchedule;
    if (s.PendingClocks != 0) {
        const RequestWatch watch;
        RunPeripheralUnits(static_cast<unsigned>(s.PendingClocks), SimConfig.Units);
    }
    s.PendingClocks = 0;
    s.DueClocks = NextDue();
}

void FillSyncOnAccess() {
    PeriphScheduleType &s = PeriphSchedule;
    s.SyncOnAccess.fill(0);
    if (!s.Active) return;
    const auto mark = [&s](const CpuSfrType *sfr, uint8_t kind) {
        s.SyncOnAccess[static_cast<std::size_t>(sfr - CpuState.Sfr)] |= kind;
    };
    const uint8_t units = SimConfig.Units;
    const uint8_t counts = kSyncOnRead | kSyncOnWrite;
    if (units & (UNIT_TIMER0 | UNIT_TIMER1)) {
        mark(SimConfig.Tcon, kSyncOnChange);
        mark(SimConfig.Tmod, kSyncOnChange);
        mark(SimConfig.Ckcon, kSyncOnChange);
    }
    if (units & UNIT_TIMER0) {
        mark(SimConfig.Tl0, counts);
        mark(SimConfig.Th0, counts);
    }
    if (units & UNIT_TIMER1) {
        mark(SimConfig.Tl1, counts);
        mark(SimConfig.Th1, counts);
    }
    if (units & UNIT_UART0) {
        mark(SimConfig.Scon, kSyncOnChange);
        mark(SimConfig.Pcon, kSyncOnChange);
        mark(SimConfig.Sbuf, kSyncOnWrite);
    }
    // The units that are not scheduled catch up in every step: nothing is pending at an access.
}

} // namespace

void CatchUpPeripherals() {
    if (PeriphSchedule.PendingClocks == 0) return;
    const StepAccessRecord saved = StepAccesses;
    StepAccesses = {};
    RunPending();
    StepAccesses = saved;
}

void CatchUpBeforeSfrWrite() {
    PeriphSchedule.Touched = true;
    CatchUpPeripherals();
}

void CatchUpAfterStep() {
    PeriphSchedule.Touched = false;
    RunPending();
}

void RestartPeriphSchedule() {
    PeriphScheduleType &s = PeriphSchedule;
    s.PendingClocks = 0;
    s.Touched = false;
    FillSyncOnAccess();
    PrepareInterruptDue(s.Active);
    s.DueClocks = NextDue();
}

PeriphScheduleScope::PeriphScheduleScope() {
    PeriphSchedule.Active = true;
    RestartPeriphSchedule();
}

PeriphScheduleScope::~PeriphScheduleScope() {
    CatchUpPeripherals();
    PeriphSchedule.Active = false;
    RestartPeriphSchedule();
}

void ResetPeriphScheduleUnit() {
    PeriphSchedule = PeriphScheduleType{};
}

#include "app/model/periphschedule.h"

#include <algorithm>

#include "app/model/constants.h"
#include "app/model/interruptdue.h"
#include "app/model/periphrun.h"
#include "app/model/simconfig.h"
#include "app/model/stepaccesses.h"
#include "app/model/stepflags.h"
#include "app/model/timer0sim.h"
#include "app/model/timer1sim.h"
#include "app/model/timer2sim.h"
#include "app/model/uart0sim.h"
#include "app/model/uart1sim.h"
#include "app/model/uartport.h"
#include "app/model/vars.h"

PeriphScheduleType PeriphSchedule;

namespace {

// Bounds a catch-up, so that the counts stay far from overflowing the units' arithmetic.
constexpr uint64_t kLongestWait = uint64_t{1} << 20;
constexpr unsigned kEveryStep = 1;

// Clock periods until the `counts`-th count of a prescaler at `prescale` that counts every 4
// (fast) or 12 clock periods.
uint64_t ClocksToCount(uint64_t counts, uint8_t prescale, bool fast) {
    const unsigned step = fast ? 4 : 12;
    return (step - prescale % step) + (counts - 1) * step;
}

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
    return {ClocksToCount(counts, prescale, fast), uint64_t{periodCounts} * step};
}

// Timer 0 in mode 3: TL0 an 8-bit timer on TR0 that sets TF0, TH0 one on TR1 at the same
// prescaled rate that sets TF1. An overflow while its flag is set changes only the count.
uint64_t Timer0Mode3Due(uint8_t tmod, uint8_t tcon, bool fast) {
    const uint8_t prescale = Timer0Sim.Timer0Prescale;
    uint64_t due = kLongestWait;
    if (tcon & 0x10) { // TR0
        if (tmod & 0x0C) return kEveryStep;
        if (!(tcon & 0x20)) due = ClocksToCount(0x100u - SimConfig.Tl0->Value, prescale, fast);
    }
    if ((tcon & 0xC0) == 0x40) // TR1 on, TF1 clear
        due = std::min(due, ClocksToCount(0x100u - SimConfig.Th0->Value, prescale, fast));
    return due;
}

// Timer 2 (8052): the clock periods until its next overflow pulse and between two. With EXEN2 the
// pin T2EX reloads or captures, as a counter it counts T2: every step.
TimerOverflows Timer2Due(uint8_t t2con, bool fast) {
    constexpr uint8_t kEXEN2 = 0x08, kTR2 = 0x04, kCT2 = 0x02, kCPRL2 = 0x01, kBaud = 0x30;
    if (t2con & kEXEN2) return {kEveryStep, kEveryStep};
    if (!(t2con & kTR2)) return {};
    if (t2con & kCT2) return {kEveryStep, kEveryStep};
    const bool baud = t2con & kBaud;
    if (baud && (t2con & kCPRL2)) return {}; // stands still
    const unsigned value = SfrAt(SfrAddrTH2).Value << 8 | SfrAt(SfrAddrTL2).Value;
    const unsigned reload = SfrAt(SfrAddrRCAP2H).Value << 8 | SfrAt(SfrAddrRCAP2L).Value;
    // The count at 0xFFFF overflows: to 0 when capturing, else to the reload value.
    const unsigned periodCounts = (!baud && (t2con & kCPRL2)) ? 0x10000u : 0x10000u - reload;
    return {ClocksToCount(0x10000u - value, Timer2Sim.Timer2Prescale, fast),
            uint64_t{periodCounts} * (fast ? 4 : 12)};
}

// Baud counts a UART needs at least to end a byte. A receiver held on an empty queue needs none:
// a typed key is an event of its own (NoticeTypedKeys).
struct UartNeeds {
    uint64_t tx = 0; // 0: nothing to send
    uint64_t rx = 0; // 0: not receiving
};

UartNeeds UartCountsNeeded(const UartSimType &s, uint8_t scon, UartLengths length, const RxQueueType &queue) {
    constexpr uint8_t kRI = 0x01, kREN = 0x10;
    UartNeeds needs;
    if (s.TxPending == 1) needs.tx = length.Tx - s.TxTimer;
    if (length.Rx != 0 && (scon & (kREN | kRI)) == kREN) needs.rx = queue.Held() ? 0 : length.Rx - s.RxTimer;
    return needs;
}

// The clock periods until a UART clocked by groups of `period` clock periods (modes 0 and 2) has
// `counts` baud counts, `perGroup` of them in each group.
uint64_t GroupClocksDue(uint64_t counts, uint8_t prescale, unsigned period, unsigned perGroup) {
    if (counts == 0) return kLongestWait;
    const uint64_t groups = (counts + perGroup - 1) / perGroup;
    return (period - prescale) + (groups - 1) * period;
}

// The clock periods until a UART clocked by a timer's overflows has `counts` baud counts, when
// `overflowsPerCount` overflows give a count (the divider may hold one already, hence the -1).
uint64_t OverflowClocksDue(uint64_t counts, const TimerOverflows &timer, unsigned overflowsPerCount) {
    if (counts == 0 || timer.first >= kLongestWait) return kLongestWait;
    const uint64_t overflows = overflowsPerCount == 2 ? 2 * counts - 1 : counts;
    return timer.first + (overflows - 1) * timer.period;
}

// The clock periods until a UART in mode 0 (groups of 12, a count each) or mode 2 (groups of 32,
// `perGroup` counts each) has what it needs.
uint64_t UartGroupsDue(const UartNeeds &needs, const UartSimType &s, unsigned mode, unsigned perGroup) {
    const uint64_t counts =
        std::min(needs.tx != 0 ? needs.tx : kLongestWait, needs.rx != 0 ? needs.rx : kLongestWait);
    if (counts == kLongestWait) return kLongestWait;
    return mode == 0 ? GroupClocksDue(counts, s.Prescale12, 12, 1)
                     : GroupClocksDue(counts, s.Prescale32, 32, perGroup);
}

uint64_t NextDue() {
    constexpr uint8_t kScheduled =
        UNIT_TIMER0 | UNIT_TIMER1 | UNIT_TIMER2 | UNIT_UART0 | UNIT_UART1 | UNIT_MDU;
    const uint8_t units = SimConfig.Units;
    if (units & ~kScheduled) return kEveryStep;
    const uint8_t tmod = SimConfig.Tmod->Value;
    const uint8_t tcon = SimConfig.Tcon->Value;
    const uint8_t ckcon = SimConfig.Ckcon->Value;
    const bool smod = SimConfig.Pcon->Value & 0x80;
    uint64_t due = kLongestWait;
    if (units & UNIT_TIMER0) {
        if ((tmod & 0x03) == 3) {
            due = std::min(due, Timer0Mode3Due(tmod, tcon, ckcon & 0x08));
        } else {
            // An overflow while TF0 is set changes nothing that can be seen but the count; the pins
            // of a counter or a gated timer do, whatever the flag.
            const uint64_t timer0 = TimerDue(tmod & 0x0F, tcon & 0x10, SimConfig.Tl0->Value,
                                             SimConfig.Th0->Value, Timer0Sim.Timer0Prescale, ckcon & 0x08)
                                        .first;
            if (timer0 == kEveryStep || !(tcon & 0x20)) due = std::min(due, timer0);
        }
    }
    TimerOverflows timer1; // timer 1 off: the UARTs get no baud counts from it
    if (units & UNIT_TIMER1) {
        timer1 = TimerDue(tmod >> 4, tcon & 0x40, SimConfig.Tl1->Value, SimConfig.Th1->Value,
                          Timer1Sim.Timer1Prescale, ckcon & 0x10);
        if (timer1.first == kEveryStep || !(tcon & 0x80)) due = std::min(due, timer1.first); // likewise TF1
    }
    TimerOverflows timer2;
    uint8_t t2con = 0; // without timer 2 UART 0 counts timer 1's overflows
    if (units & UNIT_TIMER2) {
        t2con = SfrAt(SfrAddrT2CON).Value;
        timer2 = Timer2Due(t2con, ckcon & 0x20);
        // As baud generator it sets no TF2; likewise an overflow while TF2 is set.
        if (timer2.first == kEveryStep || !(t2con & 0xB0)) due = std::min(due, timer2.first);
    }
    if (units & UNIT_UART0) {
        const UartSimType &s = Uart0Sim;
        const uint8_t scon = SimConfig.Scon->Value;
        const unsigned mode = scon >> 6;
        const UartLengths length = kUart0Lengths[mode];
        if (!UartWaitsForCounts(s, length)) return kEveryStep;
        const UartNeeds needs = UartCountsNeeded(s, scon, length, Uart0RxQueue);
        if (mode == 0 || mode == 2) {
            due = std::min(due, UartGroupsDue(needs, s, mode, smod ? 2 : 1));
        } else {
            // Timer 1's overflows, halved without SMOD, or with TCLK and RCLK timer 2's.
            const unsigned perCount = smod ? 1 : 2;
            due = std::min(due, (t2con & 0x10) ? OverflowClocksDue(needs.tx, timer2, 1)
                                               : OverflowClocksDue(needs.tx, timer1, perCount));
            due = std::min(due, (t2con & 0x20) ? OverflowClocksDue(needs.rx, timer2, 1)
                                               : OverflowClocksDue(needs.rx, timer1, perCount));
        }
    }
    if (units & UNIT_UART1) {
        const UartSimType &s = Uart1Sim;
        const uint8_t scon = SfrAt(SfrAddrSCON1).Value;
        const unsigned mode = scon >> 6;
        const UartLengths length = kUart1Lengths[mode];
        if (!UartWaitsForCounts(s, length)) return kEveryStep;
        UartNeeds needs = UartCountsNeeded(s, scon, length, Uart1RxQueue);
        if (mode == 0 || mode == 2) {
            due = std::min(due, UartGroupsDue(needs, s, mode, smod ? 2 : 1));
        } else if (smod) { // two counts per overflow of timer 1
            due = std::min(due, OverflowClocksDue((needs.tx + 1) / 2, timer1, 1));
            due = std::min(due, OverflowClocksDue((needs.rx + 1) / 2, timer1, 1));
        } else {
            due = std::min(due, OverflowClocksDue(needs.tx, timer1, 1));
            due = std::min(due, OverflowClocksDue(needs.rx, timer1, 1));
        }
    }
    // The MDU shows its work only in MD0..MD5, ARCON and its state, which catch up before any access
    // and before any outside reader: it has no event of its own.
    return std::min(due, kLongestWait);
}

// A scheduled run holds the empty receive queues until the units look again: the periods they
// catch up on then ran while the queue was empty, whenever a key came meanwhile.
void HoldEmptyQueues() {
    const bool active = PeriphSchedule.Active;
    Uart0RxQueue.Hold(active && Uart0RxQueue.Count() == 0);
    Uart1RxQueue.Hold(active && Uart1RxQueue.Count() == 0);
}

// The units have run every period up to now: the next event is due from now on.
void StartCountAtNow() {
    PeriphScheduleType &s = PeriphSchedule;
    s.SyncedClocks = CoreClkPeriods.load(std::memory_order_relaxed);
    HoldEmptyQueues();
    s.DueClocks = s.SyncedClocks + NextDue();
}

void RunPending() {
    const uint64_t pending = PendingClocks();
    if (pending != 0) {
        const RequestWatch watch;
        RunPeripheralUnits(static_cast<unsigned>(pending), SimConfig.Units);
    }
    StartCountAtNow();
}

// RunPending outside the step or before an instruction's access.
void RunPendingAside() {
    const StepAccessRecord saved = StepAccesses;
    StepAccesses = {};
    RunPending();
    StepAccesses = saved;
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
    if (units & UNIT_TIMER2) {
        mark(&SfrAt(SfrAddrT2CON), kSyncOnChange);
        mark(&SfrAt(SfrAddrRCAP2L), kSyncOnChange);
        mark(&SfrAt(SfrAddrRCAP2H), kSyncOnChange);
        mark(&SfrAt(SfrAddrTL2), counts);
        mark(&SfrAt(SfrAddrTH2), counts);
        mark(SimConfig.Ckcon, kSyncOnChange);
    }
    if (units & UNIT_UART0) {
        mark(SimConfig.Scon, kSyncOnChange);
        mark(SimConfig.Pcon, kSyncOnChange);
        mark(SimConfig.Sbuf, kSyncOnWrite);
    }
    if (units & UNIT_UART1) {
        mark(&SfrAt(SfrAddrSCON1), kSyncOnChange);
        mark(SimConfig.Pcon, kSyncOnChange);
        mark(&SfrAt(SfrAddrSBUF1), kSyncOnWrite);
    }
    if (units & UNIT_MDU) {
        // Every access of them acts on the unit: it catches up before and runs the step after.
        const uint8_t acts = kSyncOnRead | kSyncOnWrite | kSyncAfterRead;
        for (CpuSfrType *md : SimConfig.Md)
            mark(md, acts);
        mark(SimConfig.Arcon, acts);
    }
    // The units that are not scheduled catch up in every step: nothing is pending at an access.
}

} // namespace

uint64_t PendingClocks() {
    const PeriphScheduleType &s = PeriphSchedule;
    const uint64_t now = CoreClkPeriods.load(std::memory_order_relaxed);
    // Only SimReset sets the count back, and it restarts the schedule; never a wrapped difference.
    return s.Active && now > s.SyncedClocks ? now - s.SyncedClocks : 0;
}

void CatchUpPeripherals() {
    if (PendingClocks() != 0) RunPendingAside();
}

void NoticeTypedKeys() {
    TakeKeyFlag();
    if (PeriphSchedule.Active) RunPendingAside();
}

void CatchUpBeforeSfrRead(uint8_t address) {
    CatchUpPeripherals();
    if (PeriphSchedule.SyncOnAccess[address & 0x7F] & kSyncAfterRead) PeriphSchedule.DueClocks = 0;
}

void CatchUpBeforeSfrWrite() {
    CatchUpPeripherals();
    PeriphSchedule.DueClocks = 0;
}

void CatchUpAfterStep() {
    RunPending();
    StepAccesses = {};
}

void ScheduleAfterOutsideWrites() {
    if (PeriphSchedule.Active) RunPendingAside();
}

void RestartPeriphSchedule() {
    PeriphScheduleType &s = PeriphSchedule;
    StepAccesses = {}; // what a scheduled run left there is no access of the next step
    if (s.Active && SimConfig.Units != 0)
        StepDue |= RARE_SCHEDULED;
    else
        StepDue &= ~uint32_t{RARE_SCHEDULED};
    FillSyncOnAccess();
    PrepareInterruptDue(s.Active);
    StartCountAtNow();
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

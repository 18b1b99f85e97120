#include "app/model/periphschedule.h"

#include <algorithm>

#include "app/model/constants.h"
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

// Clock periods from now until the next overflow of timer 0 or 1 at the latest: `control` is the
// timer's half of TMOD (gate, C/T, mode). A counter or a gated timer depends on the pins, which
// change between any two steps: every step.
uint64_t TimerDue(uint8_t control, bool running, uint8_t tl, uint8_t th, uint8_t prescale, bool fast) {
    if (!running) return kLongestWait;
    if (control & 0x0C) return kEveryStep;
    unsigned counts = 0;
    switch (control & 0x03) {
    case 0:
        counts = 0x2000u - ((th << 5) | (tl & 0x1Fu));
        break;
    case 1:
        counts = 0x10000u - ((th << 8) | tl);
        break;
    case 2:
        counts = 0x100u - tl;
        break;
    default: // timer 1 in mode 3 holds its count
        return kLongestWait;
    }
    const unsigned step = fast ? 4 : 12;
    return (step - prescale % step) + uint64_t{counts - 1} * step;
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
        due = std::min(due, TimerDue(tmod & 0x0F, tcon & 0x10, SimConfig.Tl0->Value, SimConfig.Th0->Value,
                                     Timer0Sim.Timer0Prescale, ckcon & 0x08));
    }
    uint64_t timer1Due = kLongestWait; // timer 1 off: UART 0 gets no baud counts from it
    if (units & UNIT_TIMER1) {
        timer1Due = TimerDue(tmod >> 4, tcon & 0x40, SimConfig.Tl1->Value, SimConfig.Th1->Value,
                             Timer1Sim.Timer1Prescale, ckcon & 0x10);
        due = std::min(due, timer1Due);
    }
    if (units & UNIT_UART0) {
        constexpr uint8_t kRI = 0x01, kREN = 0x10;
        const uint8_t scon = SimConfig.Scon->Value;
        const unsigned mode = scon >> 6;
        const UartLengths length = kUart0Lengths[mode];
        if (!UartWaitsForCounts(Uart0Sim, length)) return kEveryStep;
        const bool receiving = length.Rx != 0 && (scon & (kREN | kRI)) == kREN;
        if (Uart0Sim.TxPending == 1 || receiving) {
            // Modes 0 and 2 count the core clock; modes 1 and 3 count the overflows of timer 1.
            if (mode == 0 || mode == 2) return kEveryStep;
            due = std::min(due, timer1Due);
        }
    }
    return due;
}

void RunPending() {
    PeriphScheduleType &s = PeriphSchedule;
    if (s.PendingClocks != 0) RunPeripheralUnits(static_cast<unsigned>(s.PendingClocks), SimConfig.Units);
    s.PendingClocks = 0;
    s.DueClocks = NextDue();
}

void FillSyncOnAccess() {
    PeriphScheduleType &s = PeriphSchedule;
    s.SyncOnAccess.fill(0);
    if (!s.Active) return;
    for (const CpuSfrType *sfr :
         {SimConfig.Pcon, SimConfig.Tcon, SimConfig.Tmod, SimConfig.Tl0, SimConfig.Tl1, SimConfig.Th0,
          SimConfig.Th1, SimConfig.Ckcon, SimConfig.Scon, SimConfig.Sbuf})
        s.SyncOnAccess[static_cast<std::size_t>(sfr - CpuState.Sfr)] = 1;
    s.SyncOnAccess[SfrAddrT2CON & 0x7F] = 1;
}

} // namespace

void CatchUpPeripherals() {
    if (PeriphSchedule.PendingClocks == 0) return;
    const StepAccessRecord saved = StepAccesses;
    StepAccesses = {};
    RunPending();
    StepAccesses = saved;
}

void CatchUpBeforeSfrAccess() {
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

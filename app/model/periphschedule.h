#pragma once
// Scheduled catch-up of the peripheral units during a run. Inside a PeriphScheduleScope the step
// leaves its clock periods pending instead of running the units (the core clock count runs on from
// where they last caught up), and the units run the pending periods at once only when something can be
// seen: before an instruction reads one of their SFRs and after it wrote one, when the earliest next
// event (an overflow, the end of a serial byte) is due by the count, before the data breakpoint test
// and when the scope ends. The MDU has no event of its own: every access of its registers catches up.
// A key typed into an empty receive queue is an event of its own (RARE_KEY), so a waiting receiver
// makes no count due. A unit that cannot foresee its next event makes every step catch up, which is
// the every-step form: a counter or a gated timer, timer 2 as a counter or with EXEN2, and the
// compare/capture unit, whose T2EX and capture pins act whatever its settings (pins change between any
// two steps). Running n periods at once leaves what n steps of the every-step form leave, so the
// results at every step boundary are the same.
//
// Settings change only outside a scope or through SimReset, which starts the count anew. SFRs written
// from outside the steps inside a scope count once ScheduleAfterOutsideWrites has run.

#include <array>
#include <cstdint>

#include "app/model/stepaccesses.h"

// Kinds of SyncOnAccess entries.
inline constexpr uint8_t kSyncOnRead = 0x01;    // a count, which the pending periods change
inline constexpr uint8_t kSyncOnWrite = 0x02;   // a count or SBUF: every write acts
inline constexpr uint8_t kSyncOnChange = 0x04;  // a control SFR: a write that changes its value
inline constexpr uint8_t kSyncAfterRead = 0x08; // the unit acts on a read too (MDU): runs the step after

struct PeriphScheduleType {
    bool Active = false;       // inside a PeriphScheduleScope
    uint64_t SyncedClocks = 0; // CoreClkPeriods when the units last caught up
    // From this CoreClkPeriods count on a unit may show an event; 0 when the current instruction
    // changed an SFR of a unit or read one that acts on a read, so that the step catches up after it.
    // A count, not a number of pending periods: the step compares the core clock count it has
    // just advanced and keeps no count of its own.
    uint64_t DueClocks = 1;
    // Per SFR (address AND 0x7F) while Active, for the scheduled units' SFRs: what makes an
    // access catch up. Their other SFRs change only by events, which are never pending.
    std::array<uint8_t, 128> SyncOnAccess{};
};
extern PeriphScheduleType PeriphSchedule;

// The clock periods the units have not run yet: those of the steps since they last caught up
// (within a step, of the steps before it; the step advances CoreClkPeriods after its instruction).
uint64_t PendingClocks();

// Runs the pending clock periods, outside the step or before an instruction's access, with the
// step's access record set aside (the accesses so far belong to the current step).
void CatchUpPeripherals();

// An operand read of an SFR of a unit: catches up first; where the unit acts on the read, has the
// step catch up after it.
void CatchUpBeforeSfrRead(uint8_t address);

// An operand write of an SFR of a unit: catches up first and has the step catch up after it.
void CatchUpBeforeSfrWrite();

// Runs the pending clock periods with the step's access record, at the end of a step, and
// empties the record.
void CatchUpAfterStep();

// At the start of a step with RARE_KEY: a key was typed. The units catch up on the periods so far
// with the queues as they were, then the receivers see the keys from this step on, as in the
// every-step form when the step first finds the key.
void NoticeTypedKeys();

// The step's share, with CoreClkPeriods advanced by the step: the step's clock periods join the
// pending ones, which run when the instruction touched a unit or an event is due. Every access a unit acts on
// (an SBUF write, an MDU register access) makes its step catch up, which empties the step's access record
// after; what other steps leave in the record is none of the units' business, so it stays.
[[gnu::always_inline]] inline void ScheduledPeripheralStep(uint64_t coreClkPeriods) {
    if (coreClkPeriods >= PeriphSchedule.DueClocks) [[unlikely]]
        CatchUpAfterStep();
}

// Something outside the steps wrote the model (a window's edit applied at a run's stretch end, a
// hand-over): the units catch up on what is pending and work out their next event from the new state,
// so that a timer an edit started runs from the next step on.
void ScheduleAfterOutsideWrites();

// After a reset: nothing pending, the next event worked out from the new state.
void RestartPeriphSchedule();

// The scheduled form from construction to destruction; the destructor catches up.
struct PeriphScheduleScope {
    PeriphScheduleScope();
    ~PeriphScheduleScope();
    PeriphScheduleScope(const PeriphScheduleScope &) = delete;
    PeriphScheduleScope &operator=(const PeriphScheduleScope &) = delete;
};

void ResetPeriphScheduleUnit();

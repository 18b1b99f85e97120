#pragma once
// One word of everything rare in a simulator step, so that a step with none of it tests one word
// beyond fetch, execute and marks (with StepDue, the part the step keeps itself), and a run's breakpoint test
// without breakpoints one more. The setters of what the bits stand for keep the word: the trace switch
// (SetSoftwareTrace), UpdateSimConfig (banking, ticking units) and the breakpoint operations (run-to, data
// entries, code flags).

#include <atomic>
#include <cstdint>

enum RareStepFlag : uint32_t {
    RARE_TRACE = 0x01,             // the software trace records each step
    RARE_BANKING = 0x02,           // a banked project follows the bank-select SFR
    RARE_UNITS = 0x04,             // peripheral units tick or catch up
    RARE_RUN_TO = 0x08,            // a run-to address is armed
    RARE_DATA_BREAKPOINTS = 0x10,  // a data breakpoint table has entries
    RARE_DECIDE = 0x20,            // the interrupt decision may have changed (StepDue only)
    RARE_KEY = 0x40,               // a key was typed into a receive queue (TypeKeyFlag)
    RARE_SCHEDULED = 0x80,         // the ticking units catch up when seen (StepDue only, periphschedule.h)
    RARE_CODE_BREAKPOINTS = 0x100, // a software breakpoint flag may be set (NoteCodeBreakpoints)
};
// The bits the step acts on; the others are for the breakpoint test.
inline constexpr uint32_t kRareStepBits = RARE_TRACE | RARE_BANKING | RARE_UNITS | RARE_KEY;

// The main thread switches the trace while the command thread steps: bit operations are atomic,
// the step's relaxed load is a plain one.
extern std::atomic<uint32_t> RareStepFlags;

// What the step finds due by itself (RARE_DECIDE, interruptdue.h), set and cleared on the thread
// that steps, so a plain word; the step tests it together with RareStepFlags.
extern uint32_t StepDue;

inline void SetRareStepFlag(uint32_t flag, bool on) {
    if (on)
        RareStepFlags.fetch_or(flag, std::memory_order_relaxed);
    else
        RareStepFlags.fetch_and(~flag, std::memory_order_relaxed);
}

// A terminal typed a key (main thread), after it entered the queue: the release pairs with
// TakeKeyFlag, so the stepping thread that takes the bit finds the key in the queue.
inline void TypeKeyFlag() {
    RareStepFlags.fetch_or(RARE_KEY, std::memory_order_release);
}
// The stepping thread takes the bit before it looks at the queues: a key typed later sets it again.
inline void TakeKeyFlag() {
    RareStepFlags.fetch_and(~uint32_t{RARE_KEY}, std::memory_order_acq_rel);
}

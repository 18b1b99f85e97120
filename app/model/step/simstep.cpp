/*
 * Keeps the copy of PSW's register bank bits and the two steps taken outside a run loop. RareStep
 * notices typed keys, merges StepDue in again because noticing them may ask for a decision, then
 * steps the instruction at Pc in the rare form for the configured Pc width. SimStep syncs the
 * bank, reads the rare word once, steps in the loop form, then adds the counts and shows the
 * marks.
 */
#include "app/model/simstep.h"

#include "app/model/accessmarks.h"
#include "app/model/interrupts.h"
#include "app/model/periphschedule.h"
#include "app/model/stepaccesses.h"
#include "app/model/steploop.h"
#include "app/model/vars.h"

namespace simcore {

// PSW's bank bits held apart (SimStepInLoop asserts it equals Psw() & 0x18), so that register
// operands need not read PSW.
uint8_t RegisterBank = 0;

namespace {
// PSW's bank bits at a reset of the core.
void ResetRegisterBank() {
    RegisterBank = 0;
}
const GlobalResetEntry Reset{ResetRegisterBank};
} // namespace

[[gnu::noinline]] void RareStep(uint32_t flags) {
    if (flags & RARE_KEY) {
        NoticeTypedKeys();
        flags = (flags & ~uint32_t{RARE_KEY}) | StepDue; // the catch-up may ask for a decision
    }
    // Starts at zero; the rare step adds these and its own counts to the counters itself.
    StepCounts counts;
    const uint32_t pc = CpuState.Pc;
    const uint32_t fetched = FetchInstruction(CurrentCode(), pc);
    if (SimConfig.Pc16)
        Step<true, true>(flags, fetched, counts, pc);
    else
        Step<true, false>(flags, fetched, counts, pc);
}

} // namespace simcore

void SimStep() {
    simcore::SyncRegisterBank();
    const uint32_t rareWord = RareStepFlags.load(std::memory_order_relaxed);
    simcore::StepCounts counts;
    uint32_t pc = CpuState.Pc;
    const uint32_t fetched = simcore::FetchInstruction(simcore::CurrentCode(), pc);
    if (SimConfig.Pc16)
        simcore::SimStepInLoop<true>(rareWord, fetched, counts, pc);
    else
        simcore::SimStepInLoop<false>(rareWord, fetched, counts, pc);
    simcore::AddStepCounts(counts);
    ShowAccessMarks();
}

void ResetCpuSimUnit() {
    ResetInterrupts();
    ResetAccessMarks();
    StepAccesses = {};
    simcore::ResetRegisterBank();
}

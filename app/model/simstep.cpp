/*
 * Holds the single step outside a run loop, which shows the access marks it leaves; the
 * out-of-line step for rare flags, which notices typed keys first; and the reset of the step's own
 * state.
 */
#include "app/model/simstep.h"

#include "app/model/accessmarks.h"
#include "app/model/interrupts.h"
#include "app/model/periphschedule.h"
#include "app/model/stepaccesses.h"
#include "app/model/steploop.h"

namespace simcore {

[[gnu::noinline]] void RareStep(uint32_t flags) {
    if (flags & RARE_KEY) {
        NoticeTypedKeys();
        flags = (flags & ~uint32_t{RARE_KEY}) | StepDue; // the catch-up may ask for a decision
    }
    Step<true>(flags);
}

} // namespace simcore

void SimStep() {
    simcore::SimStepInLoop();
    ShowAccessMarks();
}

void ResetCpuSimUnit() {
    ResetInterrupts();
    ResetAccessMarks();
    StepAccesses = {};
}

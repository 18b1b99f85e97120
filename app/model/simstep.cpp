#include "app/model/simstep.h"

#include "app/model/accessmarks.h"
#include "app/model/interrupts.h"
#include "app/model/stepaccesses.h"
#include "app/model/steploop.h"

namespace simcore {

[[gnu::noinline]] void RareStep(uint32_t flags) {
    Step<true>(flags);
}

} // namespace simcore

void SimStep() {
    simcore::SimStepInLoop();
}

void ResetCpuSimUnit() {
    ResetInterrupts();
    ResetAccessMarks();
    StepAccesses = {};
}

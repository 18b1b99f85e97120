#include "app/model/stepflags.h"

#include "app/model/vars.h"

// Nothing rare at program start; UpdateSimConfig and the trace switch set their bits.
std::atomic<uint32_t> RareStepFlags{0};
// The first step decides.
uint32_t StepDue = RARE_DECIDE;

namespace {
// The bits follow their owners (trace switch, settings, breakpoints), which keep them current.
const GlobalResetEntry Reset{[] {
                                 RareStepFlags.store(0, std::memory_order_relaxed);
                                 StepDue = RARE_DECIDE;
                             },
                             GlobalResetKind::Program};
} // namespace

#include "app/model/stepflags.h"

#include "app/model/vars.h"

// Nothing rare at program start; UpdateSimConfig and the trace switch set their bits.
std::atomic<uint32_t> RareStepFlags{0};

namespace {
const GlobalResetEntry Reset{[] { RareStepFlags.store(0, std::memory_order_relaxed); }};
} // namespace

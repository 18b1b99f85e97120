#pragma once
// The simulator step, for SimStep and the run loops: inlined into a loop, the step saves the
// host registers once per run instead of once per step. A step whose word of rare things is
// not empty goes to RareStep.

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <vector>

#include "app/model/accessmarks.h"
#include "app/model/arbitration.h"
#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/instructionclocks.h"
#include "app/model/interpreter.h"
#include "app/model/interruptdue.h"
#include "app/model/interrupts.h"
#include "app/model/marklog.h"
#include "app/model/operands.h"
#include "app/model/periphrun.h"
#include "app/model/periphschedule.h"
#include "app/model/simconfig.h"
#include "app/model/stepaccesses.h"
#include "app/model/stepflags.h"
#include "app/model/trace.h"
#include "app/model/vars.h"

namespace simcore {

// The instruction at Pc as the step sees it: the opcode and the three code bytes after it; bytes
// past the end of code memory read as 0.
struct FetchedInstruction {
    uint8_t Bytes[4];
};

[[gnu::always_inline]] inline FetchedInstruction FetchInstruction() {
    const uint32_t pc = CpuState.Pc;
    const std::vector<uint8_t> &codeMemory = CodeMemory.vec();
    const std::size_t size = codeMemory.size();
    const uint8_t *code = codeMemory.data();
    FetchedInstruction fetched;
    if (std::size_t{pc} + 4 <= size) {
        std::memcpy(fetched.Bytes, code + pc, 4);
    } else {
        for (std::size_t at = pc; at < std::size_t{pc} + 4; ++at)
            fetched.Bytes[at - pc] = at < size ? code[at] : 0;
    }
    return fetched;
}

// The interrupt decision, in a step whose word has RARE_DECIDE. One that accepted nothing stays
// valid until something it rests on changes (interruptdue.h); an entry changes what is in
// service, so the next step decides again.
[[gnu::always_inline]] inline bool DecideInterrupts() {
    if (CheckInterrupts()) return true;
    StepDue &= ~RARE_DECIDE | InterruptDue.KeepDue;
    return false;
}

// One step on CpuState, CodeMemory and XdataMemory with the instruction fetched at Pc: starts the
// log of access marks, arbitrates interrupts when due and either enters the accepted
// interrupt or executes the instruction. `rare`: the form with the interrupt decision and the
// scheduled units' access checks.
template <bool rare>
[[gnu::always_inline]] inline void ExecuteInstruction(const FetchedInstruction &fetched, uint32_t flags) {
    StartMarkLog();

    const bool accepted = rare && (flags & RARE_DECIDE) && DecideInterrupts();
    const bool pc16 = SimConfig.Pc16;
    if (accepted) {
        if (pc16)
            EnterInterrupt<true>();
        else
            EnterInterrupt<false>();
    } else if (pc16) {
        Execute<true, rare>(fetched.Bytes);
    } else {
        Execute<false, rare>(fetched.Bytes);
    }

    uint8_t &psw = Psw();
    const uint8_t withParity = static_cast<uint8_t>((psw & 0xFE) | kParity[Acc()]);
    if (withParity != psw) {
        psw = withParity;
        MarkWritten(*SimConfig.Psw);
    }
}

// The counters have one writer (the command thread); plain load/store keeps the step lock-free.
// Returns the new count.
inline uint64_t Advance(std::atomic<uint64_t> &counter, uint64_t by) {
    const uint64_t count = counter.load(std::memory_order_relaxed) + by;
    counter.store(count, std::memory_order_relaxed);
    return count;
}

// The step; `rare` is the word of rare things, or 0 when none is on, which leaves out the trace,
// the interrupt decision, the bank switch and the peripheral units.
template <bool rare> [[gnu::always_inline]] inline void Step(uint32_t flags) {
    if (rare && (flags & RARE_TRACE)) AddTraceEntry(CpuState.Pc);
    const FetchedInstruction fetched = FetchInstruction();
    const uint8_t op = fetched.Bytes[0];
    Advance(Clk80C51Periods, Clocks80C51[op]); // outside code memory a NOP: 12
    Advance(InstructionCycles, 1);
    const uint8_t stepClocks = SimConfig.StepClocks[op];
    const uint8_t clocks = stepClocks != kComputedClocks ? stepClocks : InstructionClocks(op);

    ExecuteInstruction<rare>(fetched, flags);
    // After the instruction: a scheduled unit catching up before an access runs the steps before it.
    const uint64_t coreClkPeriods = Advance(CoreClkPeriods, clocks);
    if constexpr (!rare) return;
    if (flags & RARE_BANKING) CheckBankSwitch();

    if (flags & RARE_UNITS) {
        if (flags & RARE_SCHEDULED) {
            ScheduledPeripheralStep(coreClkPeriods);
            return;
        }
        if (clocks != 0) RunPeripheralUnits(clocks, SimConfig.Units);
        // The units took what they act on; the next instruction fills an empty record. Without
        // units nobody reads it, and enabling one empties it (UpdateSimConfig).
        StepAccesses = {};
    }
}

// The step with the rare things of `flags` (not 0).
void RareStep(uint32_t flags);

// The step of a run loop: one test of the word, then the step without rare things in place. A
// run with peripherals and nothing else rare also steps in place, with the word a constant. The
// two in-place steps are equally common, so neither test is marked likely: marking the first one
// had the compiler treat the scheduled step as cold code, which cost a run with peripherals about
// a tenth of its speed.
[[gnu::always_inline]] inline void SimStepInLoop() {
    assert(SimConfigIsCurrent() && "settings changed without UpdateSimConfig()");
    const uint32_t flags = (RareStepFlags.load(std::memory_order_relaxed) & kRareStepBits) | StepDue;
    if (flags == 0)
        Step<false>(0);
    else if (flags == (RARE_UNITS | RARE_SCHEDULED))
        Step<true>(RARE_UNITS | RARE_SCHEDULED);
    else
        RareStep(flags);
}

} // namespace simcore

#pragma once
// The simulator step, for SimStep and the run loops: inlined into a loop, the step saves the
// host registers once per run instead of once per step, and keeps what does not change between
// steps in the loop's locals. A step whose word of rare things is not empty goes to RareStep.

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstring>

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

// Code memory as the step fetches from it. A run loop holds it in locals, where the interpreter's
// byte stores cannot make the compiler load it again; it changes only with a bank switch (a rare
// step) and a program load (never during a run).
struct CodeView {
    const uint8_t *Data;
    std::size_t Size;
};

inline CodeView CurrentCode() {
    return {CodeMemory.data(), CodeMemory.size()};
}

[[gnu::always_inline]] inline FetchedInstruction FetchInstruction(const CodeView &code, uint32_t pc) {
    FetchedInstruction fetched;
    if (std::size_t{pc} + 4 <= code.Size) {
        std::memcpy(fetched.Bytes, code.Data + pc, 4);
    } else {
        for (std::size_t at = pc; at < std::size_t{pc} + 4; ++at)
            fetched.Bytes[at - pc] = at < code.Size ? code.Data[at] : 0;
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

// One step on CpuState, CodeMemory and XdataMemory with the instruction fetched at `pc` (Pc): starts
// the log of access marks, arbitrates interrupts when due and either enters the accepted interrupt or
// executes the instruction. `rare`: the form with the interrupt decision and the scheduled units'
// access checks; `pc16`: the core's program counter width (SimConfig.Pc16). Returns the new Pc.
template <bool rare, bool pc16>
[[gnu::always_inline]] inline uint32_t ExecuteInstruction(const FetchedInstruction &fetched, uint32_t flags,
                                                          uint32_t pc) {
    StartMarkLog();

    const bool accepted = rare && (flags & RARE_DECIDE) && DecideInterrupts();
    uint32_t next;
    if (accepted) {
        EnterInterrupt<pc16>();
        next = CpuState.Pc;
    } else {
        next = Execute<pc16, rare>(fetched.Bytes, pc);
    }

    uint8_t &psw = Psw();
    const uint8_t withParity = static_cast<uint8_t>((psw & 0xFE) | kParity[Acc()]);
    if (withParity != psw) {
        psw = withParity;
        MarkWritten(*SimConfig.Psw);
    }
    return next;
}

// Counts of steps not yet added to the step counters. A run loop keeps them in registers across the
// steps without rare things and adds them before anything that reads the counters may run: a step
// with rare things, the view refresh, the run's end. (The status bar reads the counters once a
// second; they lag it by at most one refresh stretch.)
struct StepCounts {
    uint64_t Clk80C51Periods = 0;
    uint64_t CoreClkPeriods = 0;
    uint64_t Instructions = 0;
};

// The counters have one writer (the command thread); plain load/store keeps the step lock-free.
// Returns the new count.
inline uint64_t Advance(std::atomic<uint64_t> &counter, uint64_t by) {
    const uint64_t count = counter.load(std::memory_order_relaxed) + by;
    counter.store(count, std::memory_order_relaxed);
    return count;
}

inline void AddStepCounts(StepCounts &counts) {
    Advance(Clk80C51Periods, counts.Clk80C51Periods);
    Advance(InstructionCycles, counts.Instructions);
    Advance(CoreClkPeriods, counts.CoreClkPeriods);
    counts = {};
}

// The step; `rare` is the word of rare things, or 0 when none is on, which leaves out the trace,
// the interrupt decision, the bank switch and the peripheral units. The step without them adds its
// counts to `counts`; the step with them adds `counts` and its own to the counters, the core clock
// periods after the instruction: a scheduled unit catching up before an access runs the steps
// before it. `pc` is Pc, which a run loop holds in a local too; returns the new Pc.
template <bool rare, bool pc16>
[[gnu::always_inline]] inline uint32_t Step(uint32_t flags, const CodeView &code, StepCounts &counts,
                                            uint32_t pc) {
    if (rare && (flags & RARE_TRACE)) AddTraceEntry(pc);
    const FetchedInstruction fetched = FetchInstruction(code, pc);
    const uint8_t op = fetched.Bytes[0];
    counts.Clk80C51Periods += Clocks80C51[op]; // outside code memory a NOP: 12
    counts.Instructions += 1;
    const uint8_t stepClocks = SimConfig.StepClocks[op];
    const uint8_t clocks = stepClocks != kComputedClocks ? stepClocks : InstructionClocks(op);
    if constexpr (!rare) {
        const uint32_t next = ExecuteInstruction<false, pc16>(fetched, flags, pc);
        counts.CoreClkPeriods += clocks;
        return next;
    }
    AddStepCounts(counts);

    const uint32_t next = ExecuteInstruction<true, pc16>(fetched, flags, pc);
    const uint64_t coreClkPeriods = Advance(CoreClkPeriods, clocks);
    if (flags & RARE_BANKING) CheckBankSwitch();

    if (flags & RARE_UNITS) {
        if (flags & RARE_SCHEDULED) {
            ScheduledPeripheralStep(coreClkPeriods);
            return next;
        }
        if (clocks != 0) RunPeripheralUnits(clocks, SimConfig.Units);
        // The units took what they act on; the next instruction fills an empty record. Without
        // units nobody reads it, and enabling one empties it (UpdateSimConfig).
        StepAccesses = {};
    }
    return next;
}

// The step with the rare things of `flags` (not 0), from CodeMemory, with the counters up to date.
void RareStep(uint32_t flags);

// The step of a run loop on the core with `pc16`, after `rareWord` was read from RareStepFlags:
// one test of the word, then the step without rare things in place. A run with peripherals and
// nothing else rare also steps in place, with the word a constant. The two in-place steps are
// equally common, so neither test is marked likely: marking the first one had the compiler treat
// the scheduled step as cold code, which cost a run with peripherals about a tenth of its speed.
// `pc` is the loop's copy of Pc, which the step moves on. Returns true after a step out of line
// (RareStep): it may have switched the code bank, so the loop takes its CodeView anew.
template <bool pc16>
[[gnu::always_inline]] inline bool SimStepInLoop(uint32_t rareWord, const CodeView &code, StepCounts &counts,
                                                 uint32_t &pc) {
    assert(SimConfigIsCurrent() && "settings changed without UpdateSimConfig()");
    assert(SimConfig.Pc16 == pc16);
    const uint32_t flags = (rareWord & kRareStepBits) | StepDue;
    if (flags == 0) {
        pc = Step<false, pc16>(0, code, counts, pc);
        return false;
    }
    if (flags == (RARE_UNITS | RARE_SCHEDULED)) {
        pc = Step<true, pc16>(RARE_UNITS | RARE_SCHEDULED, code, counts, pc);
        return false;
    }
    AddStepCounts(counts);
    RareStep(flags);
    pc = CpuState.Pc;
    return true;
}

} // namespace simcore

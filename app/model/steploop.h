#pragma once
// The simulator step, for SimStep and the run loops: inlined into a loop, the step saves the
// host registers once per run instead of once per step, and keeps what does not change between
// steps in the loop's locals. A step whose word of rare things is not empty goes to RareStep.

#include <atomic>
#include <bit>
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

// Code memory as the step fetches from it. A run loop holds it in locals, where the interpreter's
// byte stores cannot make the compiler load it again; it changes only with a bank switch (a rare
// step) and a program load (never during a run). The loop fetches each instruction before the step.
struct CodeView {
    const uint8_t *Data;
    std::size_t Size;
};

inline CodeView CurrentCode() {
    return {CodeMemory.CommandSide().data(), CodeMemory.CommandSide().size()};
}

// The instruction at Pc as the step sees it: the opcode in the low byte and the three code bytes
// after it above (CodeByte); bytes past the end of code memory read as 0. A word, not an array: the
// interpreter's byte stores would make an array go through memory.
[[gnu::always_inline]] inline uint32_t FetchInstruction(const CodeView &code, uint32_t pc) {
    static_assert(std::endian::native == std::endian::little, "the fetch loads the bytes as a word");
    uint32_t word = 0;
    if (std::size_t{pc} + 4 <= code.Size) {
        std::memcpy(&word, code.Data + pc, 4);
    } else {
        for (std::size_t at = pc; at < std::size_t{pc} + 4 && at < code.Size; ++at)
            word |= uint32_t{code.Data[at]} << (8 * (at - pc));
    }
    return word;
}

// The interrupt decision, in a step whose word has RARE_DECIDE. One that accepted nothing stays
// valid until something it rests on changes (interruptdue.h); an entry changes what is in
// service, so the next step decides again.
[[gnu::always_inline]] inline bool DecideInterrupts() {
    if (CheckInterrupts()) return true;
    StepDue &= ~RARE_DECIDE | InterruptDue.KeepDue;
    return false;
}

// PSW with P, its bit 0, the parity of A.
[[gnu::always_inline]] inline uint8_t PswWithParity() {
    return static_cast<uint8_t>((Psw() & 0xFE) | kParity[Acc()]);
}

// After an instruction or an interrupt entry: P is the parity of A, whoever changed A. With a branch,
// for a step that wrote neither A nor an SFR: P changes then only when something outside the step
// wrote A, so the branch is next to never taken and the step stores nothing for the next instruction
// to wait on.
[[gnu::always_inline]] inline void UpdateParity() {
    uint8_t &psw = Psw();
    const uint8_t withParity = PswWithParity();
    if (withParity != psw) [[unlikely]] {
        psw = withParity;
        MarkWritten(*SimConfig.Psw);
    }
}

// The same after the instruction `op`. After one that may have written A, without a branch: whether P
// changes then follows the program's data, which no branch predictor guesses. (The store this costs is
// why register operands read RegisterBank instead of PSW.)
template <uint8_t op> [[gnu::always_inline]] inline void UpdateParityAfter() {
    if constexpr (WritesNeitherAccNorSfr(op)) {
        UpdateParity();
    } else {
        uint8_t &psw = Psw();
        const uint8_t withParity = PswWithParity();
        LogMarkIf(SimConfig.Psw->Written, withParity != psw);
        psw = withParity;
    }
}

// One step on CpuState, CodeMemory and XdataMemory with the instruction fetched at `pc` (Pc), in the
// form with the interrupt decision and the scheduled units' access checks: starts the log of access
// marks, arbitrates interrupts when due and either enters the accepted interrupt or executes the
// instruction. `pc16`: the core's program counter width (SimConfig.Pc16). Returns the new Pc.
template <bool pc16>
[[gnu::always_inline]] inline uint32_t ExecuteInstruction(uint32_t fetched, uint32_t flags, uint32_t pc) {
    StartMarkLog();
    if ((flags & RARE_DECIDE) && DecideInterrupts()) {
        EnterInterrupt<pc16>();
        UpdateParity();
        return CpuState.Pc;
    }
    return WithOpcodeConstant(
        CodeByte(fetched, 0), [&]<uint8_t op>() __attribute__((always_inline)) {
            const uint32_t next = ExecuteOpcode<pc16, true, op>(fetched, pc);
            UpdateParityAfter<op>();
            return next;
        });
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

// The core's clock periods of the instruction `op` at Pc, before it executes.
[[gnu::always_inline]] inline uint8_t StepClocks(uint8_t op) {
    const uint8_t clocks = SimConfig.StepClocks[op];
    return clocks != kComputedClocks ? clocks : InstructionClocks(op);
}

// The step without rare things for the opcode `op`, a constant: its 80C51 periods, its length and
// its operands are constants too. Adds its counts to `counts`; returns the new Pc.
// (Outside code memory the fetch reads a NOP: 12 periods.)
template <bool pc16, uint8_t op>
[[gnu::always_inline]] inline uint32_t StepInPlace(uint32_t fetched, StepCounts &counts, uint32_t pc) {
    counts.Clk80C51Periods += opcodes::Clocks80C51[op];
    counts.Instructions += 1;
    const uint8_t clocks = StepClocks(op);
    StartMarkLog();
    const uint32_t next = ExecuteOpcode<pc16, false, op>(fetched, pc);
    UpdateParityAfter<op>();
    counts.CoreClkPeriods += clocks;
    return next;
}

// The step; `rare` is the word of rare things, or 0 when none is on, which leaves out the trace,
// the interrupt decision, the bank switch and the peripheral units. The step without them adds its
// counts to `counts`; the step with them adds `counts` and its own to the counters, the core clock
// periods after the instruction: a scheduled unit catching up before an access runs the steps
// before it. `pc` is Pc, which a run loop holds in a local too; returns the new Pc.
template <bool rare, bool pc16>
[[gnu::always_inline]] inline uint32_t Step(uint32_t flags, uint32_t fetched, StepCounts &counts,
                                            uint32_t pc) {
    if constexpr (!rare) {
        return WithOpcodeConstant(
            CodeByte(fetched, 0), [&]<uint8_t op>() __attribute__((always_inline)) {
                return StepInPlace<pc16, op>(fetched, counts, pc);
            });
    }
    if (flags & RARE_TRACE) AddTraceEntry(pc);
    const uint8_t op = CodeByte(fetched, 0);
    counts.Clk80C51Periods += Clocks80C51[op];
    counts.Instructions += 1;
    const uint8_t clocks = StepClocks(op);
    AddStepCounts(counts);

    const uint32_t next = ExecuteInstruction<pc16>(fetched, flags, pc);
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
// `fetched` is the instruction at Pc (FetchInstruction), which the step out of line fetches itself;
// `pc` is the loop's copy of Pc, which the step moves on. Returns true after a step out of line
// (RareStep): it may have switched the code bank, so the loop takes its CodeView anew.
template <bool pc16>
[[gnu::always_inline]] inline bool SimStepInLoop(uint32_t rareWord, uint32_t fetched, StepCounts &counts,
                                                 uint32_t &pc) {
    assert(SimConfigIsCurrent() && "settings changed without UpdateSimConfig()");
    assert(SimConfig.Pc16 == pc16);
    assert(RegisterBank == (Psw() & 0x18) && "PSW written without SyncRegisterBank() before stepping");
    const uint32_t flags = (rareWord & kRareStepBits) | StepDue;
    if (flags == 0) {
        pc = Step<false, pc16>(0, fetched, counts, pc);
        return false;
    }
    if (flags == (RARE_UNITS | RARE_SCHEDULED)) {
        pc = Step<true, pc16>(RARE_UNITS | RARE_SCHEDULED, fetched, counts, pc);
        return false;
    }
    AddStepCounts(counts);
    RareStep(flags);
    pc = CpuState.Pc;
    return true;
}

} // namespace simcore

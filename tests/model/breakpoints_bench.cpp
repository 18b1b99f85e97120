// Speed of the command thread's run loop (mark the address executed, one simulator step, the
// breakpoint test) on a compiled program that prints through UART 0 with timer 1 as baud
// generator while timer 0 interrupts: bare (loop 0), with the breakpoint test (1), with the test
// and the program's peripherals enabled, which catch up when something can be seen (2), and as 2
// with a code breakpoint set where the program never comes, so that the test reads the flag at
// every step (3).
// RunLoop: each run is the first million steps after a reset. Without the peripherals the program
// waits for TI for ever, so loops 0 and 1 measure that one instruction.
// RunLoopWithoutWaits: the program built to write each byte without waiting for TI, from the reset
// to its endless loop at done: the same work in all three loops, so loop 2 against loop 0 is what
// the peripherals cost (their interrupts included).
// items_per_second is simulated instructions per second.
#include <benchmark/benchmark.h>

#include <string>

#include "app/model/BreakPoints.h"
#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/hexfile.h"
#include "app/model/periphschedule.h"
#include "app/model/sim.h"
#include "app/model/simstep.h"
#include "app/model/steploop.h"
#include "app/model/vars.h"

namespace {

std::string FixturePath(const char *name) {
    const std::string source = __FILE__; // tests/model/ of the source tree
    return source.substr(0, source.rfind('/')) + "/../fixtures/sdcc/" + name + ".ihx";
}

constexpr uint64_t kStepsPerRun = 1000000;

enum Loop { Bare = 0, WithBreakpointTest = 1, WithPeripherals = 2, WithCodeBreakpoint = 3 };

// Runs `ihx` from a reset until kStepsPerRun steps or, with `toDone`, until a step leaves the PC
// where it was (the program's endless loop), as `loop` does. Template arguments, so that the
// measured loop has no tests of its own beyond the run loop's.
template <Loop loop, bool toDone> void RunProgram(benchmark::State &state, const std::string &ihx) {
    ResetGlobalState();
    ProjectSettings.Architecture = ARCH_ARVEL;
    if (!ReadHexImage(ihx, CodeMemory).Ok) {
        state.SkipWithError("cannot read the program");
        return;
    }
    ExecutedMarks.resize(CodeMemory.size());
    SoftwareBreakpoints.resize(CodeMemory.size());
    ApplyBuiltinCore();
    if constexpr (loop >= WithPeripherals)
        for (PeripheralIndex p : {PI_TIMER0, PI_TIMER1, PI_UART0})
            CpuState.Peripherals[p].Enabled = 1;

    // As in a run of the debugger: the units catch up when something can be seen.
    // The reset vector: the program never comes back to it, so the flag is tested on every step.
    if constexpr (loop == WithCodeBreakpoint) SetCodeBreakpointFlag(SoftwareBreakpoints, 0, true);
    PeriphScheduleScope scheduled;
    NoteCodeBreakpoints();
    uint64_t instructions = 0;
    for (auto _ : state) {
        SimReset();
        Uart0TermBuffer.Clear();
        while (InstructionCycles < kStepsPerRun) {
            const uint32_t pc = CpuState.Pc;
            if (pc < ExecutedMarks.size()) ExecutedMarks[pc] = 1;
            simcore::SimStepInLoop();
            if constexpr (loop != Bare)
                if (CheckBreakpointHit()) break;
            if constexpr (toDone)
                if (CpuState.Pc == pc) break;
        }
        instructions += InstructionCycles;
    }
    state.SetItemsProcessed(static_cast<int64_t>(instructions));
    state.counters["bytes_sent"] = static_cast<double>(Uart0TermBuffer.Size());
    state.counters["instructions_per_run"] = static_cast<double>(InstructionCycles);
}

// The benchmark's argument names the loop, as in "RunLoop/loop:2".
template <bool toDone> void RunLoopOf(benchmark::State &state, const std::string &ihx) {
    switch (state.range(0)) {
    case Bare:
        return RunProgram<Bare, toDone>(state, ihx);
    case WithBreakpointTest:
        return RunProgram<WithBreakpointTest, toDone>(state, ihx);
    case WithPeripherals:
        return RunProgram<WithPeripherals, toDone>(state, ihx);
    default:
        return RunProgram<WithCodeBreakpoint, toDone>(state, ihx);
    }
}

void RunLoop(benchmark::State &state) {
    RunLoopOf<false>(state, FixturePath("uart"));
}

void RunLoopWithoutWaits(benchmark::State &state) {
    RunLoopOf<true>(state, FixturePath("uart_nowait"));
}

BENCHMARK(RunLoop)
    ->ArgName("loop")
    ->Arg(Bare)
    ->Arg(WithBreakpointTest)
    ->Arg(WithPeripherals)
    ->Arg(WithCodeBreakpoint)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RunLoopWithoutWaits)
    ->ArgName("loop")
    ->Arg(Bare)
    ->Arg(WithBreakpointTest)
    ->Arg(WithPeripherals)
    ->Arg(WithCodeBreakpoint)
    ->Unit(benchmark::kMillisecond);

} // namespace

// Speed of the debugger's Run (`SimRun`, started as F5 starts it: `StartDebugCommand(DC_RUN)`, on its
// command thread) on a compiled program that prints through UART 0 with timer 1 as baud generator while
// timer 0 interrupts: without peripherals (loop 0), with the program's peripherals enabled as its project
// enables them (2), and as 2 with a code breakpoint set where the program never comes back, so that the
// run's breakpoint test reads the flag at every step (3).
// RunLoop: each run is the first million instructions after a reset (the run's bound, as simrun's
// --max-steps sets it). Without the peripherals the program waits for TI for ever, so loop 0 measures that
// one instruction.
// RunLoopWithoutWaits: the program built to write each byte without waiting for TI, from the reset to a
// code breakpoint at its done() loop: the same work in all three loops, so loop 2 against loop 0 is what
// the peripherals cost (their interrupts included).
// items_per_second is simulated instructions per second of the process's CPU time.
#include <benchmark/benchmark.h>

#include <string>

#include "app/main/DebugCommands.h"
#include "app/model/BreakPoints.h"
#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/hexfile.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/vars.h"
#include "tests/diff/sdcc_map.h"
#include "tests/support/runstate/debug_command.h"

namespace {

std::string FixturePath(const char *name, const char *extension) {
    return std::string(VEXO_FIXTURE_DIR) + "/" + name + extension;
}

enum Loop { WithoutPeripherals = 0, WithPeripherals = 2, WithCodeBreakpoint = 3 };

// Runs `program` from a reset as `loop` says: to its done() loop when `toDone`, else for its first
// million instructions.
void RunProgram(benchmark::State &state, const char *program, bool toDone) {
    const Loop loop = static_cast<Loop>(state.range(0));
    std::optional<uint32_t> done;
    if (toDone) {
        auto map = vexo::difftest::SdccMap::Read(FixturePath(program, ".map"));
        done = map ? map->Symbol("_done") : std::nullopt;
        if (!done) {
            state.SkipWithError("cannot read the program's map");
            return;
        }
    }
    ResetGlobalState();
    ProjectSettings.Architecture = ARCH_ARVEL;
    if (!ReadHexImage(FixturePath(program, ".ihx"), CodeMemory).Ok) {
        state.SkipWithError("cannot read the program");
        return;
    }
    ExecutedMarks.resize(CodeMemory.size());
    SoftwareBreakpoints.resize(CodeMemory.size());
    ApplyBuiltinCore();
    if (loop >= WithPeripherals)
        for (PeripheralIndex p : {PI_TIMER0, PI_TIMER1, PI_UART0}) {
            CpuState.Peripherals[p].Name = PeripheralKeys[p];
            CpuState.Peripherals[p].Enabled = 1;
        }
    UpdateSimConfig();
    // The reset vector: the program never comes back to it, so the flag is tested at every step.
    if (loop == WithCodeBreakpoint) SetCodeBreakpointFlag(SoftwareBreakpoints, 0, true);
    if (done) SetCodeBreakpointFlag(SoftwareBreakpoints, *done, true);
    SetSimRunBound(toDone ? 0 : 1000000);

    uint64_t instructions = 0;
    for (auto _ : state) {
        SimReset();
        Uart0TermBuffer.Clear();
        if (!runstate::RunDebugCommand(DC_RUN) || (done && CpuState.Pc != *done)) {
            state.SkipWithError("the run did not end where it should");
            return;
        }
        instructions += InstructionCycles;
    }
    state.SetItemsProcessed(static_cast<int64_t>(instructions));
    state.counters["bytes_sent"] = static_cast<double>(Uart0TermBuffer.Size());
    state.counters["instructions_per_run"] = static_cast<double>(InstructionCycles);
}

void RunLoop(benchmark::State &state) {
    RunProgram(state, "uart", false);
}

void RunLoopWithoutWaits(benchmark::State &state) {
    RunProgram(state, "uart_nowait", true);
}

BENCHMARK(RunLoop)
    ->ArgName("loop")
    ->Arg(WithoutPeripherals)
    ->Arg(WithPeripherals)
    ->Arg(WithCodeBreakpoint)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RunLoopWithoutWaits)
    ->ArgName("loop")
    ->Arg(WithoutPeripherals)
    ->Arg(WithPeripherals)
    ->Arg(WithCodeBreakpoint)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

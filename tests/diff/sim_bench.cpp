// Speed of the debugger's Run (`SimRun`, started as F5 starts it: `StartDebugCommand(DC_RUN)`, on its
// command thread) on a CPU-bound SDCC program with no peripheral enabled, from the reset to a code
// breakpoint at its done() loop, as a user sets one. The argument is the core: 0 Garret, 1 Arvel.
// items_per_second is simulated instructions per second of the process's CPU time.
#include <benchmark/benchmark.h>

#include "app/main/DebugCommands.h"
#include "app/model/BreakPoints.h"
#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/hexfile.h"
#include "app/model/sim.h"
#include "app/model/vars.h"
#include "tests/diff/sdcc_map.h"
#include "tests/support/runstate/debug_command.h"

#include <string>

namespace {

const std::string kProgram = std::string(VEXO_FIXTURE_DIR) + "/sieve_long";

void RunToDone(benchmark::State &state) {
    auto map = vexo::difftest::SdccMap::Read(kProgram + ".map");
    auto done = map ? map->Symbol("_done") : std::nullopt;
    if (!done) {
        state.SkipWithError("cannot read the program's map");
        return;
    }
    ResetGlobalState();
    ProjectSettings.Architecture = static_cast<uint8_t>(state.range(0));
    if (!ReadHexImage(kProgram + ".ihx", CodeMemory).Ok) {
        state.SkipWithError("cannot read the program");
        return;
    }
    ExecutedMarks.resize(CodeMemory.size());
    SoftwareBreakpoints.resize(CodeMemory.size());
    ApplyBuiltinCore();
    SetCodeBreakpointFlag(SoftwareBreakpoints, *done, true);

    uint64_t instructions = 0;
    for (auto _ : state) {
        SimReset();
        if (!runstate::RunDebugCommand(DC_RUN) || CpuState.Pc != *done) {
            state.SkipWithError("the run did not stop at done()");
            return;
        }
        instructions += InstructionCycles;
    }
    state.SetItemsProcessed(static_cast<int64_t>(instructions));
    state.counters["instructions_per_run"] = static_cast<double>(InstructionCycles);
}

// SDCC's mcs51 code has 16-bit addresses, so only the 16-bit cores run it.
BENCHMARK(RunToDone)
    ->Arg(ARCH_GARRET)
    ->Arg(ARCH_ARVEL)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

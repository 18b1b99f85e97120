// Speed of the command thread's run loop (per instruction: mark the address executed, then one
// simulator step) on a CPU-bound SDCC program, with no peripheral enabled, beside the same loop
// with the countdown to the view refresh that a run has (every entry off, as after start).
// items_per_second is simulated instructions per second.
#include <benchmark/benchmark.h>

#include "app/main/AutoRefresh.h"

#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/hexfile.h"
#include "app/model/periphschedule.h"
#include "app/model/sim.h"
#include "app/model/simstep.h"
#include "app/model/steploop.h"
#include "app/model/vars.h"
#include "tests/diff/sdcc_map.h"

#include <string>

namespace {

const std::string kProgram = std::string(VEXO_FIXTURE_DIR) + "/sieve_long";

// The run loop refreshes the views every this many instructions.
constexpr int RefreshInstructions = 10000;

template <bool WithRefresh> void RunLoopToDone(benchmark::State &state) {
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
    ApplyBuiltinCore();

    // As in a run of the debugger, which decides on interrupts only when the decision may change.
    PeriphScheduleScope scheduled;
    uint64_t instructions = 0;
    for (auto _ : state) {
        SimReset();
        int refreshCountdown = RefreshInstructions;
        while (CpuState.Pc != *done) {
            if (CpuState.Pc < ExecutedMarks.size()) ExecutedMarks[CpuState.Pc] = 1;
            simcore::SimStepInLoop();
            if constexpr (WithRefresh) {
                if (--refreshCountdown == 0) {
                    refreshCountdown = RefreshInstructions;
                    RunRefresh();
                }
            }
        }
        instructions += InstructionCycles;
    }
    state.SetItemsProcessed(static_cast<int64_t>(instructions));
    state.counters["instructions_per_run"] = static_cast<double>(InstructionCycles);
}

// SDCC's mcs51 code has 16-bit addresses, so only the 16-bit cores run it.
BENCHMARK(RunLoopToDone<false>)->Arg(ARCH_GARRET)->Arg(ARCH_ARVEL)->Unit(benchmark::kMillisecond);
BENCHMARK(RunLoopToDone<true>)->Arg(ARCH_GARRET)->Arg(ARCH_ARVEL)->Unit(benchmark::kMillisecond);

} // namespace

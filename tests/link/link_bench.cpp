// The link against qlbsim over its socket: a session start that uploads 64 KB and reads it back, and the
// step loop of a single-stepping run (each step a request, a poll and the PC).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "app/link/emul.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "tests/support/qlbsim/qlbsim_process.h"

namespace {

// A 16-bit core's project with upload and read-back of a full 64 KB image of random bytes.
void BoardProject(const qlbsim::QlbsimProcess &board) {
    ::setenv("VEXO_QLB_SOCKET", board.socketPath().c_str(), 1);
    ResetGlobalState();
    ProjectSettings.ProjectOpen = 1;
    ProjectSettings.TargetType = 1;
    ProjectSettings.QlbInterface = QI_USB;
    ProjectSettings.CpuInterface = CI_JTAG;
    ProjectSettings.Architecture = ARCH_ARVEL;
    ProjectSettings.ClkFreq = 25;
    ProjectSettings.Upload = 1;
    ProjectSettings.Download = 1;
    std::mt19937 random(51);
    CodeMemory = PrgMemType();
    CodeMemory.resize(0x10000);
    for (size_t i = 0; i < CodeMemory.size(); ++i)
        CodeMemory[i] = uint8_t(random());
    OpcodeBreakpoints = BooleanTableType();
    OpcodeBreakpoints.resize(CodeMemory.size());
}

void BM_SessionStart64KB(benchmark::State &state) {
    qlbsim::QlbsimProcess board;
    BoardProject(board);
    for (auto _ : state) {
        if (!TargetConnect()) {
            state.SkipWithError("no session");
            break;
        }
        state.PauseTiming();
        TargetClose();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * 0x10000);
    ResetGlobalState();
}
BENCHMARK(BM_SessionStart64KB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Steps per second: the counter "steps" is the rate.
void BM_StepLoop(benchmark::State &state) {
    qlbsim::QlbsimProcess board;
    BoardProject(board);
    ProjectSettings.Download = 0;
    if (!TargetConnect()) {
        state.SkipWithError("no session");
        return;
    }
    for (auto _ : state)
        TargetStep();
    state.counters["steps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    TargetClose();
    ResetGlobalState();
}
BENCHMARK(BM_StepLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

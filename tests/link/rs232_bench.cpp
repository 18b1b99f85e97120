// The serial link against qlbsim over a pseudo-terminal: a session start that uploads 64 KB and reads it
// back (goal: under 2 s; the line's baud rate is not simulated, so this bounds the link's own pauses),
// and the step loop (one exchange per step).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "app/link/Rs232Link.h"
#include "app/link/emul.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "tests/support/qlbsim/qlbsim_process.h"

namespace {

struct SerialBoard {
    SerialBoard() {
        char pattern[] = "/tmp/rs232-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        link = dir + "/ttyQLB";
        process = std::make_unique<qlbsim::QlbsimProcess>(std::vector<std::string>{"--serial", link});
    }
    ~SerialBoard() {
        process.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string dir, link;
    std::unique_ptr<qlbsim::QlbsimProcess> process;
};

// A 16-bit core's project on COM1 with upload and read-back of a full 64 KB image of random bytes.
void BoardProject(const SerialBoard &board) {
    ResetGlobalState();
    Rs232LinkConfig.DevicePath = board.link;
    ProjectSettings.ProjectOpen = 1;
    ProjectSettings.TargetType = 1;
    ProjectSettings.QlbInterface = QI_COM1;
    ProjectSettings.Architecture = ARCH_ARVEL;
    ProjectSettings.ClkFreq = 25;
    ProjectSettings.Upload = 1;
    ProjectSettings.Download = 1;
    std::mt19937 random(51);
    CodeMemory = PrgMemType();
    CodeMemory.resize(0x10000);
    for (size_t i = 0; i < CodeMemory.size(); ++i)
        CodeMemory[i] = uint8_t(random());
}

void BM_Rs232SessionStart64KB(benchmark::State &state) {
    SerialBoard board;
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
BENCHMARK(BM_Rs232SessionStart64KB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rs232StepLoop(benchmark::State &state) {
    SerialBoard board;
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
BENCHMARK(BM_Rs232StepLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

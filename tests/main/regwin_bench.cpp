// The register windows' refresh after a command, with the repaint it asks for (goal: at most 3 ms):
// every register window open over the demo switched to the Esker core. The timer 2 windows share one
// place, so the compare/capture timer stands for both; the counter "windows" says how many opened.
// Offscreen platform.
#include <benchmark/benchmark.h>

#include "app/model/simstep.h"
#include "app/windows/RegisterWindow.h"
#include "tests/main/bench_session.h"

namespace {

void BM_RegisterWindowsRunUpdate(benchmark::State &state) {
    bench::Session session(true);
    state.counters["windows"] = session.Open(bench::RegisterOpeners);
    for (auto _ : state) {
        RunUpdateRegisterWindows();
        QApplication::processEvents();
    }
}

// The same with one instruction stepped before each refresh (not timed), so that the windows find
// values changed and paint them red.
void BM_RegisterWindowsRunUpdateAfterAStep(benchmark::State &state) {
    bench::Session session(true);
    state.counters["windows"] = session.Open(bench::RegisterOpeners);
    for (auto _ : state) {
        state.PauseTiming();
        SimStep();
        state.ResumeTiming();
        RunUpdateRegisterWindows();
        QApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_RegisterWindowsRunUpdate)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_RegisterWindowsRunUpdateAfterAStep)->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char **argv) {
    return bench::RunOffscreen(argc, argv);
}

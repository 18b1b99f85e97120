// One Step Into with the registers panel and the trace window open, from the command to the last
// repaint (goal: under 10 ms), with the trace ring filling and full, with the program window open
// as well, then with the three memory windows too, then with every window; and two parts of the
// main window. The register windows' refresh alone is regwin_bench's.
// Offscreen platform; the software trace is on.
#include <benchmark/benchmark.h>

#include "app/main/ui/RegsFrame.h"
#include "app/model/trace.h"
#include "tests/main/bench_session.h"

namespace {

using bench::Session;

void BM_StepWithRegistersAndTrace(benchmark::State &state) {
    Session session;
    for (auto _ : state) {
        session.Step();
    }
}

// The same with the trace ring full (1024 entries listed after every step).
void BM_StepWithFullTrace(benchmark::State &state) {
    Session session;
    for (int i = 0; i < TraceBufferSize; ++i)
        AddTraceEntry(CpuState.Pc);
    for (auto _ : state) {
        session.Step();
    }
}

// The program window open too: its PC line follows every step.
void BM_StepWithRegistersTraceAndProgramWindow(benchmark::State &state) {
    Session session;
    session.form.Action(CTL_PROGRAM)->trigger();
    QApplication::processEvents();
    for (auto _ : state) {
        session.Step();
    }
}

// The three memory windows open as well: each repaints what the step changed.
void BM_StepWithRegistersTraceProgramAndMemoryWindows(benchmark::State &state) {
    Session session;
    for (ControlId id : {CTL_PROGRAM, CTL_RAM, CTL_XRAM, CTL_SFR})
        session.form.Action(id)->trigger();
    QApplication::processEvents();
    for (auto _ : state) {
        session.Step();
    }
}

// A step with the registers panel, trace, program, memory and every register window open (goal:
// under 10 ms).
void BM_StepWithEveryWindow(benchmark::State &state) {
    Session session(true);
    int opened = session.Open(std::initializer_list<ControlId>{CTL_PROGRAM, CTL_RAM, CTL_XRAM, CTL_SFR});
    opened += session.Open(bench::RegisterOpeners);
    state.counters["windows"] = opened;
    for (auto _ : state) {
        session.Step();
    }
}

void BM_RegistersRunUpdate(benchmark::State &state) {
    Session session;
    for (auto _ : state)
        session.form.Regs()->RunUpdate();
}

void BM_WindowRepaint(benchmark::State &state) {
    Session session;
    for (auto _ : state)
        session.form.repaint();
}

} // namespace

BENCHMARK(BM_StepWithRegistersAndTrace)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_StepWithFullTrace)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_StepWithRegistersTraceAndProgramWindow)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_StepWithRegistersTraceProgramAndMemoryWindows)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_StepWithEveryWindow)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_RegistersRunUpdate)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_WindowRepaint)->Unit(benchmark::kMillisecond)->Iterations(100);

int main(int argc, char **argv) {
    return bench::RunOffscreen(argc, argv);
}

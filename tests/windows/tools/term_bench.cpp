// The UART0 terminal under load, offscreen: a program sending at full simulator speed, and a
// pseudo-terminal feeding 1 MB/s, each for 10 s. Reports the longest stall of the main thread (the
// longest gap between ticks of a 1 ms timer, and the main thread's own CPU time within one gap)
// and how much the terminal showed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <time.h>

#include "app/model/BuiltinCore.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/simstep.h"
#include "app/model/vars.h"
#include "app/windows/TermHub.h"
#include "app/windows/ui/Uart0Term.h"
#include "platform/messages.h"
#include "platform/qt/qt_seams.h"
#include "tests/windows/pty_pair.h"

namespace {

constexpr int kSeconds = 10;

// The main thread's own CPU time, in ms.
double ThreadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Stalls {
    double LongestMs = 0; // the longest gap between two ticks of a 1 ms timer
    double BusiestMs = 0; // the most CPU time the main thread spent within one gap: the stall's own
                          // share, without the time a loaded machine kept the thread waiting
};

// Runs the event loop for kSeconds.
Stalls MeasureStalls() {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    double lastCpu = ThreadCpuMs();
    Stalls stalls;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const double cpu = ThreadCpuMs();
        stalls.LongestMs = std::max(stalls.LongestMs, double(now - last));
        stalls.BusiestMs = std::max(stalls.BusiestMs, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
        if (now >= kSeconds * 1000) QApplication::quit();
    });
    tick.start(1);
    QApplication::exec();
    return stalls;
}

void ReportStalls(benchmark::State &state, const Stalls &stalls) {
    state.counters["max_stall_ms"] = stalls.LongestMs;
    state.counters["max_busy_ms"] = stalls.BusiestMs;
}

// Mode 0 needs no timer: MOV SCON,#0; loop: MOV SBUF,A; INC A; JNB TI,$; CLR TI; SJMP loop.
const uint8_t Sender[] = {0x75, 0x98, 0x00, 0xF5, 0x99, 0x04, 0x30, 0x99, 0xFD, 0xC2, 0x99, 0x80, 0xF6};

void BM_TerminalWhileTheSimulationSends(benchmark::State &state) {
    for (auto _ : state) {
        ResetGlobalState();
        ProjectSettings.Architecture = ARCH_ARVEL;
        CodeMemory.vec().assign(std::begin(Sender), std::end(Sender));
        ApplyBuiltinCore();
        CpuState.Peripherals[PI_UART0].Name = PeripheralKeys[PI_UART0];
        CpuState.Peripherals[PI_UART0].Enabled = 1;
        UpdateSimConfig();
        SimReset();
        TUart0MemoForm term;
        term.setAttribute(Qt::WA_DeleteOnClose, false); // quitting closes it; it lives on the stack
        term.resize(396, 190);
        term.show();
        std::atomic<bool> stop{false};
        std::thread simulation([&] {
            while (!stop.load(std::memory_order_relaxed))
                for (int i = 0; i < 1000; ++i)
                    SimStep();
        });
        const Stalls stalls = MeasureStalls();
        stop = true;
        simulation.join();
        ReportStalls(state, stalls);
        state.counters["bytes_sent"] = double(Uart0TermBuffer.Size());
        state.counters["memo_lines"] = term.Memo->blockCount();
    }
}
BENCHMARK(BM_TerminalWhileTheSimulationSends)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TerminalWhileAPortFeedsOneMegabytePerSecond(benchmark::State &state) {
    for (auto _ : state) {
        ResetGlobalState();
        platform::MessageRecorder messages;
        testing_support::PtyPair pty;
        ::setenv("VEXO_COM1", pty.SlavePath().c_str(), 1);
        ProjectSettings.TargetType = 1;
        ProjectSettings.Uart0Terminal = {0, 12, 0, 3, 0, 2};
        TUart0MemoForm term;
        term.setAttribute(Qt::WA_DeleteOnClose, false); // quitting closes it; it lives on the stack
        term.resize(396, 190);
        term.show();
        term.ConnectItemClick();
        std::atomic<bool> stop{false};
        std::thread feeder([&] {
            std::string chunk(10000, '\0');
            uint32_t seed = 1;
            for (char &c : chunk)
                c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
            auto next = std::chrono::steady_clock::now();
            while (!stop.load(std::memory_order_relaxed) && pty.Send(chunk)) {
                next += std::chrono::milliseconds(10); // 1 MB/s
                std::this_thread::sleep_until(next);
            }
        });
        const Stalls stalls = MeasureStalls();
        stop = true;
        feeder.join();
        ReportStalls(state, stalls);
        state.counters["bytes_received"] = double(Uart0TermBuffer.Size());
        state.counters["memo_lines"] = term.Memo->blockCount();
        ::unsetenv("VEXO_COM1");
    }
}
BENCHMARK(BM_TerminalWhileAPortFeedsOneMegabytePerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

// One batch as the simulation sends it (33 ms at full speed: ~40 KB, ~300 lines of counting bytes)
// shown by a memo that already holds its 10 000 lines, and painted.
void BM_TerminalShowsOneBatch(benchmark::State &state) {
    ResetGlobalState();
    TUart0MemoForm term;
    term.setAttribute(Qt::WA_DeleteOnClose, false);
    term.resize(396, 190);
    term.show();
    std::string batch(40000, '\0');
    for (std::size_t i = 0; i < batch.size(); ++i)
        batch[i] = char(i);
    for (int i = 0; i < 40; ++i) { // 300 lines each: the memo is full
        Uart0Hub().Push(batch);
        term.ShowPending();
    }
    QApplication::processEvents();
    for (auto _ : state) {
        Uart0Hub().Push(batch);
        term.ShowPending();
        QApplication::processEvents();
    }
    state.counters["memo_lines"] = term.Memo->blockCount();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(batch.size()));
}
BENCHMARK(BM_TerminalShowsOneBatch)->Unit(benchmark::kMillisecond);

} // namespace

// The application lives on main's stack: a static one would be destroyed after Qt's own statics.
int main(int argc, char **argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// One Step Into with the registers panel and the trace window open, from the command to the last
// repaint (goal: under 10 ms), with the trace ring filling and full, with the program window open
// as well, then with the three memory windows too, then with every window; the register windows'
// refresh alone, and two parts of the main window.
// Offscreen platform; the software trace is on.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <cstdlib>
#include <memory>

#include "app/main/DebugCommands.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/RegsFrame.h"
#include "app/model/trace.h"
#include "app/model/ui/TraceWin.h"
#include "app/windows/RegisterWindow.h"
#include "platform/ini_file.h"
#include "platform/qt/qt_seams.h"
#include "tests/main/main_fixture.h"

namespace {

// The demo switched to the Esker core with every peripheral that has a register window: all
// thirteen windows can open.
void SwitchToEsker(const std::string &project) {
    platform::IniFile ini(project);
    ini.WriteString("GENERAL", "CPUNAME", "ESKER");
    for (const char *key : {"TIMER2CC", "UART1", "MDU"})
        ini.WriteBool("PERIPHERALS", key, true);
    if (!ini.UpdateFile()) std::abort();
}

// Every register window the project's core has.
constexpr ControlId RegisterOpeners[] = {CTL_INT,    CTL_PORT0,  CTL_PORT1, CTL_PORT2, CTL_PORT3, CTL_TIMER0,
                                         CTL_TIMER1, CTL_TIMER2, CTL_CCU,   CTL_UART0, CTL_UART1, CTL_MDU};

struct Session {
    explicit Session(bool esker = false) {
        if (esker) SwitchToEsker(scratch.project());
        form.resize(1280, 800);
        form.show();
        OpenProjectFile(scratch.project());
        while (CommandRunning())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        form.Action(CTL_TRACE)->trigger();
        form.Action(CTL_TRACE_ENABLE)->trigger();
        QApplication::processEvents();
    }
    ~Session() { CloseProject(); }
    // Opens each window of `openers` the project has; returns how many opened.
    template <class Openers> int Open(const Openers &openers) {
        int opened = 0;
        for (ControlId id : openers) {
            if (!form.Action(id)->isEnabled()) continue;
            form.Action(id)->trigger();
            ++opened;
        }
        QApplication::processEvents();
        return opened;
    }
    // One Step Into, with the repaints it asked for.
    void Step() {
        form.Action(CTL_STEP_INTO)->trigger();
        while (CommandRunning())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        QApplication::processEvents();
    }
    main_test::ScratchProject scratch;
    TMainForm form;
};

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

// The register windows' refresh after a command, with the repaint (goal: at most 3 ms).
void BM_RegisterWindowsRunUpdate(benchmark::State &state) {
    Session session(true);
    state.counters["windows"] = session.Open(RegisterOpeners);
    for (auto _ : state) {
        RunUpdateRegisterWindows();
        QApplication::processEvents();
    }
}

// A step with the registers panel, trace, program, memory and every register window open (goal:
// under 10 ms).
void BM_StepWithEveryWindow(benchmark::State &state) {
    Session session(true);
    int opened = session.Open(std::initializer_list<ControlId>{CTL_PROGRAM, CTL_RAM, CTL_XRAM, CTL_SFR});
    opened += session.Open(RegisterOpeners);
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
BENCHMARK(BM_RegisterWindowsRunUpdate)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_StepWithEveryWindow)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_RegistersRunUpdate)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_WindowRepaint)->Unit(benchmark::kMillisecond)->Iterations(100);

// The application lives on main's stack, so that it ends before Qt's own static objects.
int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

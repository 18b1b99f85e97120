// One Step Into with the registers panel and the trace window open, from the command to the last
// repaint (goal: under 10 ms). Offscreen platform; the software trace is on.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QThread>
#include <cstdlib>

#include "app/main/DebugCommands.h"
#include "app/main/ui/MainForm.h"
#include "platform/qt/qt_seams.h"
#include "tests/main/main_fixture.h"

static void BM_StepWithRegistersAndTrace(benchmark::State &state) {
    static int argc = 1;
    static char name[] = "mainwin_bench";
    static char *argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    const main_test::ScratchProject scratch;
    {
        TMainForm form;
        form.resize(1280, 800);
        form.show();
        OpenProjectFile(scratch.project());
        form.Action(CTL_TRACE)->trigger();
        form.Action(CTL_TRACE_ENABLE)->trigger();
        QApplication::processEvents();
        for (auto _ : state) {
            form.Action(CTL_STEP_INTO)->trigger();
            while (CommandRunning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
            form.repaint(); // the whole window, registers panel and trace grid included
        }
        CloseProject();
    }
}
BENCHMARK(BM_StepWithRegistersAndTrace)->Unit(benchmark::kMillisecond)->Iterations(200);

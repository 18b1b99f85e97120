#pragma once
// What the main window's benchmarks share: a main window over a scratch copy of the demo with the
// trace window open and the software trace on, the register windows' openers, and a main that runs
// the benchmarks under the offscreen platform.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <cstdlib>
#include <string>

#include "app/main/DebugCommands.h"
#include "app/main/ui/MainForm.h"
#include "platform/ini_file.h"
#include "platform/qt/qt_seams.h"
#include "tests/main/main_fixture.h"

namespace bench {

// The demo switched to the Esker core with every peripheral that has a register window, so that
// every opener works (the timer 2 item opens the compare/capture timer, the one the core runs).
inline void SwitchToEsker(const std::string &project) {
    platform::IniFile ini(project);
    ini.WriteString("GENERAL", "CPUNAME", "ESKER");
    for (const char *key : {"TIMER2CC", "UART1", "MDU"})
        ini.WriteTrueFalse("PERIPHERALS", key, true);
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

// The application lives on main's stack, so that it ends before Qt's own static objects.
inline int RunOffscreen(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench

#include "app/main/Controls.h"

namespace {

bool Slot(const ControlInputs &in, PeripheralIndex index) {
    return in.Peripherals[index].Enabled == 1;
}

} // namespace

ControlId OpenerControl(WindowKind kind) {
    switch (kind) {
    case WK_SFR:
        return CTL_SFR;
    case WK_RAM:
        return CTL_RAM;
    case WK_XRAM:
        return CTL_XRAM;
    case WK_PROGRAM:
        return CTL_PROGRAM;
    case WK_PORT0:
        return CTL_PORT0;
    case WK_PORT1:
        return CTL_PORT1;
    case WK_PORT2:
        return CTL_PORT2;
    case WK_PORT3:
        return CTL_PORT3;
    case WK_TIMER0:
        return CTL_TIMER0;
    case WK_TIMER1:
        return CTL_TIMER1;
    case WK_TIMER2:
        return CTL_TIMER2;
    case WK_CCU:
        return CTL_CCU;
    case WK_UART0:
        return CTL_UART0;
    case WK_UART0_TERM:
        return CTL_UART0_TERM;
    case WK_UART1:
        return CTL_UART1;
    case WK_UART1_TERM:
        return CTL_UART1_TERM;
    case WK_MDU:
        return CTL_MDU;
    case WK_INT:
        return CTL_INT;
    case WK_TRACE:
        return CTL_TRACE;
    case WK_SOURCE:
        return CTL_SOURCE;
    case WK_SYMBOL:
        return CTL_SYMBOL;
    case WK_WATCH:
        return CTL_WATCH;
    case WK_BREAK:
        return CTL_HARDWARE_BKT;
    case WK_SETTINGS:
        return CTL_SETTINGS;
    default:
        return CTL_COUNT;
    }
}

ControlStates ComputeControls(const ControlInputs &in) {
    ControlStates c{};
    const bool idle = !in.Running;
    // A hardware project is usable only while its session lives.
    const bool ready = in.ProjectOpen && (!in.Hardware || in.SessionAlive);
    const bool stopped = ready && idle;

    c[CTL_NEW_PROJECT] = idle && in.WizardBuilt;
    c[CTL_OPEN_PROJECT] = idle;
    c[CTL_REOPEN_PROJECT] = idle && in.HasRecentProjects;
    c[CTL_CLOSE_PROJECT] = in.ProjectOpen && idle;
    c[CTL_SKIP] = c[CTL_RUN] = c[CTL_STEP_OUT] = c[CTL_STEP_INTO] = c[CTL_STEP_OVER] = stopped;
    c[CTL_RESET] = c[CTL_TRACE_ENABLE] = stopped;
    c[CTL_STOP] = ready && in.Running;

    // Windows: available once the project is ready, while not open, when the program has them.
    auto window = [&](WindowKind kind, bool condition) {
        c[OpenerControl(kind)] = ready && condition && in.WindowBuilt[kind] && !in.WindowOpen[kind];
    };
    window(WK_PROGRAM, true);
    window(WK_RAM, true);
    window(WK_XRAM, true);
    window(WK_SFR, true);
    window(WK_TRACE, true);
    // A hardware session offers the symbols by the program's file type, a simulator project by the
    // debug information loaded.
    const bool symbols = in.Hardware ? in.OmfProgram : in.HasModules;
    window(WK_SYMBOL, symbols);
    window(WK_WATCH, symbols);
    // The source window opens again on another file while it is open. Without a module loaded it
    // stays off, also in a hardware session: there is no file to show.
    c[CTL_SOURCE] = ready && in.HasModules && in.WindowBuilt[WK_SOURCE];
    window(WK_INT, true);
    window(WK_PORT0, Slot(in, PI_PORT0));
    window(WK_PORT1, Slot(in, PI_PORT1));
    window(WK_PORT2, Slot(in, PI_PORT2));
    window(WK_PORT3, Slot(in, PI_PORT3));
    window(WK_TIMER0, Slot(in, PI_TIMER0));
    window(WK_TIMER1, Slot(in, PI_TIMER1));
    window(WK_TIMER2, Slot(in, PI_TIMER2) || Slot(in, PI_TIMER2CC));
    window(WK_CCU, Slot(in, PI_TIMER2CC));
    window(WK_UART0, Slot(in, PI_UART0));
    window(WK_UART0_TERM, Slot(in, PI_UART0));
    window(WK_UART1, Slot(in, PI_UART1));
    window(WK_UART1_TERM, Slot(in, PI_UART1));
    window(WK_MDU, Slot(in, PI_MDU));
    // Hardware projects only; each click makes a new dialog, so an open one disables nothing.
    c[CTL_HARDWARE_BKT] = ready && in.Hardware && in.WindowBuilt[WK_BREAK];
    c[CTL_SETTINGS] = stopped && in.WindowBuilt[WK_SETTINGS] && !in.WindowOpen[WK_SETTINGS];
    return c;
}

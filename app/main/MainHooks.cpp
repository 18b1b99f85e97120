/*
 * Holds the single MainHooks instance and maps each window kind to its global open flag.
 */
#include "app/main/MainHooks.h"

#include "app/model/constants.h"
#include "app/model/vars.h"

MainHooksType MainHooks;

namespace {
// A static object whose action applies RestoreStart to MainHooks when the program-kind globals are
// reset.
const GlobalResetEntry Reset{[] { RestoreStart(MainHooks); }, GlobalResetKind::Program};
} // namespace

std::atomic<bool> &WindowOpenFlag(WindowKind kind) {
    switch (kind) {
    case WK_SFR:
        return SfrWinOpen;
    case WK_RAM:
        return RamWinOpen;
    case WK_XRAM:
        return XramWinOpen;
    case WK_PROGRAM:
        return PrgWinOpen;
    case WK_PORT0:
        return Port0WinOpen;
    case WK_PORT1:
        return Port1WinOpen;
    case WK_PORT2:
        return Port2WinOpen;
    case WK_PORT3:
        return Port3WinOpen;
    case WK_TIMER0:
        return Timer0WinOpen;
    case WK_TIMER1:
        return Timer1WinOpen;
    case WK_TIMER2:
        return Timer2WinOpen;
    case WK_CCU:
        return CCUnitWinOpen;
    case WK_UART0:
        return Uart0WinOpen;
    case WK_UART0_TERM:
        return Uart0TermOpen;
    case WK_UART1:
        return Uart1WinOpen;
    case WK_UART1_TERM:
        return Uart1TermOpen;
    case WK_MDU:
        return MDUWinOpen;
    case WK_INT:
        return IntWinOpen;
    case WK_TRACE:
        return TraceWinOpen;
    case WK_SOURCE:
        return SourceWinOpen;
    case WK_SYMBOL:
        return SymbolWinOpen;
    case WK_WATCH:
        return WatchWinOpen;
    case WK_BREAK:
        return BreakWinOpen;
    // Any kind without a case gets SettingsWinOpen, so every call returns a reference to some
    // global flag.
    default:
        return SettingsWinOpen;
    }
}

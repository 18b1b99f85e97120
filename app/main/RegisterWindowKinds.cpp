/*
 * Maps each main-window kind of a register window (ports, timers, capture/compare unit, UARTs,
 * MDU, interrupts) to its register window id, one case per kind.
 */
#include "app/main/RegisterWindowKinds.h"

RegWinId RegisterWindowOf(WindowKind kind) {
    switch (kind) {
    case WK_PORT0:
        return RW_PORT0;
    case WK_PORT1:
        return RW_PORT1;
    case WK_PORT2:
        return RW_PORT2;
    case WK_PORT3:
        return RW_PORT3;
    case WK_TIMER0:
        return RW_TIMER0;
    case WK_TIMER1:
        return RW_TIMER1;
    case WK_TIMER2:
        return RW_TIMER2;
    case WK_CCU:
        return RW_CCUNIT;
    case WK_UART0:
        return RW_UART0;
    case WK_UART1:
        return RW_UART1;
    case WK_MDU:
        return RW_MDU;
    case WK_INT:
        return RW_INT;
    // Every other kind falls back to the SFR window's id.
    default:
        return RW_SFR;
    }
}

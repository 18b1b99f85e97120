/*
 * Maps a register window id to a newly allocated, unparented form, or to nullptr for an id with no
 * case.
 */
#include "app/windows/ui/RegisterForms.h"

#include "app/windows/ui/IntForm.h"
#include "app/windows/ui/MduForm.h"
#include "app/windows/ui/PortForms.h"
#include "app/windows/ui/Timer2Forms.h"
#include "app/windows/ui/TimerForms.h"
#include "app/windows/ui/UartForms.h"

QWidget *CreateRegisterForm(RegWinId id) {
    switch (id) {
    case RW_PORT0:
        return new TPort0Form;
    case RW_PORT1:
        return new TPort1Form;
    case RW_PORT2:
        return new TPort2Form;
    case RW_PORT3:
        return new TPort3Form;
    case RW_TIMER0:
        return new TTimer0Form;
    case RW_TIMER1:
        return new TTimer1Form;
    case RW_TIMER2:
        // Timer 2 has two layouts; Timer2ccWindowInUse picks the compare/capture one.
        if (Timer2ccWindowInUse()) return new TTimer2CCForm;
        return new TTimer2Form;
    case RW_CCUNIT:
        return new TCCunitForm;
    case RW_UART0:
        return new TUart0Form;
    case RW_UART1:
        return new TUart1Form;
    case RW_MDU:
        return new TMDUForm;
    case RW_INT:
        return new TIntForm;
    default:
        return nullptr;
    }
}

// A range test over the enum: true for every id whose value lies from RW_PORT0 to RW_INT.
bool RegisterFormBuilt(RegWinId id) {
    return id >= RW_PORT0 && id <= RW_INT;
}

/*
 * Maps a dialog class to a newly built presenter by calling the matching per-peripheral factory,
 * and hands ownership to the caller. Any value without a case, including the Count sentinel,
 * yields a null pointer, so callers must check the result before use.
 */
#include "agsi/dialog/presenters.h"

namespace agsi {

std::unique_ptr<DialogPresenter> MakePresenter(DialogClass dialog) {
    switch (dialog) {
    case DialogClass::DClock:
        return MakeDClockPresenter();
    case DialogClass::Ports:
        return MakePortsPresenter();
    case DialogClass::Timer0:
        return MakeTimer0Presenter();
    case DialogClass::Timer1:
        return MakeTimer1Presenter();
    case DialogClass::Timer2:
        return MakeTimer2Presenter();
    case DialogClass::Timer2CC:
        return MakeTimer2CCPresenter();
    case DialogClass::Watchdog:
        return MakeWatchdogPresenter();
    case DialogClass::Uart0:
        return MakeUart0Presenter();
    case DialogClass::Uart1:
        return MakeUart1Presenter();
    case DialogClass::Spi:
        return MakeSpiPresenter();
    case DialogClass::Mdu:
        return MakeMduPresenter();
    case DialogClass::ExtInt:
        return MakeExtIntPresenter();
    case DialogClass::Pmu:
        return MakePmuPresenter();
    case DialogClass::I2cm:
        return MakeI2cmPresenter();
    case DialogClass::I2cs:
        return MakeI2csPresenter();
    // Count only marks the number of classes and has no presenter, so it falls through to the null
    // return.
    case DialogClass::Count:
        break;
    }
    return nullptr;
}

} // namespace agsi

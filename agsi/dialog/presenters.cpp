#include "agsi/dialog/presenters.h"

namespace agsi {

std::unique_ptr<DialogPresenter> MakePresenter(DialogClass dialog) {
    switch (dialog) {
    case DialogClass::DClock:
        return MakeDClockPresenter();
    case DialogClass::Timer0:
        return MakeTimer0Presenter();
    case DialogClass::Timer1:
        return MakeTimer1Presenter();
    case DialogClass::Timer2:
        return MakeTimer2Presenter();
    case DialogClass::Uart0:
        return MakeUart0Presenter();
    case DialogClass::Uart1:
        return MakeUart1Presenter();
    case DialogClass::Spi:
        return MakeSpiPresenter();
    case DialogClass::I2cm:
        return MakeI2cmPresenter();
    case DialogClass::I2cs:
        return MakeI2csPresenter();
    default:
        break;
    }
    return nullptr;
}

} // namespace agsi

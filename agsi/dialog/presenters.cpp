#include "agsi/dialog/presenters.h"

namespace agsi {

std::unique_ptr<DialogPresenter> MakePresenter(DialogClass dialog) {
    switch (dialog) {
    case DialogClass::Timer0:
        return MakeTimer0Presenter();
    case DialogClass::Timer1:
        return MakeTimer1Presenter();
    default:
        break;
    }
    return nullptr;
}

} // namespace agsi

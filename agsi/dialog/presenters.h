// One presenter per dialog class.
#pragma once

#include "agsi/dialog/presenter.h"
#include "agsi/dialogs.h"

#include <memory>

namespace agsi {

// A new presenter for the class (each opening gets its own).
std::unique_ptr<DialogPresenter> MakePresenter(DialogClass dialog);

// These are the factories that MakePresenter dispatches to. Each returns a new presenter that the
// caller owns. MakeSpiPresenter, for example, is defined in spi.cpp.
std::unique_ptr<DialogPresenter> MakeDClockPresenter();
std::unique_ptr<DialogPresenter> MakePortsPresenter();
std::unique_ptr<DialogPresenter> MakeTimer0Presenter();
std::unique_ptr<DialogPresenter> MakeTimer1Presenter();
std::unique_ptr<DialogPresenter> MakeTimer2Presenter();
std::unique_ptr<DialogPresenter> MakeTimer2CCPresenter();
std::unique_ptr<DialogPresenter> MakeWatchdogPresenter();
// Both UART factories build presenters from one shared base. The two differ only in the registers
// and flags they pass to its rate calculation.
std::unique_ptr<DialogPresenter> MakeUart0Presenter();
std::unique_ptr<DialogPresenter> MakeUart1Presenter();
std::unique_ptr<DialogPresenter> MakeSpiPresenter();
std::unique_ptr<DialogPresenter> MakeMduPresenter();
std::unique_ptr<DialogPresenter> MakeExtIntPresenter();
std::unique_ptr<DialogPresenter> MakePmuPresenter();
std::unique_ptr<DialogPresenter> MakeI2cmPresenter();
std::unique_ptr<DialogPresenter> MakeI2csPresenter();

} // namespace agsi

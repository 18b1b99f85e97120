#pragma once
// The main window tests' name for the one wait (tests/support/qt_wait_for.h).

#include "tests/support/qt_wait_for.h"

namespace main_test {

using testing_support::WaitFor;

} // namespace main_test

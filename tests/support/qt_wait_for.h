#pragma once
// The wait for a condition in the Qt tests: the event loop runs meanwhile, so the hand-overs of other
// threads to the main thread and the posted events arrive.

#include <QTest>

#include "tests/support/wait_for.h"

namespace testing_support {

template <class Done> bool WaitFor(Done done) {
    return WaitFor(done, [] { QTest::qWait(2); });
}

} // namespace testing_support

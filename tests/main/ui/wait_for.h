#pragma once
// Runs the event loop until a condition holds: the command thread's hand-overs arrive through it.

#include <QTest>
#include <gtest/gtest.h>

namespace main_test {

// Returns whether `done` holds; a minute without it is a hang, reported as such.
template <class Done> bool WaitFor(Done done) {
    for (int i = 0; i < 30000 && !done(); ++i)
        QTest::qWait(2);
    if (!done()) ADD_FAILURE() << "hung: the condition did not come about within a minute";
    return done();
}

} // namespace main_test

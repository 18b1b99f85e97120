#pragma once
// Runs the event loop until a condition holds: the command thread's hand-overs arrive through it.

#include <QTest>

namespace main_test {

// At most about ten seconds; returns whether `done` holds.
template <class Done> bool WaitFor(Done done) {
    for (int i = 0; i < 5000 && !done(); ++i)
        QTest::qWait(2);
    return done();
}

} // namespace main_test

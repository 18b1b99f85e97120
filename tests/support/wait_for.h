#pragma once
// The one wait for a condition in the tests. The verdict is the condition's: the time bound only ends a
// wait that would never end, and says that it hung.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace testing_support {

// Long enough for any condition on a loaded two-core machine in the sanitizer build; shorter than a
// test's own time limit, so a hang is reported by its wait.
inline constexpr std::chrono::minutes kWaitHangsAfter{2};

// Calls `pause` until `done` holds and returns whether it does; a wait past kWaitHangsAfter is a hang,
// reported as such.
template <class Done, class Pause> bool WaitFor(Done done, Pause pause) {
    const auto hung = std::chrono::steady_clock::now() + kWaitHangsAfter;
    while (!done()) {
        if (std::chrono::steady_clock::now() > hung) {
            ADD_FAILURE() << "HUNG: the condition did not come about within two minutes";
            return false;
        }
        pause();
    }
    return true;
}

// The pause of logic without an event loop: real time passes.
inline void Nap() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace testing_support

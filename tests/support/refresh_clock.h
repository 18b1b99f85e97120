#pragma once
// The refresh clock of the tests: every reading finds a second gone, so that a view or an entry with
// period 0 is due at every offer, whatever the wall clock does.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace testing_support {

inline std::chrono::steady_clock::time_point SecondPerReading() {
    static std::atomic<std::int64_t> seconds{0};
    return std::chrono::steady_clock::time_point(std::chrono::seconds(++seconds));
}

} // namespace testing_support

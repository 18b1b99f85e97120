/*
 * Supplies the real-time LinkClock: one function-local static instance, created on first use, that
 * reads the steady clock in milliseconds and sleeps by blocking the calling thread.
 */
#include "board/link_clock.h"

#include <chrono>
#include <thread>

namespace board {

namespace {

class SteadyClock : public LinkClock {
  public:
    int64_t nowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

} // namespace

LinkClock &SteadyLinkClock() {
    static SteadyClock clock;
    return clock;
}

} // namespace board

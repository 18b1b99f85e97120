#pragma once
// The time source of the board link's waits, injectable so that tests of time-outs run in virtual time.

#include <cstdint>

namespace board {

class LinkClock {
  public:
    virtual ~LinkClock() = default;
    virtual int64_t nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
};

// The process's steady clock with real sleeps.
LinkClock &SteadyLinkClock();

// Virtual time: a sleep moves the time on at once.
class ManualLinkClock : public LinkClock {
  public:
    int64_t nowMs() override { return now_; }
    void sleepMs(int ms) override { now_ += ms; }

  private:
    int64_t now_ = 0;
};

} // namespace board

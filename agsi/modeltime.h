// What every timed model shares: the clock periods elapsed since its last update, the arming of its host
// timer, and scope guards for its busy and enable flags.
#pragma once

#include "agsi/plugin.h"

#include <cstdint>

namespace agsi {

// Clock periods since the last reset: the clock model counts them, every timed model measures its time on
// them and the accelerator adds its operation times.
extern uint64_t CycleCount;

// A model's place on the clock model's `CycleCount`.
struct ModelClock {
    uint64_t last = 0;      // CycleCount at the end of the last update
    uint64_t remainder = 0; // periods not yet turned into a whole increment

    // Increments of `divisor` periods since the last update; the rest waits for the next one. 64 bits
    // throughout: a 32-bit difference wraps after about 6 minutes at 12 MHz and would lose that time.
    uint64_t Take(uint32_t divisor);
    void Reset() { last = remainder = 0; }
};

// A counter after a number of increments: it runs from `value` up to `top` - 1, and each further
// increment overflows to `reload`.
struct Counted {
    uint32_t value;
    uint64_t overflows;
};
Counted CountUp(uint32_t value, uint64_t increments, uint32_t top, uint32_t reload);

// Arms a host timer with a count of increments, used as host states as the host timer counts them
// (at least one state; counts past 32 bits wait for the longest interval the host takes).
void ArmIncrements(HostTimer timer, uint64_t increments);
// Arms a host timer for a number of clock periods, turned into host states by the host's clock factor
// (a factor of 0, negative or NaN counts as 1); at least one state.
void ArmPeriods(HostTimer timer, double periods);
void ArmIdle(HostTimer timer);

// Sets a flag for the lifetime of the guard (busy flags: an update entered again returns at once).
class ScopedSet {
  public:
    explicit ScopedSet(bool &flag) : flag_(flag) { flag_ = true; }
    ~ScopedSet() { flag_ = false; }
    ScopedSet(const ScopedSet &) = delete;
    ScopedSet &operator=(const ScopedSet &) = delete;

  private:
    bool &flag_;
};

// Clears a flag for the lifetime of the guard (enable flags: a model's own write is no program's write).
class ScopedClear {
  public:
    explicit ScopedClear(bool &flag) : flag_(flag) { flag_ = false; }
    ~ScopedClear() { flag_ = true; }
    ScopedClear(const ScopedClear &) = delete;
    ScopedClear &operator=(const ScopedClear &) = delete;

  private:
    bool &flag_;
};

} // namespace agsi

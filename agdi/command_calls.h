#pragma once
// The step or go in progress (AG_GoStep 2, 3 and 4 from its call to its end), the stops that come
// meanwhile, and the calls its thread makes to the host. A host may serve its callbacks on the thread that
// sends a stop (its window thread, reached synchronously from the go's thread): a stop never waits for a
// step or go that is inside a call to the host.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace agdi {

// A stop is kept until the step or go it stops has ended. A go that begins while a stop that found nothing
// running is still in progress takes that stop as its own: the host called both at once, and a go that ran
// on would leave the target running after the host was told it had stopped. A stop that has ended before a
// go begins does not cancel that go.
struct Commands {
    std::mutex mutex;
    std::condition_variable changed; // a step or go ended, or its thread went into a host call
    bool active = false;
    std::thread::id thread;
    uint64_t begun = 0;              // steps and goes begun so far
    unsigned idleStops = 0;          // stops in progress that found no step or go
    bool inHostCall = false;         // the step or go's thread is inside a call to the host
    bool hostCallFreesState = false; // and has let the state lock go for that call
    uint64_t endMade = 0;            // the step or go (by its number) whose end a stop has made
};

Commands &TheCommands();

// Taken by a stop from its request to the end of its CMD_STOP, by a go around its CMD_GO and by a step or
// go's beginning; taken before the board's link and the commands' lock, never while either is held (the
// link's holders may mark a call to the host under the commands' lock).
std::mutex &StartStopLock();

// An AG_GoStep other than the stop, from its call to its end; made before the state lock is taken, so that
// a stop in progress at the call, or one that comes while the call waits for the lock, is its own.
class GoStepCall {
  public:
    GoStepCall();
    ~GoStepCall();
    GoStepCall(const GoStepCall &) = delete;
    GoStepCall &operator=(const GoStepCall &) = delete;
};

// A call to the host, on any thread. On the thread of the step or go in progress it is marked for the stops
// while it lasts (`stateLockFree`: the thread has let the state lock go for it); a command text is not run
// there once a stop has been requested: allowed() is false.
class HostCall {
  public:
    HostCall(bool commandText, bool stateLockFree);
    ~HostCall();
    HostCall(const HostCall &) = delete;
    HostCall &operator=(const HostCall &) = delete;
    bool allowed() const { return allowed_; }
    // A stop has made the end of the go that made this call: back from it, the go runs no more, whatever
    // the host has called since.
    bool goEndedByAStop() const;

  private:
    bool marked_ = false, allowed_ = true;
    uint64_t command_ = 0;
};

} // namespace agdi

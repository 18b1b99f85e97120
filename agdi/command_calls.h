#pragma once
// The step or go in progress (AG_GoStep 2, 3 and 4 from its call to its end), the stops that come
// meanwhile, and the calls the driver makes to the host. A host may serve its callbacks on the thread that
// sends a stop (its window thread, reached synchronously from the driver's thread): a stop never waits for
// a step or go while it is inside a call to the host, and no thread keeps a lock of the driver through one.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "agdi/driver_state.h"

namespace agdi {

// One step or go at a time: another one while it is in progress is refused. A stop is kept until the
// step or go it stops has ended, or until the stop has made that end itself (then the go no longer counts
// as in progress, and the next one may run). A go that begins while a stop that found nothing running is
// still in progress takes that stop as its own: the host called both at once, and a go that ran on would
// leave the target running after the host was told it had stopped. A stop that has ended before a go
// begins does not cancel that go.
struct Commands {
    std::mutex mutex;
    std::condition_variable changed; // a step or go ended, or a thread went into a host call
    bool active = false;             // the step or go numbered `begun` has not returned yet
    std::thread::id thread;
    unsigned hostCalls = 0;  // calls to the host in progress on that thread when it began
    uint64_t begun = 0;      // steps and goes begun so far
    unsigned idleStops = 0;  // stops in progress that found no step or go
    bool inHostCall = false; // the step or go's thread is inside a call to the host of its own
    bool boardKept = false;  // which an operation that keeps the board makes (its code transfer's)
    uint64_t endMade = 0;    // the step or go (by its number) whose end a stop has made
};

Commands &TheCommands();
// With the commands' lock held: a step or go is in progress (begun, not returned, its end not made).
bool GoInProgress(const Commands &c);
// The same, taking the commands' lock.
bool GoStepInProgress();

// Taken by a stop from its request to the end of its CMD_STOP, by a go around its look for a stop and its
// CMD_GO, and by a step or go's beginning; taken before the board's link and the commands' lock, never
// while either is held.
std::mutex &StartStopLock();

// An AG_GoStep other than the stop, from its call to its end; made before the state lock is taken, so that
// a stop in progress at the call, or one that comes while the call waits for the lock, is its own. Of two
// made at once exactly one is accepted: a step or go in progress is looked for before the start-stop lock
// (refused at once, without waiting for a stop's exchange under that lock), and again under it.
class GoStepCall {
  public:
    GoStepCall();
    ~GoStepCall();
    GoStepCall(const GoStepCall &) = delete;
    GoStepCall &operator=(const GoStepCall &) = delete;
    // False: another step or go was in progress; this one does nothing.
    bool accepted() const { return number_ != 0; }
    // A later step or go has begun (this one's end was made by a stop): the connection's end after a
    // loss is that one's.
    bool superseded() const;

  private:
    uint64_t number_ = 0;
};

// Tests: run by a GoStepCall between its first look for a step or go in progress and the start-stop lock.
extern std::atomic<void (*)()> GoStepChecked;

// What a command text (callback 4) came to.
enum class HostCommand {
    Ran,
    NotRun,  // a stop had been requested: the step or go ends
    GoEnded, // a stop made the end of the go that ran it meanwhile: the go, back, does nothing more
};

// A call to the host, on any thread: the driver's state and the board's link, where this thread holds them,
// are let go for the call and taken again after it, and the caller looks at the state again then. On the
// thread of the step or go in progress its own calls (not those the host makes it make from inside one)
// are marked for the stops, with whether an operation keeps the board then. A command text is not run
// there once a stop has been requested: allowed() is false.
class HostCall {
  public:
    explicit HostCall(bool commandText);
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
    std::optional<DriverLock::Released> link_, state_;
};

} // namespace agdi

/*
 * Holds the driver's process-wide singletons: the state record, two reentrant ticket locks, each
 * thread's count of calls to the host, and the record of which frame keeps the board. DriverLock
 * hands out tickets under its mutex and wakes every waiter through one condition variable. A
 * waiter goes on only when the lock is free and its own ticket is being served, so threads get the
 * lock in the order they asked. BoardOperation records the thread and host-call depth of the first
 * of its overlapping operations, and BoardKept compares the caller's against them.
 */
#include "agdi/driver_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace agdi {

DriverState &State() {
    static DriverState state;
    return state;
}

void DriverLock::lock() {
    std::unique_lock guard(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    // The holder taking it again only counts, with no ticket, so a nested lock never queues behind
    // waiting threads.
    if (depth_ > 0 && owner_ == self) {
        ++depth_;
        return;
    }
    const uint64_t ticket = nextTicket_++;
    // Example: A takes ticket 0, passes at once and moves serving_ to 1; B takes ticket 1 and
    // waits until A's last unlock sets depth_ to 0.
    free_.wait(guard, [&] { return depth_ == 0 && serving_ == ticket; });
    ++serving_;
    owner_ = self;
    depth_ = 1;
}

bool DriverLock::try_lock() {
    std::lock_guard guard(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    if (depth_ > 0 && owner_ == self) {
        ++depth_;
        return true;
    }
    // Equal counters mean every ticket handed out has been served, so no thread is waiting.
    if (depth_ > 0 || serving_ != nextTicket_) return false;
    ++nextTicket_, ++serving_;
    owner_ = self;
    depth_ = 1;
    return true;
}

void DriverLock::unlock() {
    std::lock_guard guard(mutex_);
    // Only the outermost unlock frees the lock; every waiter is woken because each one checks for
    // its own ticket.
    if (--depth_ > 0) return;
    owner_ = {};
    free_.notify_all();
}

void DriverLock::yield() {
    // Frees the lock and takes a new ticket, so any thread already waiting is served first.
    const Released released(*this);
}

DriverLock::Released::Released(DriverLock &lock) : lock_(lock) {
    std::lock_guard guard(lock_.mutex_);
    // On a lock this thread does not hold, depth_ stays 0 and the destructor does nothing.
    if (lock_.depth_ == 0 || lock_.owner_ != std::this_thread::get_id()) return;
    depth_ = lock_.depth_;
    lock_.depth_ = 0;
    lock_.owner_ = {};
    lock_.free_.notify_all();
}

DriverLock::Released::~Released() {
    if (depth_ == 0) return;
    // Retakes the lock at depth 1 through the ticket queue, then restores the saved depth, e.g. 3.
    lock_.lock();
    std::lock_guard guard(lock_.mutex_);
    lock_.depth_ = depth_;
}

DriverLock &TheStateLock() {
    static DriverLock lock;
    return lock;
}

DriverLock &ExchangeLock() {
    static DriverLock lock;
    return lock;
}

namespace {

thread_local unsigned hostCalls = 0;

// The frame that keeps the board: its thread, and the calls to the host in progress there when it began.
struct BoardKeeper {
    std::mutex mutex;
    std::thread::id thread;
    unsigned depth = 0;
    unsigned operations = 0; // nested in that frame
};

BoardKeeper &Keeper() {
    static BoardKeeper keeper;
    return keeper;
}

} // namespace

unsigned HostCallDepth() {
    return hostCalls;
}

void HostCallEnters() {
    ++hostCalls;
}

void HostCallLeaves() {
    --hostCalls;
}

BoardOperation::BoardOperation() {
    BoardKeeper &k = Keeper();
    const std::lock_guard lock(k.mutex);
    // A nested operation only adds to the count.
    if (k.operations++ > 0) return;
    k.thread = std::this_thread::get_id();
    k.depth = hostCalls;
}

BoardOperation::~BoardOperation() {
    BoardKeeper &k = Keeper();
    const std::lock_guard lock(k.mutex);
    --k.operations;
}

bool BoardKept() {
    BoardKeeper &k = Keeper();
    const std::lock_guard lock(k.mutex);
    // Another thread, or this thread inside a call to the host made at a different depth, counts
    // as another frame.
    return k.operations > 0 && (k.thread != std::this_thread::get_id() || k.depth != hostCalls);
}

bool BoardInOperation() {
    BoardKeeper &k = Keeper();
    const std::lock_guard lock(k.mutex);
    return k.operations > 0;
}

int ScaledMs(int ms) {
    const char *text = std::getenv("VEXO_AGDI_TIME_SCALE");
    if (!text || !*text) return ms;
    char *end = nullptr;
    double scale = std::strtod(text, &end);
    // Only a scale above 0 and up to 1 is used, so waits only shrink. Example: 10 ms at 0.01
    // rounds to 0 and is raised to 1.
    if (*end || !(scale > 0) || scale > 1) return ms;
    return std::max(1, static_cast<int>(std::lround(ms * scale)));
}

} // namespace agdi

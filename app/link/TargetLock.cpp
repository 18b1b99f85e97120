/*
 * Implements the re-entrant target-link lock over one mutex-guarded state. A caller either deepens
 * its own ownership or queues until MayTake admits it: the main thread waits by a flag, the other
 * threads in a FIFO. While it waits, the main thread serves main-thread requests and rechecks
 * every 2 ms; workers sleep on the condition variable, which TargetUnlock notifies when the depth
 * falls to zero.
 */
#include "app/link/TargetLock.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/model/vars.h"
#include "platform/main_thread.h"

namespace {

struct LockState {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id owner;
    int depth = 0;
    bool mainWaiting = false;
    std::deque<std::thread::id> waiting; // other threads, in order of arrival
} State;

// The lock must be free (depth 0). A worker also needs no main thread waiting and must be at the
// head of the queue, so the main thread always goes ahead of queued workers.
bool MayTake(std::thread::id self, bool main) {
    if (State.depth != 0) return false;
    if (main) return true;
    return !State.mainWaiting && !State.waiting.empty() && State.waiting.front() == self;
}

const GlobalResetEntry Reset{[] { TargetLockFreed = nullptr; }};

} // namespace

std::atomic<void (*)()> TargetLockFreed{nullptr};

void TargetLock() {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(State.mutex);
    if (State.depth > 0 && State.owner == self) {
        ++State.depth;
        return;
    }
    const bool main = platform::IsMainThread();
    if (main)
        State.mainWaiting = true;
    else
        State.waiting.push_back(self);
    while (!MayTake(self, main)) {
        if (main) {
            // A worker that owns the lock may need the main thread (a message): serve it while waiting.
            lock.unlock();
            platform::ServeMainThreadRequests();
            lock.lock();
            // Rechecks right after serving, so a lock freed during the served request is taken
            // without the timed wait.
            if (MayTake(self, main)) break;
            State.changed.wait_for(lock, std::chrono::milliseconds(2));
        } else {
            State.changed.wait(lock);
        }
    }
    if (main)
        State.mainWaiting = false;
    else
        State.waiting.pop_front();
    State.owner = self;
    State.depth = 1;
}

void TargetUnlock() {
    {
        std::lock_guard lock(State.mutex);
        // Returns without effect when the caller owns nothing; only the call that brings the depth
        // to zero frees the lock and wakes the waiters.
        if (State.depth == 0 || State.owner != std::this_thread::get_id() || --State.depth != 0) return;
        State.owner = {};
        State.changed.notify_all();
    }
    // The hook runs after the mutex is released, so it may take the lock itself.
    if (void (*const freed)() = TargetLockFreed.load()) freed();
}

bool TargetTryLock() {
    std::lock_guard lock(State.mutex);
    // Refuses even a free lock while anyone is queued, so a poller never jumps ahead of a waiting
    // thread.
    if (State.depth != 0 || State.mainWaiting || !State.waiting.empty()) return false;
    State.owner = std::this_thread::get_id();
    State.depth = 1;
    return true;
}

bool TargetLockHeld() {
    std::lock_guard lock(State.mutex);
    return State.depth > 0 && State.owner == std::this_thread::get_id();
}

int TargetLockWaiters() {
    std::lock_guard lock(State.mutex);
    return int(State.waiting.size()) + (State.mainWaiting ? 1 : 0);
}

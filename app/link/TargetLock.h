#pragma once
// The target-link lock: one thread talks to the board at a time. Re-entrant (the session start opens
// windows that read the target); when it comes free the main thread goes first, the others in the order
// they began to wait. The main thread serves hand-overs while it waits, so a worker holding the lock can
// still show a message through it.

#include <atomic>

// Waits until the calling thread owns the lock (once more, when it owns it already).
void TargetLock();
// Gives up one level of the calling thread's ownership; nothing when it owns none.
void TargetUnlock();
// The pollers' form: takes the lock only when nobody holds it, the caller included (a periodic reader on
// the main thread never nests into an operation that thread has under way). False: skip the round.
bool TargetTryLock();
// Whether the calling thread owns the lock.
bool TargetLockHeld();
// How many threads wait for the lock, the main thread included.
int TargetLockWaiters();
// When set, called by the thread that has just let the lock come free, outside the lock's own state: tests
// give another thread its turn at that point to fix an interleaving with what the first thread does next.
extern std::atomic<void (*)()> TargetLockFreed;

class TargetLockGuard {
  public:
    TargetLockGuard() { TargetLock(); }
    ~TargetLockGuard() { TargetUnlock(); }
    TargetLockGuard(const TargetLockGuard &) = delete;
    TargetLockGuard &operator=(const TargetLockGuard &) = delete;
};

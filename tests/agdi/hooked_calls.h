#pragma once
// Holds the threads that reach one of the driver's hooks for tests until the test lets them on; those that
// come after the release pass at once.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace agditest {

class HookedCalls {
  public:
    explicit HookedCalls(std::atomic<void (*)()> &hook) : hook_(hook) {
        Hold &h = TheHold();
        const std::lock_guard lock(h.mutex);
        h.reached = 0;
        h.released = false;
        hook_ = &HoldTheCall;
    }
    ~HookedCalls() { release(); }
    HookedCalls(const HookedCalls &) = delete;
    HookedCalls &operator=(const HookedCalls &) = delete;
    // Waits until `count` threads have reached the hook.
    void awaitReached(unsigned count = 1) {
        Hold &h = TheHold();
        std::unique_lock lock(h.mutex);
        h.changed.wait(lock, [&] { return h.reached >= count; });
    }
    void release() {
        Hold &h = TheHold();
        const std::lock_guard lock(h.mutex);
        h.released = true;
        h.changed.notify_all();
        hook_ = nullptr;
    }

  private:
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        unsigned reached = 0;
        bool released = false;
    };
    static Hold &TheHold() {
        static Hold hold;
        return hold;
    }
    static void HoldTheCall() {
        Hold &h = TheHold();
        std::unique_lock lock(h.mutex);
        ++h.reached;
        h.changed.notify_all();
        h.changed.wait(lock, [&] { return h.released; });
    }

    std::atomic<void (*)()> &hook_;
};

} // namespace agditest

#pragma once
// The driver's module state: what the host handed over and the flags of the connection. One instance
// per loaded library; the exports run on the host's threads, the status poll on its own.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

#include "agdi/agdi.h"
#include "agdi/options.h"

namespace agdi {

struct DriverState {
    // Host handles (AG_Init 0x03xx).
    AgHostWindow *hostWindow = nullptr;
    uint32_t hostMessage = 0;
    AgHostCallback hostCallback = nullptr;
    AgBreakpointNode **breakpointListHead = nullptr;
    uint32_t *hostPcVariable = nullptr;
    void **extensionDialogHandle = nullptr;
    void *hostInstance = nullptr;
    AgTargetDescriptor *targetDescriptor = nullptr;

    DriverOptions options;
    // -L, -U and -T as taken at connect.
    bool readBackActive = false, uploadActive = false, jtagActive = false;
    bool extendedCore = false;
    uint8_t featureFlags = 0;

    // The board session is open (a successful 0x0100 that has not ended yet).
    std::atomic<bool> connected{false};
    std::atomic<bool> targetLost{false};
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> flashMode{false};
    std::atomic<bool> pollAllowed{false};
    // The driver's register block holds the target's values; memory writes below 0x20 and every step or
    // run clear it.
    std::atomic<bool> registersValid{false};
};

DriverState &State();

// The one owner of the run state, the register block and the memory caches: every export works under
// it, a step or go from its start to its end but for its waits on the running target, where the host's
// calls get in. Taken again by the thread that holds it (the host may call back into the driver), and
// handed over in the order the threads asked for it, so that a step loop never starves a waiting call.
//
// Its holder may call the host while it keeps it (a download's progress, a reset's command text); the
// host may serve that call on a thread that then asks for the lock (its window thread, in a stop). Such a
// call is marked here, and a stop takes the lock only unless it is held in one; an export, only unless a
// step or go holds it in one (ExportState).
class StateLock {
  public:
    void lock();
    void unlock();
    // A step or go between two of its parts: a thread waiting for the lock has it first.
    void yield();
    // As lock(), but false, without the lock, once its holder is in a call to the host that keeps it.
    bool lockUnlessHeldInHostCall();
    // As lock(), but false, without the lock, once a step or go holds it in a call to the host; on that
    // step or go's own thread too (the host calls back in the middle of its work).
    bool lockUnlessHeldByAGoInHostCall();
    bool heldByThisThread();
    bool heldInHostCall();
    // By the holding thread, around a call to the host that keeps the lock; `byAGo`: the thread is that of
    // the step or go in progress.
    void hostCallBegins(bool byAGo);
    void hostCallEnds(bool byAGo);
    // Lets the lock go for the life of the guard, unless the holding thread holds it more than once.
    class Released {
      public:
        explicit Released(StateLock &lock);
        ~Released();
        Released(const Released &) = delete;
        Released &operator=(const Released &) = delete;

      private:
        StateLock &lock_;
        bool released_;
    };

  private:
    // The lock changes hands: the next ticket is served, past those given up.
    void serveNext();
    // Waits for the lock, unless `refused` holds (looked at again whenever its holder calls the host).
    template <class Refused> bool lockUnless(std::unique_lock<std::mutex> &guard, Refused refused);

    std::mutex mutex_;
    std::condition_variable free_;
    std::thread::id owner_;
    unsigned depth_ = 0;
    unsigned ownerHostCalls_ = 0;
    unsigned goHostCalls_ = 0; // of those, by the thread of the step or go in progress
    uint64_t nextTicket_ = 0, serving_ = 0;
    std::set<uint64_t> givenUp_; // tickets of threads that stopped waiting
};

StateLock &TheStateLock();
using StateGuard = std::lock_guard<StateLock>;

// How every export (and the pane's and menu's functions) takes the driver's state. A step or go that
// keeps it through a call to the host (its code transfer's progress, an output text) may have that call
// served on the export's own thread, or held by the host for as long as it likes; and the target runs
// until the step or go has ended. So the export does not wait: held() is false, and it answers as it does
// while the target runs, or as after a loss where it would change something (nothing is done). Another
// holder in a call to the host (a reset's command text) is waited for: its end is the state to answer from.
class ExportState {
  public:
    ExportState() : held_(TheStateLock().lockUnlessHeldByAGoInHostCall()) {}
    ~ExportState() {
        if (held_) TheStateLock().unlock();
    }
    ExportState(const ExportState &) = delete;
    ExportState &operator=(const ExportState &) = delete;
    bool held() const { return held_; }

  private:
    const bool held_;
};

// The board is not to be used: never connected, closed, or lost.
inline bool LinkDown() {
    return !State().connected || State().targetLost;
}

// Waits of the board link and the polls, scaled by VEXO_AGDI_TIME_SCALE (tests only; default 1).
int ScaledMs(int ms);

} // namespace agdi

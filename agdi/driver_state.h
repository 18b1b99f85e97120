#pragma once
// The driver's module state: what the host handed over and the flags of the connection. One instance
// per loaded library; the exports run on the host's threads, the status poll on its own.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "agdi/agdi.h"
#include "agdi/options.h"

namespace agdi {

struct DriverState {
    // Host handles (AG_Init 0x03xx); the window and its message number are the host link's
    // (agdi/host_link.h).
    std::atomic<AgHostCallback> hostCallback{nullptr};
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
    // The host ended the live session (AG_Init 0x040C): what the end cut short is no fault of the target's.
    std::atomic<bool> endedByHost{false};
    std::atomic<bool> running{false};
    // The board runs the program: from a go's CMD_GO until its poll sees the target halted.
    std::atomic<bool> targetRuns{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> flashMode{false};
    std::atomic<bool> pollAllowed{false};
    // The driver's register block holds the target's values; memory writes below 0x20 and every step or
    // run clear it.
    std::atomic<bool> registersValid{false};
};

DriverState &State();

// A fair lock that its holder may take again: the driver's state (TheStateLock) and the board's link
// (ExchangeLock) are each one. Threads asking for it are served in the order they asked, so that a step
// loop never starves a waiting call.
class DriverLock {
  public:
    void lock();
    void unlock();
    // Free and no thread waiting for it: taken.
    bool try_lock();
    // A step or go between two of its parts: a thread waiting for the lock has it first.
    void yield();
    // Lets the lock go for the life of the guard where this thread holds it, however often, and takes it
    // again after, as often (a call to the host: the holder looks at the state again after it).
    class Released {
      public:
        explicit Released(DriverLock &lock);
        ~Released();
        Released(const Released &) = delete;
        Released &operator=(const Released &) = delete;

      private:
        DriverLock &lock_;
        unsigned depth_ = 0;
    };

  private:
    std::mutex mutex_;
    std::condition_variable free_;
    std::thread::id owner_;
    unsigned depth_ = 0;
    uint64_t nextTicket_ = 0, serving_ = 0;
};

// The one owner of the run state, the register block and the memory caches: every export works under
// it, a step or go from its start to its end but for its waits on the running target.
//
// No thread keeps it through a call to the host (a progress, a command text, an output text, a box, a
// post): the call lets it go and the caller looks at the state again after it, so that no export ever
// waits for the host. An operation in progress is a state the exports read, not this lock:
// - a step or go (agdi/command_calls.h): the exports answer as while the target runs;
// - an operation that keeps the board (BoardOperation: a code transfer, a flash download phase, a
//   connect until its board work is done): the exports answer without the board, with their failure
//   answer where they would need it;
// - a reset or a connect sends its command text ("U $") and registers its pane once its work on the board
//   is done: the host's calls inside them see the reset, or connected, target;
// - an end (AG_Init 0x040C) sets TargetLost at any moment: the operation in progress ends on it and
//   closes the connection at its end.
DriverLock &TheStateLock();
using StateGuard = std::lock_guard<DriverLock>;
// The board's link: every exchange with the board holds it (agdi/board_commands.h); taken after the state
// where a thread takes both.
DriverLock &ExchangeLock();

// Calls to the host in progress on this thread (HostCall, agdi/command_calls.h): the host's calls into the
// driver from inside one are a frame of their own.
unsigned HostCallDepth();
void HostCallEnters();
void HostCallLeaves();

// An operation that keeps the board from its start to its end, through its calls to the host (a code
// transfer's pipe carries it from its header to its last piece; a download's bus steps and wait states
// belong together; a connect sets the session up). Made under the state lock, which it holds but for its
// calls to the host: the exports find it only there, and answer without the board. An exchange asked for
// meanwhile by another thread, or by the host's calls from inside the operation's own calls to it, is
// refused at once: never waited for, never mixed into the operation's transfer.
class BoardOperation {
  public:
    BoardOperation();
    ~BoardOperation();
    BoardOperation(const BoardOperation &) = delete;
    BoardOperation &operator=(const BoardOperation &) = delete;
};
// An operation of another frame keeps the board.
bool BoardKept();
// An operation of any frame keeps the board.
bool BoardInOperation();

// The board is not to be used: never connected, closed, or lost.
inline bool LinkDown() {
    return !State().connected || State().targetLost;
}

// Waits of the board link and the polls, scaled by VEXO_AGDI_TIME_SCALE (tests only; default 1).
int ScaledMs(int ms);

} // namespace agdi

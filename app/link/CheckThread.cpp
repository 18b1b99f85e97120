/*
 * Runs one background thread that wakes every PeriodMs, tries the target lock and polls the USB
 * status. StartCheckThread sets CheckThreadEnabled and starts the thread. StopCheckThread clears
 * the flag under the mutex, wakes the thread through the condition variable and joins it. After
 * the join the thread is no longer joinable, so StartCheckThread can start it again.
 */
#include "app/link/CheckThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/link/TargetLock.h"
#include "app/link/UsbLink.h"
#include "app/link/UsbTargetOps.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"

namespace {

struct CheckState {
    std::thread Thread;
    std::mutex Mutex;
    std::condition_variable Wake;
    int PeriodMs = 5000;
} State;

std::atomic<unsigned> Rounds{0};

// A global reset stops the thread and restores the 5000 ms period.
const GlobalResetEntry Reset{[] { StopCheckThread(), State.PeriodMs = 5000; }, GlobalResetKind::EndsThreads};

void Execute() {
    CheckThreadRunning = true;
    std::unique_lock lock(State.Mutex);
    while (CheckThreadEnabled) {
        // The predicate wakes the wait early once StopCheckThread clears the flag, so stopping
        // never waits out a full period.
        State.Wake.wait_for(lock, std::chrono::milliseconds(State.PeriodMs),
                            [] { return !CheckThreadEnabled; });
        if (!CheckThreadEnabled) break;
        // The mutex is released while polling, so StopCheckThread can clear the flag meanwhile.
        lock.unlock();
        // A busy lock skips the round: waiting for it would hang StopCheckThread behind the holder.
        if (TargetTryLock()) {
            UsbPollStatus();
            TargetUnlock();
        }
        // The round is counted whether it polled or was skipped.
        ++Rounds;
        lock.lock();
    }
    CheckThreadRunning = false;
}

} // namespace

void StartCheckThread() {
    // A joinable thread blocks a second start.
    if (ProjectSettings.ProjectOpen != 1 || !UsbIpConnected || State.Thread.joinable()) return;
    CheckThreadEnabled = true;
    State.Thread = std::thread(Execute);
}

void StopCheckThread() {
    {
        std::lock_guard lock(State.Mutex);
        CheckThreadEnabled = false;
    }
    State.Wake.notify_all();
    if (!State.Thread.joinable()) return;
    // The thread may wait for the main thread (a message box): serve it until the thread has ended.
    while (CheckThreadRunning && platform::IsMainThread()) {
        platform::ServeMainThreadRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    State.Thread.join();
}

void SetCheckThreadPeriod(int ms) {
    State.PeriodMs = ms;
}

bool CheckThreadAlive() {
    return State.Thread.joinable();
}

unsigned CheckThreadRounds() {
    return Rounds;
}

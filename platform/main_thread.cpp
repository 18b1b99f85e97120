/*
 * Routes hand-overs and posted work through one process-wide atomic dispatcher pointer; each free
 * function runs fn directly when none is installed. MainThreadPump queues a Task per hand-over
 * under one mutex and condition variable. The worker blocks in Run until RunPending or RunOne
 * executes the Task on the main thread, sets done and notifies. Posted functions sit in a separate
 * deque that only RunPosted drains.
 */
#include "platform/main_thread.h"

#include <atomic>
#include <exception>

namespace platform {

namespace {
std::atomic<MainThreadDispatcher *> installedDispatcher{nullptr};
} // namespace

MainThreadDispatcher *SetMainThreadDispatcher(MainThreadDispatcher *dispatcher) {
    // exchange returns the replaced dispatcher, so pumps nest and each destructor puts back what
    // it found.
    return installedDispatcher.exchange(dispatcher);
}

void RunOnMainThread(const std::function<void()> &fn) {
    if (MainThreadDispatcher *dispatcher = installedDispatcher.load())
        dispatcher->Run(fn);
    else
        fn();
}

void PostToMainThread(std::function<void()> fn) {
    if (MainThreadDispatcher *dispatcher = installedDispatcher.load())
        dispatcher->Post(std::move(fn));
    else
        fn();
}

bool IsMainThread() {
    MainThreadDispatcher *dispatcher = installedDispatcher.load();
    return dispatcher != nullptr && dispatcher->OnMainThread();
}

void ServeMainThreadRequests() {
    if (MainThreadDispatcher *dispatcher = installedDispatcher.load()) dispatcher->ServePending();
}

// fn points at the caller's function, which lives in Run's frame; that is sound only because Run
// does not return before done. The shared_ptr keeps the Task alive while both the queue (or a
// batch) and Run hold it.
struct MainThreadPump::Task {
    const std::function<void()> *fn = nullptr;
    bool done = false;
    std::exception_ptr error;
};

MainThreadPump::MainThreadPump()
    : mainThread_(std::this_thread::get_id()), previous_(SetMainThreadDispatcher(this)) {}

MainThreadPump::~MainThreadPump() {
    SetMainThreadDispatcher(previous_);
    // A caller whose hand-over has run may still be waking in Run, on this pump's mutex and condition:
    // serve what waits and let every caller leave before they go.
    std::unique_lock lock(mutex_);
    // RunPending runs with the lock released because Execute takes the same non-recursive mutex.
    // The wait is woken by Run's notify after it lowers callers_.
    while (callers_ > 0 || !queue_.empty()) {
        if (queue_.empty()) {
            changed_.wait(lock);
            continue;
        }
        lock.unlock();
        RunPending();
        lock.lock();
    }
}

void MainThreadPump::Run(const std::function<void()> &fn) {
    // A main-thread caller runs fn inline; queuing it would wait on itself forever.
    if (std::this_thread::get_id() == mainThread_) {
        fn();
        return;
    }
    auto task = std::make_shared<Task>();
    task->fn = &fn;
    std::unique_lock lock(mutex_);
    ++callers_;
    queue_.push_back(task);
    changed_.notify_all();
    // The predicate guards against spurious wakeups, and done is only written under the mutex, so
    // no notify is lost.
    changed_.wait(lock, [&] { return task->done; });
    --callers_;
    // This wakes a destructor that waits for callers_ to reach zero.
    changed_.notify_all();
    lock.unlock();
    // The exception is rethrown on the worker's own thread, after the lock is released.
    if (task->error) std::rethrow_exception(task->error);
}

// fn runs without the mutex held, so it may Post or query the pump. Any exception is stored for
// the waiting caller instead of escaping into the main loop.
void MainThreadPump::Execute(Task &task) {
    try {
        (*task.fn)();
    } catch (...) {
        task.error = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    task.done = true;
    changed_.notify_all();
}

// Swapping takes the whole queue at once; hand-overs that arrive while the batch runs wait for the
// next call.
std::size_t MainThreadPump::RunPending() {
    std::deque<std::shared_ptr<Task>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    for (auto &task : batch)
        Execute(*task);
    return batch.size();
}

void MainThreadPump::RunOne() {
    std::shared_ptr<Task> task;
    {
        std::unique_lock lock(mutex_);
        // Blocks with no timeout until some thread queues a hand-over.
        changed_.wait(lock, [&] { return !queue_.empty(); });
        task = queue_.front();
        queue_.pop_front();
    }
    Execute(*task);
}

void MainThreadPump::Post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(fn));
    changed_.notify_all();
}

// Posted functions run unlocked, so one that posts more only queues it for the next call.
std::size_t MainThreadPump::RunPosted() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(posted_);
    }
    for (auto &fn : batch)
        fn();
    return batch.size();
}

std::size_t MainThreadPump::PostedWaiting() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
}

std::size_t MainThreadPump::Waiting() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

} // namespace platform

// Hand-over of work to the main (GUI) thread: a worker has the main thread run a function and waits.
//
// RunOnMainThread(fn) runs fn on the main thread and returns when it has run; an exception thrown by fn
// comes out of RunOnMainThread. Called on the main thread itself, fn runs at once. The GUI installs a
// dispatcher that queues fn into its event loop; tests install a MainThreadPump and drive it. Without a
// dispatcher fn runs at once on the calling thread (single-threaded tools).
//
// Rule: never wait for the main thread while holding a lock the main thread may wait for. Where the main
// thread must wait for such a lock, it waits in a loop that calls ServeMainThreadRequests().
//
// PostToMainThread(fn) queues fn for the main thread's own loop and returns at once: work that must not
// run inside whatever the main thread is doing now (closing a project after a lost link). Serving
// hand-overs never runs posted work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class MainThreadDispatcher {
  public:
    virtual ~MainThreadDispatcher() = default;
    virtual void Run(const std::function<void()> &fn) = 0;
    // Runs the hand-overs that wait now; called on the main thread.
    virtual void ServePending() {}
    // Queues fn for the main thread's loop; never waits.
    virtual void Post(std::function<void()> fn) = 0;
    virtual bool OnMainThread() const = 0;
};

// Installs `dispatcher` (nullptr: none) and returns the one it replaces.
MainThreadDispatcher *SetMainThreadDispatcher(MainThreadDispatcher *dispatcher);

void RunOnMainThread(const std::function<void()> &fn);
void ServeMainThreadRequests();
// Without a dispatcher fn runs at once.
void PostToMainThread(std::function<void()> fn);
// False without a dispatcher: no thread is told apart.
bool IsMainThread();

// The dispatcher of tests: installs itself for its lifetime; the thread that creates it is the main
// thread. Hand-overs from other threads wait until the test runs them. Whatever still waits when the
// pump ends is run then, so no thread is left blocked.
class MainThreadPump : public MainThreadDispatcher {
  public:
    MainThreadPump();
    ~MainThreadPump() override;
    MainThreadPump(const MainThreadPump &) = delete;
    MainThreadPump &operator=(const MainThreadPump &) = delete;

    // Runs every hand-over that waits now; returns how many ran.
    std::size_t RunPending();
    // Waits until a hand-over arrives, then runs it.
    void RunOne();
    // How many hand-overs wait.
    std::size_t Waiting() const;
    // Runs the posted work that waits now (the main loop's turn); returns how many ran. Posted work
    // still waiting when the pump ends is dropped.
    std::size_t RunPosted();
    std::size_t PostedWaiting() const;

    void Run(const std::function<void()> &fn) override;
    void ServePending() override { RunPending(); }
    void Post(std::function<void()> fn) override;
    bool OnMainThread() const override { return std::this_thread::get_id() == mainThread_; }

  private:
    struct Task;
    void Execute(Task &task);

    const std::thread::id mainThread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Task>> queue_;
    std::deque<std::function<void()>> posted_;
    int callers_ = 0; // threads inside Run: the pump outlives them
    MainThreadDispatcher *previous_;
};

} // namespace platform

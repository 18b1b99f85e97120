#pragma once
// The host's window thread as a host that shows the driver's boxes, progress, output texts and command
// texts there: the thread that makes the WindowThread (a test's own thread). A call the driver makes on
// another thread waits until the window thread serves it, as a window message sent from another thread
// waits for the window's thread; one made on the window thread itself is served at once.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/agdihost/agdihost.h"
#include "tests/support/wait_for.h"

namespace agditest {

class WindowThread {
  public:
    WindowThread() : self_(std::this_thread::get_id()) {}

    // The host's hooks of these calls lead to this thread.
    void serveCommandTexts(agdihost::AgdiHost &host) {
        host.commandHook = [this](const std::string &command) { send("command " + command); };
    }
    void serveBoxes(agdihost::AgdiHost &host) {
        host.boxHook = [this](const agdihost::Box &box) { send("box " + box.caption); };
    }
    void serveProgress(agdihost::AgdiHost &host) {
        host.progressHook = [this](const agdihost::ProgressEvent &e) {
            send("progress " + std::to_string(e.job) + " " + std::to_string(e.percent) + " " + e.text);
        };
    }
    void serveOutput(agdihost::AgdiHost &host) {
        host.outputHook = [this](const agdihost::Output &o) { send("output " + o.text); };
    }

    // Calls before the `k`-th (counted from 1, inline ones too) are served at once, as by a window thread
    // that is free; from the `k`-th on they wait to be served (1, the default: all of them).
    void holdFrom(uint64_t k) {
        const std::lock_guard lock(mutex_);
        holdFrom_ = k;
    }
    // Serves what waits, and every call after it at once.
    void serveFromNowOn() {
        const std::lock_guard lock(mutex_);
        holdFrom_ = UINT64_MAX;
        servedCount_ += waiting_.size();
        waiting_.clear();
        served_.notify_all();
    }

    // On the driver's thread.
    void send(const std::string &call) {
        std::unique_lock lock(mutex_);
        ++sent_;
        if (std::this_thread::get_id() == self_ || sent_ < holdFrom_) return;
        const uint64_t ticket = ++queued_;
        waiting_.push_back(call);
        ++inside_;
        served_.wait(lock, [&] { return servedCount_ >= ticket; });
        --inside_;
        served_.notify_all();
    }

    // On the window thread.
    bool callWaiting() const {
        const std::lock_guard lock(mutex_);
        return !waiting_.empty();
    }
    size_t callsWaiting() const {
        const std::lock_guard lock(mutex_);
        return waiting_.size();
    }
    // The oldest call waiting ("" when none).
    std::string firstWaiting() const {
        const std::lock_guard lock(mutex_);
        return waiting_.empty() ? std::string() : waiting_.front();
    }
    // Calls made so far, served at once or waiting.
    uint64_t sent() const {
        const std::lock_guard lock(mutex_);
        return sent_;
    }
    void serve() {
        const std::lock_guard lock(mutex_);
        servedCount_ += waiting_.size();
        waiting_.clear();
        served_.notify_all();
    }
    // Serves what waits and every call after it, until no call is inside send() any more: a thread that no
    // one joins (a status poll showing its box) has left this object.
    void serveAllAndAwaitTheirReturn() {
        serveFromNowOn();
        std::unique_lock lock(mutex_);
        served_.wait(lock, [&] { return inside_ == 0; });
    }
    void serveFirst() {
        const std::lock_guard lock(mutex_);
        if (waiting_.empty()) return;
        ++servedCount_;
        waiting_.pop_front();
        served_.notify_all();
    }

  private:
    const std::thread::id self_;
    mutable std::mutex mutex_;
    std::condition_variable served_;
    std::deque<std::string> waiting_;
    uint64_t sent_ = 0, queued_ = 0, servedCount_ = 0, holdFrom_ = 1;
    unsigned inside_ = 0; // calls inside send(), waiting or just served
};

template <class T> bool Ended(const std::future<T> &call) {
    return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Waits until the window thread's first held call waits (true), or until `work` has ended (false).
template <class T> bool AwaitHeldCall(WindowThread &window, const std::future<T> &work) {
    testing_support::WaitFor([&] { return window.callWaiting() || Ended(work); }, testing_support::Nap);
    return window.callWaiting();
}

// Serves every call from now on and waits for `work` to end.
template <class T> void ServeToTheEnd(WindowThread &window, std::future<T> &work) {
    window.serveFromNowOn();
    EXPECT_EQ(work.wait_for(testing_support::kWaitHangsAfter), std::future_status::ready) << "HUNG";
}

} // namespace agditest

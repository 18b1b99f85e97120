#pragma once
// Where another thread of this process waits, as the kernel sees it: a test that must know a driver call
// has come to wait for the driver's lock (and has not gone on to the board) asks the thread itself, which
// a ProbedCall runs the call on; and which threads there are.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "tests/support/wait_for.h"

namespace agditest {

inline pid_t ThisThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Whether thread `tid` of this process sleeps in a futex wait: on a lock or a condition variable, not
// on the board's socket (poll) or a nap (nanosleep).
inline bool SleepsOnALock(pid_t tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    long number = -1;
    const bool read = std::fscanf(file, "%ld", &number) == 1;
    std::fclose(file);
    return read && number == SYS_futex;
}

// The threads of this process that carry `name` (as the driver names its status poll's); with `waiting`,
// only those that sleep on a lock (a thread that lives on between its rounds, not one that has ended).
inline unsigned ThreadsNamed(const std::string &name, bool waiting = false) {
    unsigned count = 0;
    for (const std::filesystem::directory_entry &task : std::filesystem::directory_iterator(
             "/proc/self/task", std::filesystem::directory_options::skip_permission_denied)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (!std::getline(comm, line) || line != name) continue;
        if (!waiting || SleepsOnALock(static_cast<pid_t>(std::stol(task.path().filename().string()))))
            ++count;
    }
    return count;
}

// A host call on a thread of its own, which the test can see wait for the driver's lock.
class ProbedCall {
  public:
    template <class Call> explicit ProbedCall(Call call) {
        thread_ = std::thread([this, call] {
            tid_ = ThisThreadId();
            result_ = call();
            returned_ = true;
        });
    }
    ~ProbedCall() {
        if (thread_.joinable()) thread_.join();
    }
    ProbedCall(const ProbedCall &) = delete;
    ProbedCall &operator=(const ProbedCall &) = delete;
    bool returned() const { return returned_; }
    // It has returned, or it sleeps on a lock (seen on five looks in a row: a lock the link holds for an
    // exchange of the status poll is let go at once).
    bool returnedOrWaitsOnALock() {
        unsigned looks = 0;
        return testing_support::WaitFor(
            [&] {
                if (returned_) return true;
                looks = tid_ != 0 && SleepsOnALock(tid_) ? looks + 1 : 0;
                return looks >= 5;
            },
            testing_support::Nap);
    }
    uint32_t result() {
        thread_.join();
        return result_;
    }

  private:
    std::thread thread_;
    std::atomic<pid_t> tid_{0};
    std::atomic<bool> returned_{false};
    uint32_t result_ = 0;
};

} // namespace agditest

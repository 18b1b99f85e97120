#pragma once
// Where another thread of this process waits, as the kernel sees it: a test that must know a driver call
// has come to wait for the driver's lock (and has not gone on to the board) asks the thread itself.

#include <cstdio>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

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

} // namespace agditest

// Conditions that real disks and folders make hard to stage: a disk that is full and a step that might
// block for ever.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace testing_support {

// While alive, no file of this process may grow past `bytes`: a write beyond it fails with EFBIG, as on
// a full disk (and for root too). SIGXFSZ is ignored meanwhile so the write reports instead of killing.
class FullDisk {
  public:
    explicit FullDisk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit limit = saved_;
        limit.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::abort();
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

  private:
    struct rlimit saved_ {};
    void (*savedSignal_)(int) = SIG_DFL;
};

// Ends the test program (a failure) should the guarded steps block for longer than `seconds`, saying
// that it hung: a guard only ends a hang, it never decides what a slow run did. The default leaves a
// loaded two-core machine in the sanitizer build room for a project opening and a run, and ends a hang
// before the test's own time limit.
class HangGuard {
  public:
    explicit HangGuard(unsigned seconds = 120) {
        std::snprintf(Message(), kMessageSize, "\nHUNG: the test ran past its hang guard of %u s\n", seconds);
        std::signal(SIGALRM, &HangGuard::Hung);
        ::alarm(seconds);
    }
    ~HangGuard() {
        ::alarm(0);
        std::signal(SIGALRM, SIG_DFL);
    }
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;

  private:
    static constexpr std::size_t kMessageSize = 96;
    static char *Message() {
        static char message[kMessageSize];
        return message;
    }
    static void Hung(int) {
        const char *message = Message();
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, std::strlen(message));
        std::_Exit(EXIT_FAILURE);
    }
};

} // namespace testing_support

// A pseudo-terminal pair standing in for a PC serial port: the terminal opens the slave by its
// path, the test plays the target at the master.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace testing_support {

class PtyPair {
  public:
    PtyPair() {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        path_ = name;
        termios raw{};
        ::tcgetattr(slave_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PtyPair() {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool Ok() const { return master_ >= 0; }
    // The target goes away: the terminal's end reads an error from now on.
    void Unplug() {
        ::close(master_);
        master_ = -1;
    }
    const std::string &SlavePath() const { return path_; }

    // What the target sends.
    bool Send(const std::string &bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += std::size_t(n);
            } else {
                pollfd p{master_, POLLOUT, 0};
                if (::poll(&p, 1, 1000) <= 0) return false;
            }
        }
        return true;
    }
    // What has reached the target so far, up to `count` bytes; it does not wait (a test waits for
    // the bytes it expects through its hang-guarded wait).
    std::string Arrived(std::size_t count) {
        std::string got(count, '\0');
        const ssize_t n = count == 0 ? 0 : ::read(master_, got.data(), count);
        got.resize(n > 0 ? std::size_t(n) : 0);
        return got;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

} // namespace testing_support

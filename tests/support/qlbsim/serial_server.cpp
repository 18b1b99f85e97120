/*
 * Serves the board's serial side on a pseudo-terminal. open creates the pair, links its slave side
 * under the given name and sends whatever SerialBoard::start yields. serve then passes each chunk
 * the PC writes on the master to SerialBoard::receive and writes the reply back, logging both
 * directions. A free-running target runs in batches between requests. The link is removed by the
 * destructor or, after RemoveSerialLinkOnSignal, by a SIGTERM or SIGINT handler that works only
 * from a fixed copy of the path.
 */
#include "tests/support/qlbsim/serial_server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace qlbsim {

namespace {

// The handler's copy of the link path; an empty first byte means no link was registered, so the
// handler unlinks nothing.
char SignalLink[4096];

// After removing the link, the default action is restored and the signal raised again, so the
// process still ends as that signal would end it.
void OnSignal(int sig) {
    if (SignalLink[0]) ::unlink(SignalLink);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Keeps writing after short writes and retries on EINTR; false on any other error or when a write
// returns zero.
bool WriteAll(int fd, const std::vector<uint8_t> &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

void RemoveSerialLinkOnSignal(const std::string &link) {
    std::snprintf(SignalLink, sizeof SignalLink, "%s", link.c_str());
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
}

bool SerialServer::open(const std::string &link) {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "qlbsim: openpty: %s\n", std::strerror(errno));
        return false;
    }
    // Raw from the start: no echo of what the PC sends before it sets the line up itself. The slave
    // stays open here, so the master never sees a hang-up between two PC sessions.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Only an existing symbolic link is replaced; any other file at that path makes open fail and
    // stays untouched.
    struct stat existing;
    if (::lstat(link.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            std::fprintf(stderr, "qlbsim: %s exists and is not a symbolic link\n", link.c_str());
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(name, link.c_str()) != 0) {
        std::fprintf(stderr, "qlbsim: %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    link_ = link;
    // Bytes the board sends before any request, such as the stray byte when strayAfter is 0, go
    // out as soon as the link exists.
    const std::vector<uint8_t> first = serial_.start();
    if (!first.empty()) {
        if (log_) log_->write("S< ", first);
        WriteAll(master_, first);
    }
    return true;
}

SerialServer::~SerialServer() {
    if (!link_.empty()) ::unlink(link_.c_str());
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

void SerialServer::serve(bool freeRun) {
    std::vector<uint8_t> in(4096);
    // Without a running free-run target the poll waits at most 100 ms, so a stop() from another
    // thread is seen within that time. With one it does not wait, and the board runs 1000
    // instructions whenever no byte came.
    while (!stop_) {
        const bool run = freeRun && board_.running();
        pollfd p{master_, POLLIN, 0};
        const int ready = ::poll(&p, 1, run ? 0 : 100);
        if (ready < 0 && errno != EINTR) return;
        if (ready > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(master_, in.data(), in.size());
            // EINTR, EAGAIN and EIO end this turn without data and the loop polls again; any other
            // read error ends serve.
            if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EIO) return;
            if (n <= 0) continue;
            const std::span<const uint8_t> chunk(in.data(), size_t(n));
            if (log_) log_->write("S> ", chunk);
            const std::vector<uint8_t> out = serial_.receive(chunk);
            if (!out.empty()) {
                if (log_) log_->write("S< ", out);
                if (!WriteAll(master_, out)) return;
            }
        } else if (run) {
            board_.idle(1000);
        }
    }
}

} // namespace qlbsim

#include "app/link/Rs232Port.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

TermiosPort::~TermiosPort() {
    close();
}

bool TermiosPort::open(const std::string &path, std::string &error) {
    close();
    // Non-blocking open: a modem line without carrier must not hang the session start.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        error = std::strerror(errno); // a regular file or /dev/null is no terminal
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B57600);
    ::cfsetospeed(&tio, B57600);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // DTR and RTS off where the device has them; a pseudo-terminal has not, and that is no error.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &lines);
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    return true;
}

void TermiosPort::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TermiosPort::clear() {
    if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

void TermiosPort::clearInput() {
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

size_t TermiosPort::write(std::span<const uint8_t> data) {
    size_t done = 0;
    while (fd_ >= 0 && done < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) break; // output stuck for a second: the device is gone
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return done;
}

size_t TermiosPort::read(std::span<uint8_t> buffer) {
    using Clock = std::chrono::steady_clock;
    if (fd_ < 0 || buffer.empty()) return 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(Rs232ReadTimeoutMs(buffer.size()));
    size_t done = 0;
    while (done < buffer.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        if (p.revents & (POLLERR | POLLNVAL)) break;
        const ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // Hang-up: wait out the time-out so that callers polling a dead line do not spin.
            ::poll(nullptr, 0, int(left.count()));
            break;
        }
    }
    return done;
}

/*
 * Talks to a simulated board process over a Unix SOCK_SEQPACKET socket. open connects and trades a
 * hello whose answer says whether PIPE02 exists. After that, each pipe write is sent as an op byte
 * followed by the data, and each PIPE00 read is a one-byte request answered by a message tagged
 * kSockRead. fd_ and pipe2_ are the state every call shares: the calls send nothing until open
 * succeeds, and close resets both.
 */
#include "board/socket_pipes.h"

#include "board/protocol.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace board {

bool SocketPipes::open() {
    if (fd_ >= 0) return true;
    sockaddr_un addr{};
    // sun_path must also hold the terminating zero, which the zero-filled addr supplies after the
    // copied bytes.
    if (path_.empty() || path_.size() >= sizeof addr.sun_path) {
        openError_ = "bad socket path \"" + path_ + "\"";
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        openError_ = std::strerror(errno);
        return false;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path_.c_str(), path_.size());
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        openError_ = path_ + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // fd_ is set before the hello because receive polls fd_.
    fd_ = fd;
    std::array<uint8_t, 2> answer{};
    const uint8_t hello = kSockHello;
    if (::send(fd_, &hello, 1, MSG_NOSIGNAL) != 1 || receive(answer) != 2 || answer[0] != kSockHello) {
        openError_ = path_ + ": the simulated board does not answer";
        close();
        return false;
    }
    // Bit 0 of the flags byte tells whether PIPE02 is present.
    pipe2_ = answer[1] & 1;
    openError_.clear();
    return true;
}

size_t SocketPipes::write(uint8_t op, std::span<const uint8_t> data) {
    // A return of 0 means nothing was written; a partial send also counts as 0.
    if (fd_ < 0 || data.size() > kMaxTransfer) return 0;
    std::vector<uint8_t> message(data.size() + 1);
    message[0] = op;
    std::memcpy(message.data() + 1, data.data(), data.size());
    ssize_t sent = ::send(fd_, message.data(), message.size(), MSG_NOSIGNAL);
    return sent == static_cast<ssize_t>(message.size()) ? data.size() : 0;
}

size_t SocketPipes::writePipe2(std::span<const uint8_t> data) {
    // Without PIPE02 nothing is sent and 0 is returned.
    return pipe2_ ? write(kSockPipe2, data) : 0;
}

long SocketPipes::receive(std::span<uint8_t> buffer) {
    pollfd p{fd_, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, replyWaitMs_);
    while (ready < 0 && errno == EINTR);
    // A timeout (0) or a poll error both read as a silent board.
    if (ready <= 0) return -1;
    // With MSG_TRUNC, recv reports the full length of a longer message, so the result is clamped:
    // a 5000-byte message into a 4097-byte buffer returns 4097.
    ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_TRUNC);
    if (n <= 0) return -1; // the board process went away
    return static_cast<long>(std::min<size_t>(n, buffer.size()));
}

size_t SocketPipes::readPipe0(std::span<uint8_t> buffer) {
    if (fd_ < 0) return 0;
    const uint8_t request = kSockRead;
    if (::send(fd_, &request, 1, MSG_NOSIGNAL) != 1) return 0;
    // Answers come in order; one that misses the wait is taken by the next read, as a late USB
    // transfer would be.
    std::array<uint8_t, kMaxTransfer + 1> message;
    long n = receive(message);
    // n counts the tag byte, so n == 1 is an empty transfer and returns 0.
    if (n < 1 || message[0] != kSockRead) return 0;
    size_t length = std::min<size_t>(n - 1, buffer.size());
    std::memcpy(buffer.data(), message.data() + 1, length);
    return length;
}

void SocketPipes::close() {
    if (fd_ >= 0) ::close(fd_);
    // pipe2_ is cleared so hasPipe2 stays false until the next open.
    fd_ = -1;
    pipe2_ = false;
}

} // namespace board

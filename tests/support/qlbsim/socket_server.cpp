#include "tests/support/qlbsim/socket_server.h"

#include "board/socket_pipes.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qlbsim {

namespace {

// Instructions a free-running target executes between two looks at the socket.
constexpr unsigned kFreeRunBatch = 1000;

void ServeClient(QlbBoard &board, int fd, bool freeRun, TransferLog *log) {
    std::array<uint8_t, board::kMaxTransfer + 1> in, out;
    for (;;) {
        if (freeRun && board.running()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0) {
                board.idle(kFreeRunBatch);
                continue;
            }
        }
        ssize_t n = ::recv(fd, in.data(), in.size(), 0);
        if (n <= 0) return;
        std::span<const uint8_t> data(in.data() + 1, size_t(n) - 1);
        switch (in[0]) {
        case board::kSockHello:
            out[0] = board::kSockHello, out[1] = board.hasPipe2() ? 1 : 0;
            if (::send(fd, out.data(), 2, MSG_NOSIGNAL) != 2) return;
            break;
        case board::kSockPipe1:
            if (log) log->write(1, data);
            board.onPipe1(data);
            break;
        case board::kSockPipe2:
            if (log) log->write(2, data);
            board.onPipe2(data);
            break;
        case board::kSockRead: {
            out[0] = board::kSockRead;
            size_t length = board.readPipe0(std::span(out.data() + 1, board::kMaxTransfer));
            if (log && length > 0) log->write(0, std::span(out.data() + 1, length));
            if (::send(fd, out.data(), length + 1, MSG_NOSIGNAL) < 0) return;
            break;
        }
        default:
            break;
        }
        if (!board.attached()) return; // unplugged: the PC sees the pipes fail
    }
}

} // namespace

int ServeSocket(QlbBoard &board, const std::string &path, bool once, bool freeRun, TransferLog *log) {
    sockaddr_un addr{};
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "qlbsim: bad socket path %s\n", path.c_str());
        return 2;
    }
    // A socket left by an earlier run is replaced; any other file is the user's and stays.
    struct stat existing;
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            std::fprintf(stderr, "qlbsim: %s exists and is not a socket\n", path.c_str());
            return 2;
        }
        ::unlink(path.c_str());
    }
    int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 4) != 0) {
        std::fprintf(stderr, "qlbsim: %s: %s\n", path.c_str(), std::strerror(errno));
        return 2;
    }
    std::printf("qlbsim: listening on %s\n", path.c_str());
    std::fflush(stdout);
    for (;;) {
        int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR) continue;
            break;
        }
        ServeClient(board, client, freeRun, log);
        ::close(client);
        if (once || !board.attached()) break;
    }
    ::close(listener);
    ::unlink(path.c_str());
    return 0;
}

} // namespace qlbsim

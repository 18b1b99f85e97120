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

// Holds the serve state's lock while one message is taken and handled; a null state holds nothing.
class ClientTurn {
  public:
    explicit ClientTurn(ServeState *state) {
        if (state) lock_ = std::unique_lock(state->mutex_);
    }
    static void Follow(ServeState *state, int client) {
        if (!state) return;
        std::lock_guard lock(state->mutex_);
        state->client_ = client;
    }

  private:
    std::unique_lock<std::mutex> lock_;
};

bool ServeState::settled() {
    std::lock_guard lock(mutex_);
    if (client_ < 0) return true;
    pollfd p{client_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0 || !(p.revents & POLLIN);
}

namespace {

// Instructions a free-running target executes between two looks at the socket.
constexpr unsigned kFreeRunBatch = 1000;

// Waits until the client has a message or hung up (true), or until the free-running board should
// go on (false).
bool ClientReady(int fd, bool runFree) {
    pollfd p{fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&p, 1, runFree ? 0 : -1);
    while (ready < 0 && errno == EINTR);
    return ready != 0;
}

void ServeClient(QlbBoard &board, int fd, bool freeRun, TransferLog *log, ServeState *state) {
    std::array<uint8_t, board::kMaxTransfer + 1> in, out;
    for (;;) {
        const bool runFree = freeRun && board.running();
        if (!ClientReady(fd, runFree)) {
            board.idle(kFreeRunBatch);
            continue;
        }
        // A message is taken and handled in one turn, which `ServeState::settled` waits for.
        ClientTurn turn(state);
        ssize_t n = ::recv(fd, in.data(), in.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EAGAIN) continue;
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

// A socket left by an earlier run is replaced; any other file is the user's and stays.
bool ClearStaleSocket(const std::string &path) {
    struct stat existing;
    if (::lstat(path.c_str(), &existing) != 0) return true;
    if (!S_ISSOCK(existing.st_mode)) {
        std::fprintf(stderr, "qlbsim: %s exists and is not a socket\n", path.c_str());
        return false;
    }
    ::unlink(path.c_str());
    return true;
}

} // namespace

int ServeSocket(QlbBoard &board, const std::string &path, bool once, bool freeRun, TransferLog *log,
                ServeState *state) {
    sockaddr_un addr{};
    // The socket is bound under a name of its own and given its name once it listens: a client that finds
    // the file connects at once, and a socket bound but not yet listening would refuse it.
    const std::string binding = path + ".new";
    if (path.empty() || binding.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "qlbsim: bad socket path %s\n", path.c_str());
        return 2;
    }
    if (!ClearStaleSocket(path) || !ClearStaleSocket(binding)) return 2;
    int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, binding.c_str(), binding.size());
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 4) != 0 || ::rename(binding.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "qlbsim: %s: %s\n", path.c_str(), std::strerror(errno));
        if (listener >= 0) ::close(listener);
        ::unlink(binding.c_str());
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
        ClientTurn::Follow(state, client);
        ServeClient(board, client, freeRun, log, state);
        ClientTurn::Follow(state, -1);
        ::close(client);
        if (once || !board.attached()) break;
    }
    ::close(listener);
    ::unlink(path.c_str());
    return 0;
}

} // namespace qlbsim

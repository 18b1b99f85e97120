// The simulated board survives whatever a client sends: random messages under every fault, replies
// nobody reads, clients that vanish, and a socket path that names somebody's file. The board process
// runs under the sanitizers of the test build, so a fault in it ends it with a non-zero code.
#include "board/protocol.h"
#include "board/socket_pipes.h"
#include "tests/support/qlbsim/qlb_board.h"
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/soak.h"
#include "tests/support/wait_for.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <random>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace board;

namespace {

// A client of the board's socket that sends raw messages: [op, data...].
class RawClient {
  public:
    explicit RawClient(const std::string &path) {
        // SOCK_SEQPACKET keeps message boundaries, so each send is one board message and each recv
        // returns exactly one.
        fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // At most sizeof sun_path - 1 bytes are copied, so the zeroed address always keeps a
        // closing NUL; a failed connect closes the socket, leaving connected() false.
        path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) close();
    }
    ~RawClient() { close(); }
    bool connected() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool send(const Bytes &message) {
        // Only a full send counts; MSG_NOSIGNAL makes a closed peer fail the send instead of
        // raising SIGPIPE in the test process.
        return fd_ >= 0 &&
               ::send(fd_, message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size());
    }
    // The board's next message; nullopt when it closed the socket, or when the wait for it hung.
    std::optional<Bytes> receive() {
        if (fd_ < 0) return std::nullopt;
        const auto readable = [this] {
            pollfd p{fd_, POLLIN, 0};
            // A zero timeout makes this a non-blocking check that WaitFor repeats until the Nap
            // limit.
            return ::poll(&p, 1, 0) == 1;
        };
        if (!testing_support::WaitFor(readable, testing_support::Nap)) return std::nullopt;
        // One byte over any transfer size, so an oversized board message is not silently cut down
        // to a legal length.
        Bytes in(kMaxTransfer + 1);
        ssize_t n = ::recv(fd_, in.data(), in.size(), 0);
        // 0 means the board closed the socket; a negative value is an error, and both give
        // nullopt.
        if (n <= 0) return std::nullopt;
        in.resize(size_t(n));
        return in;
    }
    // Any reply at all to a hello counts as being served.
    bool hello() { return send({kSockHello}) && receive().has_value(); }

  private:
    int fd_ = -1;
};

Bytes RandomMessage(std::mt19937 &rng) {
    static const uint8_t commands[] = {CMD_IDENTIFY,
                                       CMD_GO,
                                       CMD_STOP,
                                       CMD_STEP,
                                       CMD_IP_VERSION,
                                       CMD_POLL,
                                       CMD_WRITE_CODE,
                                       CMD_WRITE_DATA,
                                       CMD_WRITE_XDATA,
                                       CMD_WRITE_SFR,
                                       CMD_READ_CODE,
                                       CMD_READ_DATA,
                                       CMD_READ_SFR,
                                       CMD_READ_XDATA,
                                       CMD_READ_PC,
                                       CMD_WRITE_PC,
                                       CMD_SET_BREAKPOINTS,
                                       CMD_RESET_DEBUG,
                                       CMD_RUN_TO,
                                       CMD_STREAM_END,
                                       CMD_STREAM_CODE,
                                       CMD_FLASH_CONTROL,
                                       CMD_WRITE_CODE_BLOCK,
                                       0x00,
                                       0xFF};
    auto below = [&](size_t n) { return size_t(rng() % n); };
    auto randomBytes = [&](Bytes &out, size_t n) {
        for (size_t i = 0; i < n; ++i)
            out.push_back(uint8_t(rng()));
    };
    // Out of 100: 40 reads, 3 hellos, 2 unknown or oversized, 10 block-data messages, and the
    // remaining 45 commands on pipe 1.
    const size_t kind = below(100);
    Bytes m;
    if (kind < 40) return {kSockRead};
    if (kind < 43) return {kSockHello};
    if (kind < 45) { // an unknown operation, or a message longer than any transfer
        // The op byte falls between 4 and 255; half the time the body is under 16 bytes, otherwise
        // 100 bytes past kMaxTransfer.
        m.push_back(uint8_t(4 + below(252)));
        randomBytes(m, below(2) ? below(16) : kMaxTransfer + 100);
        return m;
    }
    if (kind < 55) { // block data, wanted or not
        m.push_back(kSockPipe2);
        randomBytes(m, below(600));
        return m;
    }
    m.push_back(kSockPipe1);
    m.push_back(commands[below(std::size(commands))]);
    // Nine times in ten the command carries 0–8 random bytes, otherwise up to kMaxTransfer.
    randomBytes(m, below(10) ? below(9) : below(kMaxTransfer));
    // An older block write takes the next `length` bytes as data: keep it short so requests follow.
    if (m[1] == CMD_WRITE_CODE_BLOCK && m.size() == 8) m[5] = m[6] = 0;
    return m;
}

TEST(QlbsimSocket, RandomMessagesUnderEveryFault) {
    struct Case {
        std::vector<std::string> args;
        bool leavesTheBus;
    };
    const Case cases[] = {
        {{}, false},
        {{"--silent-after", "300"}, false},
        {{"--disconnect-after", "200"}, true},
        {{"--short-by", "2"}, false},
        {{"--short-by", "5000"}, false},
        {{"--stray-after", "20"}, false},
        {{"--no-pipe2"}, false},
        {{"--no-ip"}, false},
        {{"--version", "3.04", "--chunk", "1"}, false},
        {{"--flash", "BF:B5:17", "--flash-base", "0x8000"}, false},
        {{"--arch", "fenwick", "--free-run"}, false},
    };
    // Past every fault's threshold by default; a soak run sends three times as many.
    const int kMessages = testing_support::SoakCount(1000, 3000);
    // A fixed seed makes every run send the same sequence, so a failure repeats; the generator
    // carries on across cases, so each case gets different messages.
    std::mt19937 rng(0x51);
    for (const Case &c : cases) {
        const std::string what = c.args.empty() ? "no fault" : c.args.front();
        qlbsim::QlbsimProcess process(c.args);
        ASSERT_TRUE(process.started()) << what;
        RawClient client(process.socketPath());
        ASSERT_TRUE(client.connected()) << what;
        int sent = 0;
        for (; sent < kMessages; ++sent) {
            const Bytes m = RandomMessage(rng);
            if (!client.send(m)) break;
            // Only reads and hellos wait for an answer; the first failed send or missing reply
            // stops the loop.
            if ((m[0] == kSockRead || m[0] == kSockHello) && !client.receive()) break;
        }
        client.close();
        int code = 0;
        // The disconnect fault must end the process on its own with code 0; every other case must
        // take all messages, still serve a new client, and still be running.
        if (c.leavesTheBus) {
            EXPECT_TRUE(testing_support::WaitFor([&] { return process.exited(code); }, testing_support::Nap))
                << what << ": still there after leaving the bus";
            EXPECT_EQ(code, 0) << what << ": ended badly after " << sent << " messages";
        } else {
            EXPECT_EQ(sent, kMessages) << what << ": the board stopped answering";
            EXPECT_TRUE(RawClient(process.socketPath()).hello()) << what << ": no longer serves";
            EXPECT_FALSE(process.exited(code)) << what << ": ended with " << code;
        }
    }
}

TEST(QlbsimSocket, UnreadRepliesAndVanishingClients) {
    qlbsim::QlbsimProcess process;
    ASSERT_TRUE(process.started());
    {
        RawClient client(process.socketPath());
        const Bytes readCode{kSockPipe1, CMD_READ_CODE, 0, 0, 0, 255};
        // 200000 unread 255-byte code reads; the board must keep accepting requests although no
        // reply is taken.
        for (int i = 0; i < 200000; ++i)
            ASSERT_TRUE(client.send(readCode)) << "after " << i << " requests";
        ASSERT_TRUE(client.send({kSockRead}));
        auto reply = client.receive();
        ASSERT_TRUE(reply);
        // The one reply read must be the full 256 bytes, not a piece of one.
        EXPECT_EQ(reply->size(), 256u) << "a kept reply comes whole";
        // Gone with a request unanswered and a reply unread.
        client.send({kSockPipe1, CMD_POLL});
        client.send({kSockRead});
    }
    {
        RawClient client(process.socketPath());
        ASSERT_TRUE(client.hello()) << "the next client is served";
        // Three bytes after the command, then the client leaves while a block write is open; the
        // next client must still get a hello answered.
        client.send({kSockPipe1, CMD_WRITE_CODE_BLOCK, 0, 0, 0}); // closes within a block write
    }
    RawClient last(process.socketPath());
    EXPECT_TRUE(last.hello());
    int code = 0;
    EXPECT_FALSE(process.exited(code)) << "ended with " << code;
}

// qlbsim on a path of our choosing; its exit code, or -1 when it had not ended within 10 s.
int RunToEnd(const std::string &path, const std::function<void()> &whileRunning = {}) {
    std::string exe = qlbsim::QlbsimExecutable();
    pid_t pid = ::fork();
    // The child runs qlbsim serving one client on the given path; if execl fails, _exit(127) ends
    // it without running the parent's exit handlers.
    if (pid == 0) {
        ::execl(exe.c_str(), exe.c_str(), "--usb-socket", path.c_str(), "--once", nullptr);
        ::_exit(127);
    }
    // whileRunning runs in the parent while the child is alive, for example to connect to it.
    if (whileRunning) whileRunning();
    int status = 0;
    // WNOHANG polls so the wait can give up; on timeout the child is killed and reaped so no
    // zombie is left, and a death by signal also yields -1.
    if (testing_support::WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                 testing_support::Nap))
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

TEST(QlbsimSocket, NeverDeletesAFileThatIsNotASocket) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/qlbsim-test-XXXXXX";
    // mkdtemp makes a fresh private directory, so nothing else on the system is touched.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string file = (dir / "notes.txt").string();
    std::ofstream(file) << "keep me\n";
    // Code 2 is what a path holding a regular file must produce, and the file's text must survive.
    EXPECT_EQ(RunToEnd(file), 2);
    std::ifstream in(file);
    std::string line;
    EXPECT_TRUE(std::getline(in, line) && line == "keep me") << "the user's file is untouched";

    // A socket left behind by an earlier run is taken over.
    const std::string stale = (dir / "qlb.sock").string();
    {
        // Binding then closing leaves a socket file on disk with no one listening, as a crashed
        // earlier run would.
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        stale.copy(addr.sun_path, sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    bool served = false;
    EXPECT_EQ(RunToEnd(stale,
                       [&] {
                           // WaitFor retries the hello until the board is listening; the --once
                           // run then ends with code 0.
                           served = testing_support::WaitFor([&] { return RawClient(stale).hello(); },
                                                             testing_support::Nap);
                       }),
              0);
    EXPECT_TRUE(served);
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing.
    fs::remove_all(dir, ec);
}

// In process: replies with nothing in them.
struct InProcessBoard {
    // One request via onPipe1, then one readPipe0 into a kMaxTransfer buffer cut to the returned
    // length; 0 gives an empty reply.
    Bytes ask(Bytes request) {
        qlb.onPipe1(request);
        Bytes out(kMaxTransfer);
        out.resize(qlb.readPipe0(out));
        return out;
    }
    // target is declared first because members are built in declaration order and qlb is
    // constructed from target.
    qlbsim::MemoryTarget target;
    qlbsim::QlbBoard qlb{target};
};

TEST(QlbBoard, EmptyRepliesAreSentAsSuch) {
    InProcessBoard b;
    for (uint8_t cmd : {CMD_READ_CODE, CMD_READ_XDATA})
        EXPECT_TRUE(b.ask({cmd, 0, 0x10, 0, 0}).empty()) << "zero-count read " << int(cmd);
    for (uint8_t cmd : {CMD_READ_DATA, CMD_READ_SFR})
        EXPECT_TRUE(b.ask({cmd, 0x80, 0}).empty()) << "zero-count read " << int(cmd);

    qlbsim::Faults faults;
    faults.shortBy = 4;
    b.qlb.setFaults(faults);
    // With shortBy at 4, the four-byte poll reply and the three-byte PC reply both become empty,
    // and identify keeps only its first four bytes.
    EXPECT_TRUE(b.ask({CMD_POLL}).empty()) << "four bytes less of four";
    EXPECT_TRUE(b.ask({CMD_READ_PC}).empty()) << "four bytes less of three";
    EXPECT_EQ(b.ask({CMD_IDENTIFY}), (Bytes{'T', 'V', 'N', 0}));
}

TEST(QlbBoard, UnreadRepliesKeepTheNewest) {
    InProcessBoard b;
    constexpr unsigned kRequests = 5000;
    for (unsigned pc = 0; pc < kRequests; ++pc)
        b.qlb.onPipe1(Bytes{CMD_WRITE_PC, 0, uint8_t(pc >> 8), uint8_t(pc)});
    std::vector<unsigned> read;
    Bytes out(kMaxTransfer);
    // readPipe0 returning 0 ends the loop; each reply is three bytes with the PC little-endian in
    // the first two.
    while (size_t n = b.qlb.readPipe0(out)) {
        ASSERT_EQ(n, 3u);
        read.push_back(out[0] | out[1] << 8);
    }
    ASSERT_EQ(read.size(), qlbsim::QlbBoard::kMaxPending);
    // Only the newest kMaxPending replies are kept, so the first one read is 5000 minus that
    // count.
    EXPECT_EQ(read.front(), kRequests - read.size()) << "the oldest went first";
    EXPECT_EQ(read.back(), kRequests - 1);
    EXPECT_EQ(b.qlb.requests().size(), qlbsim::QlbBoard::kLogLimit);
    // The request log also keeps a bounded window, ending with the last request: PC 4999 is
    // 0x1387.
    EXPECT_EQ(b.qlb.requests().back(), (Bytes{CMD_WRITE_PC, 0, 0x13, 0x87}));
}

} // namespace

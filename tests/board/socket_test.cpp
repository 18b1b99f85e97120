// The socket transport against the qlbsim process: the same exchanges as in process, and what the PC
// sees when the board process falls silent, leaves the bus or dies.
#include "board/channel.h"
#include "board/create_pipes.h"
#include "board/socket_pipes.h"
#include "tests/support/qlbsim/qlbsim_process.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace board;

namespace {

// The process is declared before the pipes because the pipes take its socket path. The constructor
// neither checks the start nor opens the socket; each test does both.
struct SocketBench {
    explicit SocketBench(const std::vector<std::string> &args = {})
        : process(args), pipes(process.socketPath()) {}
    ReplyStatus transact(const Bytes &request) {
        return channel.transact(request, reply, kVexoLinkProfile.reply);
    }

    qlbsim::QlbsimProcess process;
    SocketPipes pipes;
    ManualLinkClock clock;
    BoardChannel channel{pipes, clock};
    Reply reply;
};

TEST(SocketPipes, ConnectIdentifyAndStream) {
    // The version given on the command line must come back unchanged in the identify reply.
    SocketBench b({"--version", "3.04", "--chunk", "63"});
    ASSERT_TRUE(b.process.started());
    ASSERT_TRUE(b.pipes.open());
    EXPECT_TRUE(b.pipes.open()) << "opening an open transport changes nothing";
    EXPECT_TRUE(b.pipes.hasPipe2());
    ASSERT_EQ(b.channel.exchange(IdentifyRequest({}), b.reply, kVexoLinkProfile.connect), ReplyStatus::Ok);
    EXPECT_EQ(DecodeIdentifyReply(b.reply.view()), std::string("3.04"));

    Bytes image(3000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i ^ (i >> 8));
    ASSERT_TRUE(b.channel.writeCodeBlock(Firmware::Current, 0x4000, image));
    Bytes back(image.size());
    EXPECT_EQ(b.channel.streamCode(0x4000, back, kVexoLinkProfile.reply, kVexoLinkProfile.drainMs).received,
              back.size());
    EXPECT_EQ(back, image);
    ASSERT_EQ(b.transact(CommandRequest(CMD_READ_PC)), ReplyStatus::Ok);
    EXPECT_EQ(b.reply.length, 3u);
}

// Identify and one POLL make two exchanges; the third and fourth requests then show each fault. A
// silent board gives NoReply twice. An unplugged one gives NoReply first, then SendFailed once the
// socket is gone. A board with no debug IP still identifies but reports IpSilent.
TEST(SocketPipes, FaultsEndInStatusesNotHangs) {
    struct Case {
        const char *what;
        std::vector<std::string> args;
        ReplyStatus third, fourth;
    };
    const Case cases[] = {
        {"silent", {"--silent-after", "2"}, ReplyStatus::NoReply, ReplyStatus::NoReply},
        {"unplugged", {"--disconnect-after", "2"}, ReplyStatus::NoReply, ReplyStatus::SendFailed},
        {"no debug IP", {"--no-ip"}, ReplyStatus::IpSilent, ReplyStatus::IpSilent},
    };
    for (const Case &c : cases) {
        SocketBench b(c.args);
        ASSERT_TRUE(b.pipes.open()) << c.what;
        ASSERT_EQ(b.channel.exchange(IdentifyRequest({}), b.reply, kVexoLinkProfile.connect),
                  ReplyStatus::Ok);
        b.transact(CommandRequest(CMD_POLL));
        EXPECT_EQ(b.transact(CommandRequest(CMD_READ_PC)), c.third) << c.what;
        EXPECT_EQ(b.transact(CommandRequest(CMD_READ_PC)), c.fourth) << c.what;
    }
}

TEST(SocketPipes, ShortRepliesAndMissingPipe2) {
    // Replies come one byte short and the second pipe is absent; the block write fails while the
    // POLL is still accepted with three bytes.
    SocketBench b({"--short-by", "1", "--no-pipe2"});
    ASSERT_TRUE(b.pipes.open());
    EXPECT_FALSE(b.pipes.hasPipe2());
    const uint8_t one[] = {1};
    EXPECT_FALSE(b.channel.writeCodeBlock(Firmware::Current, 0, one));
    ASSERT_EQ(b.transact(CommandRequest(CMD_POLL)), ReplyStatus::Ok);
    EXPECT_EQ(b.reply.length, 3u);
}

// Once the process stops, sends fail and reads return nothing. Closing twice is harmless.
// Reopening fails with an error text. A socket path that does not exist fails to open, and writes
// return 0.
TEST(SocketPipes, BoardProcessGoneOrAbsent) {
    SocketBench b;
    ASSERT_TRUE(b.pipes.open());
    b.process.stop();
    EXPECT_EQ(b.transact(CommandRequest(CMD_POLL)), ReplyStatus::SendFailed);
    Reply r;
    EXPECT_EQ(b.pipes.readPipe0(r.bytes), 0u);
    b.pipes.close();
    b.pipes.close();
    EXPECT_FALSE(b.pipes.open()) << "nobody listens any more";
    EXPECT_FALSE(b.pipes.openError().empty());

    SocketPipes nowhere("/nonexistent/qlb.sock");
    EXPECT_FALSE(nowhere.open());
    EXPECT_EQ(nowhere.writePipe1(Bytes{6}), 0u);
}

// The environment variable selects the socket transport. It is removed right after the call so
// later tests in the process do not see it.
TEST(SocketPipes, ChosenByTheEnvironment) {
    ::setenv("VEXO_QLB_SOCKET", "/tmp/some.sock", 1);
    auto pipes = CreateBoardPipes({std::string(BoardDescription)});
    ::unsetenv("VEXO_QLB_SOCKET");
    EXPECT_NE(dynamic_cast<SocketPipes *>(pipes.get()), nullptr);
}

} // namespace

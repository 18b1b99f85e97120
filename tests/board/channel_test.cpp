// Exchanges, block writes and streams over the in-process transport to the simulated board, in
// virtual time.
#include "board/channel.h"
#include "board/inprocess_pipes.h"
#include "tests/support/qlbsim/qlb_board.h"

#include <gtest/gtest.h>

using namespace board;

namespace {

struct Bench {
    explicit Bench(qlbsim::BoardConfig config = {}, qlbsim::Faults faults = {})
        : qlb(target, std::move(config), std::move(faults)) {
        EXPECT_TRUE(pipes.open());
    }
    ReplyStatus transact(const Bytes &request) {
        return channel.transact(request, reply, kVexoLinkProfile.reply);
    }

    qlbsim::MemoryTarget target;
    qlbsim::QlbBoard qlb;
    InProcessPipes pipes{qlb};
    ManualLinkClock clock;
    BoardChannel channel{pipes, clock};
    Reply reply;
};

TEST(Channel, IdentifyResetAndMemoryRoundTrip) {
    Bench b;
    ASSERT_EQ(b.channel.exchange(IdentifyRequest({}), b.reply, kVexoLinkProfile.connect), ReplyStatus::Ok);
    EXPECT_EQ(DecodeIdentifyReply(b.reply.view()), std::string("3.05"));
    ASSERT_EQ(b.transact(CommandRequest(CMD_RESET_DEBUG)), ReplyStatus::Ok);
    EXPECT_TRUE(ResetDebugConnected(b.reply.view()));

    const uint8_t value[] = {0x5C};
    ASSERT_EQ(b.transact(WriteRequest(CMD_WRITE_XDATA, 0x012345, value)), ReplyStatus::Ok);
    EXPECT_EQ(b.reply.view().size(), 1u);
    EXPECT_EQ(b.reply.bytes[0], 0x5C) << "the echo is the value now held";
    ASSERT_EQ(b.transact(ReadRequest(CMD_READ_XDATA, 0x012344, 3)), ReplyStatus::Ok);
    EXPECT_EQ(Bytes(b.reply.view().begin(), b.reply.view().end()), (Bytes{0, 0x5C, 0}));
    EXPECT_EQ(b.qlb.protocolErrors(), 0u);
}

TEST(Channel, ReadsPastTheEndOfIdmAndSfrReadZero) {
    Bench b;
    for (int a = 0; a < 256; ++a)
        b.target.writeIdm(uint8_t(a), 0x11);
    ASSERT_EQ(b.transact(ReadRequest(CMD_READ_DATA, 0xF0, 64)), ReplyStatus::Ok);
    ASSERT_EQ(b.reply.length, 64u);
    EXPECT_EQ(b.reply.bytes[15], 0x11);
    EXPECT_EQ(b.reply.bytes[16], 0x00);
}

TEST(Channel, LoneAaIsConfirmedWithOnePoll) {
    // Debug IP absent: the poll repeats the 0xAA.
    Bench absent(qlbsim::BoardConfig{.ipPresent = false});
    EXPECT_EQ(absent.transact(CommandRequest(CMD_READ_PC)), ReplyStatus::IpSilent);
    EXPECT_EQ(absent.qlb.requests().back(), Bytes{CMD_POLL});

    // A data byte that happens to be 0xAA: the poll answers normally and the caller keeps its byte.
    Bench data;
    data.target.writeIdm(0x30, 0xAA);
    ASSERT_EQ(data.transact(ReadRequest(CMD_READ_DATA, 0x30, 1)), ReplyStatus::Ok);
    EXPECT_EQ(data.reply.length, 1u);
    EXPECT_EQ(data.reply.bytes[0], 0xAA);
    EXPECT_EQ(data.qlb.requests().size(), 2u);
}

TEST(Channel, LostBoardIsReportedNotWaitedForEver) {
    // The third request reaches the board and goes unanswered; an unplugged board then takes no more.
    struct Case {
        const char *what;
        qlbsim::Faults faults;
        ReplyStatus third, fourth;
    };
    const Case cases[] = {
        {"silent after two requests", {.silentAfter = 2}, ReplyStatus::NoReply, ReplyStatus::NoReply},
        {"unplugged after two requests",
         {.disconnectAfter = 2},
         ReplyStatus::NoReply,
         ReplyStatus::SendFailed},
    };
    for (const Case &c : cases) {
        Bench b({}, c.faults);
        EXPECT_EQ(b.transact(CommandRequest(CMD_POLL)), ReplyStatus::Ok) << c.what;
        EXPECT_EQ(b.transact(CommandRequest(CMD_POLL)), ReplyStatus::Ok) << c.what;
        EXPECT_EQ(b.transact(CommandRequest(CMD_READ_PC)), c.third) << c.what;
        EXPECT_EQ(b.reply.length, 0u) << c.what;
        EXPECT_EQ(b.transact(CommandRequest(CMD_READ_PC)), c.fourth) << c.what;
    }
}

// A closing link gives up the pending wait of a silent board as soon as its stop flag is set, with no
// verdict on the board and nothing more sent; without the flag the same wait runs to its time-out.
TEST(Channel, StopFlagEndsTheWaitForASilentBoard) {
    // Virtual time in which another thread sets the flag 30 ms into the wait.
    struct StoppingClock : ManualLinkClock {
        std::atomic<bool> stop{false};
        void sleepMs(int ms) override {
            ManualLinkClock::sleepMs(ms);
            if (nowMs() >= 30) stop = true;
        }
    };
    qlbsim::MemoryTarget target;
    qlbsim::QlbBoard qlb(target, {}, {.silentAfter = 0});
    InProcessPipes pipes{qlb};
    ASSERT_TRUE(pipes.open());
    StoppingClock clock;
    BoardChannel channel{pipes, clock};
    Reply reply;
    const ReplyWait endless{1 << 30, 1, &clock.stop};
    EXPECT_EQ(channel.transact(CommandRequest(CMD_POLL), reply, endless), ReplyStatus::Stopped);
    EXPECT_LT(clock.nowMs(), 40);
    EXPECT_EQ(qlb.requestCount(), 1u);

    ManualLinkClock plain;
    BoardChannel unstopped{pipes, plain};
    EXPECT_EQ(unstopped.transact(CommandRequest(CMD_POLL), reply, {5000, 1}), ReplyStatus::NoReply);
    EXPECT_GE(plain.nowMs(), 5000);
}

TEST(Channel, ShortReplyLeavesMissingFieldsZero) {
    Bench b({}, {.shortBy = 2});
    b.target.setPc(0x123456);
    ASSERT_EQ(b.transact(CommandRequest(CMD_POLL)), ReplyStatus::Ok);
    EXPECT_EQ(b.reply.length, 2u);
    EXPECT_EQ(DecodePc(b.reply.view(), 1, 3), 0x56u);
    // The zero fill covers the whole buffer, also after a longer earlier reply.
    EXPECT_EQ(b.reply.bytes[2], 0);
}

TEST(Channel, StrayTransferShiftsTheNextReply) {
    // The board queues garbage after the first reply: the second request gets the garbage as it came,
    // and a drain clears what is left behind.
    Bench b({}, {.strayAfter = 1, .stray = {0x01, 0x02}});
    ASSERT_EQ(b.transact(CommandRequest(CMD_READ_PC)), ReplyStatus::Ok);
    ASSERT_EQ(b.transact(CommandRequest(CMD_READ_PC)), ReplyStatus::Ok);
    EXPECT_EQ(Bytes(b.reply.view().begin(), b.reply.view().end()), (Bytes{0x01, 0x02}));
    b.channel.drain(20);
    ASSERT_EQ(b.transact(CommandRequest(CMD_READ_PC)), ReplyStatus::Ok);
    EXPECT_EQ(b.reply.length, 3u);
}

TEST(Channel, BlockWritePiecesByFirmware) {
    struct Recorder : InProcessPipes {
        using InProcessPipes::InProcessPipes;
        size_t writePipe1(std::span<const uint8_t> d) override {
            return log.push_back({1, d.size()}), InProcessPipes::writePipe1(d);
        }
        size_t writePipe2(std::span<const uint8_t> d) override {
            return log.push_back({2, d.size()}), InProcessPipes::writePipe2(d);
        }
        std::vector<std::pair<int, size_t>> log;
    };
    struct Case {
        Firmware fw;
        std::vector<std::pair<int, size_t>> writes;
        std::vector<size_t> progress; // bytes sent after each piece
    };
    const Case cases[] = {
        {Firmware::Current, {{1, 4}, {2, 4096}, {2, 904}}, {4096, 5000}},
        {Firmware::Older, {{1, 7}, {1, 2048}, {1, 2048}, {1, 904}}, {2048, 4096, 5000}},
    };
    for (const Case &c : cases) {
        qlbsim::MemoryTarget target;
        qlbsim::QlbBoard qlb(target);
        Recorder pipes(qlb);
        ASSERT_TRUE(pipes.open());
        BoardChannel channel(pipes);
        Bytes image(5000);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = uint8_t(i * 7 + 1);
        std::vector<size_t> progress;
        ASSERT_TRUE(channel.writeCodeBlock(c.fw, 0x1000, image,
                                           [&](size_t sent) { return progress.push_back(sent), true; }));
        EXPECT_EQ(pipes.log, c.writes);
        EXPECT_EQ(progress, c.progress);
        for (size_t i = 0; i < image.size(); i += 997)
            EXPECT_EQ(target.readCode(0x1000 + i), image[i]) << i;
        EXPECT_EQ(qlb.requests().size(), 1u) << "block data is never taken for requests";
        EXPECT_EQ(qlb.protocolErrors(), 0u);
        pipes.log.clear();
        EXPECT_TRUE(channel.writeCodeBlock(c.fw, 0, {}));
        EXPECT_TRUE(pipes.log.empty()) << "nothing is sent for no data";
    }
}

// A block write its progress gives up after the first piece: current firmware gets no more (its next
// request ends the block's data); older firmware gets the rest without another call, as its board takes
// the header's length of PIPE01 for data. Either way the next request is taken as a request.
TEST(Channel, ABlockWriteGivenUpByItsProgressLeavesTheBoardTakingRequests) {
    struct Case {
        Firmware fw;
        size_t written; // bytes that reach the target
    };
    for (const Case &c : {Case{Firmware::Current, 4096}, Case{Firmware::Older, 5000}}) {
        SCOPED_TRACE(c.fw == Firmware::Older ? "older" : "current");
        Bench b;
        const Bytes image(5000, 0x5A);
        unsigned calls = 0;
        ASSERT_TRUE(b.channel.writeCodeBlock(c.fw, 0x1000, image, [&](size_t) { return ++calls, false; }));
        EXPECT_EQ(calls, 1u);
        EXPECT_EQ(b.target.readCode(uint32_t(0x1000 + c.written - 1)), 0x5A);
        EXPECT_EQ(b.target.readCode(uint32_t(0x1000 + c.written)), 0x00);
        ASSERT_EQ(b.transact(CommandRequest(CMD_READ_PC)), ReplyStatus::Ok);
        EXPECT_EQ(b.reply.length, 3u);
        EXPECT_EQ(b.qlb.requests(),
                  (std::vector<Bytes>{BlockWriteHeader(c.fw, 0x1000, 5000), {CMD_READ_PC}}));
        EXPECT_EQ(b.qlb.protocolErrors(), 0u);
    }
}

// A streamed read its sink gives up after the first chunk ends there as Stopped; the board still gets
// the stream end, and nothing of the stream is taken for the next reply.
TEST(Channel, AStreamGivenUpByItsSinkIsEnded) {
    Bench b(qlbsim::BoardConfig{.streamChunk = 64});
    unsigned calls = 0;
    const auto result = b.channel.streamCode(0, 1000, kVexoLinkProfile.reply, kVexoLinkProfile.drainMs,
                                             [&](size_t, ByteView) { return ++calls, false; });
    EXPECT_EQ(result.status, ReplyStatus::Stopped);
    EXPECT_EQ(result.received, 64u);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(b.qlb.requests(), (std::vector<Bytes>{StreamCodeRequest(0), {CMD_STREAM_END}}));
    ASSERT_EQ(b.transact(CommandRequest(CMD_READ_PC)), ReplyStatus::Ok);
    EXPECT_EQ(b.reply.length, 3u);
}

TEST(Channel, BlockWriteWithoutPipe2Fails) {
    Bench b({}, {.noPipe2 = true});
    EXPECT_FALSE(b.pipes.hasPipe2());
    const uint8_t one[] = {0xA5};
    EXPECT_FALSE(b.channel.writeCodeBlock(Firmware::Current, 0x100, one));
    EXPECT_TRUE(b.channel.writeCodeBlock(Firmware::Older, 0x100, one));
    EXPECT_EQ(b.target.readCode(0x100), 0xA5);
}

// Code bytes 0xAA stay code: inside a longer chunk as they come, and as a one-byte chunk once the
// confirming poll has been answered.
TEST(Channel, StreamTakesExactlyTheCountForEveryChunkSize) {
    for (size_t chunk : {1u, 63u, 64u, 512u, 4096u}) {
        Bench b(qlbsim::BoardConfig{.streamChunk = chunk});
        for (uint32_t a = 0; a < 1000; ++a)
            b.target.writeCode(0x2000 + a, uint8_t(a == 0 || a == 700 ? 0xAA : a % 0xAA));
        Bytes out(1000, 0xEE);
        const auto result =
            b.channel.streamCode(0x2000, out, kVexoLinkProfile.reply, kVexoLinkProfile.drainMs);
        EXPECT_EQ(result.received, 1000u) << chunk;
        EXPECT_EQ(result.status, ReplyStatus::Ok) << chunk;
        EXPECT_EQ(out[0], 0xAA) << "chunk " << chunk;
        EXPECT_EQ(out[700], 0xAA) << "chunk " << chunk;
        EXPECT_EQ(out[701], 701 % 0xAA) << "chunk " << chunk;
        EXPECT_EQ(out[999], 999 % 0xAA);
        auto requests = b.qlb.requests();
        // A one-byte chunk of 0xAA is confirmed with one poll; a 0xAA among other bytes is not.
        const std::vector<Bytes> expected =
            chunk == 1
                ? std::vector<Bytes>{StreamCodeRequest(0x2000), {CMD_POLL}, {CMD_POLL}, {CMD_STREAM_END}}
                : std::vector<Bytes>{StreamCodeRequest(0x2000), {CMD_STREAM_END}};
        EXPECT_EQ(requests, expected) << "chunk " << chunk;
        // Nothing of the stream is left to be taken for the next reply.
        ASSERT_EQ(b.transact(CommandRequest(CMD_READ_PC)), ReplyStatus::Ok);
        EXPECT_EQ(b.reply.length, 3u) << chunk;
    }
}

TEST(Channel, StreamEndIsSentWhenTheBoardFallsSilent) {
    Bench b({}, {.silentAfter = 0});
    Bytes out(100);
    const auto result = b.channel.streamCode(0, out, kVexoLinkProfile.reply, kVexoLinkProfile.drainMs);
    EXPECT_EQ(result.received, 0u);
    EXPECT_EQ(result.status, ReplyStatus::NoReply);
    EXPECT_EQ(b.qlb.requestCount(), 2u) << "the stream request and its end";
}

// The debug IP silent at the stream request, or at the poll that confirms a one-byte chunk of 0xAA:
// the read ends as the silent IP, no 0xAA reaches the buffer, and the stream is ended.
TEST(Channel, StreamWithTheIpSilentStoresNoAa) {
    struct Case {
        const char *what;
        size_t chunk;
        unsigned silentFrom;
        size_t received;
    } cases[] = {{"at the stream request", 512, 1, 0},
                 {"at the stream request, one-byte chunks", 1, 1, 0},
                 {"at the poll after a one-byte chunk 0xAA", 1, 2, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(qlbsim::BoardConfig{.streamChunk = c.chunk}, {.ipSilentFrom = c.silentFrom});
        for (uint32_t a = 0; a < 100; ++a)
            b.target.writeCode(a, 0xAA);
        Bytes out(100, 0x11);
        const auto result = b.channel.streamCode(0, out, kVexoLinkProfile.reply, kVexoLinkProfile.drainMs);
        EXPECT_EQ(result.status, ReplyStatus::IpSilent);
        EXPECT_EQ(result.received, c.received);
        EXPECT_EQ(out, Bytes(100, 0x11)) << "no 0xAA is taken for code";
        EXPECT_EQ(b.qlb.requests(), (std::vector<Bytes>{StreamCodeRequest(0), {CMD_POLL}, {CMD_STREAM_END}}));
    }
}

// The debug IP silent during a block write of either firmware: the board takes the data as data (it
// writes nothing and answers nothing), and the next request gets the lone 0xAA.
TEST(Channel, BlockWriteDataWithTheIpSilentAreNeverRequests) {
    for (const Firmware fw : {Firmware::Older, Firmware::Current}) {
        SCOPED_TRACE(fw == Firmware::Older ? "older" : "current");
        for (const bool absent : {false, true}) {
            Bench b(qlbsim::BoardConfig{.ipPresent = !absent},
                    {.ipSilentFrom = absent ? std::nullopt : std::optional(1u)});
            // Data that read as requests would each be answered: a poll, a PC read, a code read.
            const Bytes data{CMD_POLL, CMD_READ_PC, CMD_READ_CODE, 0, 0, 0, 4, CMD_POLL};
            ASSERT_TRUE(b.channel.writeCodeBlock(fw, 0x40, data));
            Reply stray;
            EXPECT_EQ(b.pipes.readPipe0(stray.bytes), 0u) << "the data are not answered";
            EXPECT_EQ(b.transact(CommandRequest(CMD_READ_PC)), ReplyStatus::IpSilent);
            EXPECT_EQ(b.qlb.requests(),
                      (std::vector<Bytes>{
                          BlockWriteHeader(fw, 0x40, uint32_t(data.size())), {CMD_READ_PC}, {CMD_POLL}}));
            EXPECT_EQ(b.qlb.protocolErrors(), 0u);
            for (uint32_t a = 0; a < data.size(); ++a)
                EXPECT_EQ(b.target.readCode(0x40 + a), 0) << "nothing is written without the IP";
        }
    }
}

} // namespace

// Identifying the board and connecting the debug IP: the messages, the answers and the link flags.
#include <deque>

#include "app/link/UsbLink.h"
#include "tests/link/LinkBench.h"

#include <gtest/gtest.h>

using namespace linktest;
using platform::MessageAnswer;

namespace {

// A device that answers each PIPE01 request with the next scripted reply (none when the script is out).
class ScriptedDevice : public board::DeviceSide {
  public:
    // The scripted replies, taken in order. Each pipe-1 write consumes at most one reply.
    std::deque<board::Bytes> replies;
    // Returned by attached(), so a case can present no board at all.
    bool present = true;
    void onPipe1(std::span<const uint8_t>) override {
        // Once the script is empty, a request gets no reply and the next read returns 0.
        if (replies.empty()) return;
        pending.push_back(replies.front());
        replies.pop_front();
    }
    void onPipe2(std::span<const uint8_t>) override {}
    // Returns one whole pending reply per read, or 0 when none is queued. The copy is not bounded,
    // so the buffer must hold the whole reply.
    size_t readPipe0(std::span<uint8_t> buffer) override {
        if (pending.empty()) return 0;
        const board::Bytes next = pending.front();
        pending.pop_front();
        std::copy(next.begin(), next.end(), buffer.begin());
        return next.size();
    }
    bool attached() const override { return present; }

  private:
    // Replies already requested but not yet read.
    std::deque<board::Bytes> pending;
};

const board::Bytes Tvn305{'T', 'V', 'N', ' ', '3', '.', '0', '5'};
const board::Bytes ResetOk{0, 0, 0, 0};

// One connect scenario: the board's presence and replies, the answers queued for the message
// boxes, the CPU interface, and the expected outcome (result, both link flags, message texts and
// transport opens).
struct ConnectCase {
    const char *name;
    bool present;
    std::vector<board::Bytes> replies;
    std::vector<MessageAnswer> answers;
    uint8_t cpuInterface;
    bool connected, boardOpen;
    std::vector<std::string> texts;
    int opens;
};

class Connect : public testing::TestWithParam<ConnectCase> {};

TEST_P(Connect, MessagesAnswersAndFlags) {
    const ConnectCase &c = GetParam();
    ScriptedDevice device;
    device.present = c.present;
    device.replies.assign(c.replies.begin(), c.replies.end());
    Bench bench(device);
    // The interface decides which message reports an absent debug IP: JtagMessage for CI_JTAG,
    // WyrlMessage for CI_KEWT.
    ProjectSettings.CpuInterface = c.cpuInterface;
    // The answers are queued before connecting. A box with no queued answer ends the connect, as
    // NoBoardCancelByDefault shows.
    for (MessageAnswer answer : c.answers)
        bench.messages.Answer(answer);

    EXPECT_EQ(UsbConnect(), c.connected);
    EXPECT_EQ(UsbIpConnected.load(), c.connected);
    EXPECT_EQ(UsbBoardOpen.load(), c.boardOpen);
    EXPECT_EQ(bench.messages.Texts(), c.texts);
    // Every box, whatever its text, carries the connection caption and Retry and Cancel buttons.
    for (const auto &message : bench.messages.Messages()) {
        EXPECT_EQ(message.caption, ConnectionCaption);
        EXPECT_EQ(message.buttons, platform::MessageButtons::RetryCancel);
    }
    EXPECT_EQ(bench.opens, c.opens) << "every retry of the board step opens a fresh transport";
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, Connect,
    testing::Values(
        ConnectCase{"NoBoardCancelByDefault", false, {}, {}, CI_JTAG, false, false, {CableMessage}, 1},
        ConnectCase{"WrongIdentityClosedThenRetried",
                    true,
                    {{'X', 'Y', 'Z', 0, '3', '.', '0', '5'}, Tvn305, ResetOk},
                    {MessageAnswer::Retry},
                    CI_JTAG,
                    true,
                    true,
                    {CableMessage},
                    2},
        ConnectCase{
            "ThreeByteIdentity", true, {{'T', 'V', 'N'}}, {}, CI_JTAG, false, true, {CableMessage}, 1},
        ConnectCase{"IpAbsentOverJtag", true, {Tvn305, {0xAA}}, {}, CI_JTAG, false, true, {JtagMessage}, 1},
        ConnectCase{"IpAbsentOverWyrl", true, {Tvn305, {0xAA}}, {}, CI_KEWT, false, true, {WyrlMessage}, 1},
        ConnectCase{"ResetReplyWithNonZeroFirstByte",
                    true,
                    {Tvn305, {0x55, 0, 0, 0}},
                    {},
                    CI_JTAG,
                    true,
                    true,
                    {},
                    1},
        ConnectCase{"ResetReplyTooLong",
                    true,
                    {Tvn305, {0, 0, 0, 0, 0}},
                    {},
                    CI_JTAG,
                    false,
                    true,
                    {CableMessage},
                    1},
        ConnectCase{"ResetAnsweredTwiceByAaThenRetried",
                    true,
                    {Tvn305, {0xAA}, {0xAA}, ResetOk},
                    {MessageAnswer::Retry, MessageAnswer::Retry},
                    CI_KEWT,
                    true,
                    true,
                    {WyrlMessage, WyrlMessage},
                    1},
        ConnectCase{"ResetNotAnswered", true, {Tvn305}, {}, CI_JTAG, false, true, {CableMessage}, 1}),
    [](const testing::TestParamInfo<ConnectCase> &info) { return std::string(info.param.name); });

TEST(Connect, ThreeByteIdentityReadsAsOlderFirmware) {
    ScriptedDevice device;
    // The matrix's ThreeByteIdentity case fails only because no reset reply follows. With ResetOk
    // scripted, the short identity connects.
    device.replies = {{'T', 'V', 'N'}, ResetOk};
    Bench bench(device);
    // A three-byte reply is still "TVN": the missing version reads as zeros.
    EXPECT_TRUE(UsbConnect());
    EXPECT_EQ(UsbFirmware(), board::Firmware::Older);
}

TEST(Connect, CloseClearsBothFlags) {
    ScriptedDevice device;
    device.replies = {Tvn305, ResetOk};
    Bench bench(device);
    ASSERT_TRUE(UsbConnect());
    UsbClose();
    EXPECT_FALSE(UsbBoardOpen);
    EXPECT_FALSE(UsbIpConnected);
}

// A disconnect closes the board but keeps the debug IP's flag, so the next connect identifies the
// board and does not reset the debug IP again.
TEST(Connect, DisconnectKeepsTheDebugIpFlag) {
    // The simulated board over plain memories answers like a real one, so a connect succeeds
    // without scripting.
    qlbsim::MemoryTarget target;
    qlbsim::QlbBoard qlb(target);
    Bench bench(qlb);
    ASSERT_TRUE(UsbConnect());
    UsbDisconnect();
    EXPECT_FALSE(UsbBoardOpen);
    EXPECT_TRUE(UsbIpConnected);
    // The log is cleared so that only the second connect's writes are counted. A single write, the
    // identify, shows the debug IP was not reset again.
    bench.writes.clear();
    ASSERT_TRUE(UsbConnect());
    ASSERT_EQ(bench.writes.size(), 1u);
    EXPECT_EQ(bench.writes[0].bytes[0], board::CMD_IDENTIFY);
}

TEST(Connect, IdentifyCarriesTheProjectsChainAndClock) {
    qlbsim::MemoryTarget target;
    qlbsim::QlbBoard qlb(target);
    Bench bench(qlb);
    // The chain settings get distinct values, so the expected frame shows them as bytes 2 to 5 in
    // order.
    ProjectSettings.IrPrefix = 1, ProjectSettings.IrPostfix = 2, ProjectSettings.DrPrefix = 3;
    ProjectSettings.DrPostfix = 4, ProjectSettings.ClkFreq = 65535;
    ASSERT_TRUE(UsbConnect());
    ASSERT_FALSE(bench.writes.empty());
    EXPECT_EQ(bench.writes[0].bytes, (board::Bytes{1, 1, 1, 2, 3, 4, 127, 1}));
    ProjectSettings.ClkFreq = 0;
    // UsbClose clears both flags, so the next connect starts with a fresh identify as its first
    // write.
    UsbClose();
    bench.writes.clear();
    ASSERT_TRUE(UsbConnect());
    EXPECT_EQ(bench.writes[0].bytes[6], 1) << "a clock of 0 still divides by 1";
}

} // namespace

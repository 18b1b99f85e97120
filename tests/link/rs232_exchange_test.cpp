// The serial exchange under faults: a lost byte, a silent board, a stray byte, no debug IP, a port
// that cannot be opened; and the run to an address ending on either halted state.
#include <filesystem>
#include <fstream>

#include "app/link/Progress.h"
#include "app/link/Rs232Session.h"
#include "app/link/Rs232TargetOps.h"
#include "tests/link/Rs232Bench.h"

#include <gtest/gtest.h>

using namespace rs232test;
using platform::MessageAnswer;
using rs232::Bytes;

namespace {

// Builds a fault set that differs from the default only in dropByte, the count of the board's
// reply byte that goes missing.
qlbsim::SerialFaults Drop(unsigned n) {
    qlbsim::SerialFaults f;
    f.dropByte = n;
    return f;
}

// The board answers IDM address a with a + 1, so every one of the 256 mirror cells can be checked
// against its own address after the repeated frame.
TEST(Rs232Exchange, ADroppedByteIsRecoveredWithoutAWord) {
    // Bytes 1..6 answer the board query, 7 the IP version: byte 20 falls inside the IDM read.
    Rs232Bench bench(ARCH_GARRET, Drop(20));
    for (unsigned a = 0; a < 256; ++a)
        bench.target.writeIdm(uint8_t(a), uint8_t(a + 1));
    ASSERT_TRUE(bench.Connect());
    StatusPollEnabled = true;
    Rs232ReadIdm();
    for (unsigned a = 0; a < 256; ++a)
        ASSERT_EQ(CpuState.Iram[a].Value, uint8_t(a + 1)) << a;
    EXPECT_TRUE(bench.messages.Messages().empty());
    EXPECT_TRUE(Rs232IpConnected);
    EXPECT_TRUE(StatusPollEnabled) << "nothing was asked, so the poll goes on";
    // The frame went twice, with a resynchronisation between.
    const auto frames = bench.Frames();
    // Exactly two writes: the IDM frame and its one repeat, with no extra request in between.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], frames[1]);
    // The bench clock must have moved on by at least 3000 ms, so the resend came only after the
    // wait.
    EXPECT_GE(bench.clock.nowMs(), 3000);
}

// Once the board goes quiet, the link asks the user once, and a Cancel answer drops both
// connection flags, stops the status poll and posts one project close.
TEST(Rs232Exchange, ASilentBoardAsksOnceAndCancelClosesTheProject) {
    qlbsim::SerialFaults faults;
    faults.silentAfter = 7; // the handshake's seven bytes, then nothing
    Rs232Bench bench(ARCH_GARRET, faults);
    ASSERT_TRUE(bench.Connect());
    StatusPollEnabled = true;
    // Answers are queued before the call that will ask for them.
    bench.messages.Answer(MessageAnswer::Cancel);
    // A reset is eight exchanges: after the first fails nothing more goes out.
    Rs232Reset();
    const auto texts = bench.messages.Texts();
    ASSERT_EQ(texts, (std::vector<std::string>{Rs232DataMessage}));
    EXPECT_EQ(bench.messages.Messages()[0].caption, Rs232Caption);
    EXPECT_EQ(bench.messages.Messages()[0].buttons, platform::MessageButtons::RetryCancel);
    EXPECT_FALSE(Rs232IpConnected);
    EXPECT_FALSE(Rs232BoardConnected);
    EXPECT_FALSE(StatusPollEnabled);
    // The close is only posted, so it is counted after the pump runs the posted work.
    bench.pump.RunPosted();
    EXPECT_EQ(PostedCloses(), 1);
    // Operations made after the link is lost must neither write to the port nor ask the user
    // again.
    const size_t sent = bench.writes.size();
    Rs232ReadSfrs();
    Rs232Go();
    EXPECT_EQ(bench.writes.size(), sent) << "a lost link sends nothing";
    EXPECT_EQ(bench.messages.Texts().size(), 1u);
}

// Each Retry answer starts another wait and another message, so two queued answers lead to two
// messages.
TEST(Rs232Exchange, RetryAsksAgainAfterEachResynchronisedWait) {
    qlbsim::SerialFaults faults;
    faults.silentAfter = 7;
    Rs232Bench bench(ARCH_GARRET, faults);
    ASSERT_TRUE(bench.Connect());
    // Answers are used in the order they were queued: Retry first, then Cancel.
    bench.messages.Answer(MessageAnswer::Retry);
    bench.messages.Answer(MessageAnswer::Cancel);
    Rs232ReadStatus();
    EXPECT_EQ(bench.messages.Texts().size(), 2u);
    // 3000 ms, then two waits of 5000 ms after resynchronisations.
    EXPECT_GE(bench.clock.nowMs(), 13000);
    EXPECT_FALSE(Rs232IpConnected);
}

// Both single-byte reads must still land in the right cells; the SFR mirror is indexed from 0x80,
// so SFR 0xE0 is Sfr[0x60].
TEST(Rs232Exchange, AStrayByteBetweenRepliesIsDropped) {
    qlbsim::SerialFaults faults;
    faults.strayAfter = 8; // right after the first reply byte after the handshake
    Rs232Bench bench(ARCH_GARRET, faults);
    bench.target.writeIdm(0x10, 0x77);
    bench.target.writeSfr(0xE0, 0x66);
    ASSERT_TRUE(bench.Connect());
    Rs232ReadIdmByte(0x10);
    Rs232ReadSfrByte(0xE0);
    EXPECT_EQ(CpuState.Iram[0x10].Value, 0x77);
    EXPECT_EQ(CpuState.Sfr[0x60].Value, 0x66);
    EXPECT_TRUE(bench.messages.Messages().empty());
}

// With strayAfter at 0, the extra byte comes before any reply, and the board query must still
// parse the versions.
TEST(Rs232Exchange, GarbageBeforeTheBoardQueryIsDropped) {
    qlbsim::SerialFaults faults;
    faults.strayAfter = 0;
    Rs232Bench bench(ARCH_GARRET, faults);
    ASSERT_TRUE(bench.Connect());
    EXPECT_EQ(ProjectSettings.QlbVersion, "3.05");
    EXPECT_EQ(ProjectSettings.IpVersion[0], 4);
}

// The board query succeeds, so the board flag and QlbVersion are set, but the session fails when
// the IP version byte is missing.
TEST(Rs232Exchange, NoIpVersionByteAsksForTheDebugIpCore) {
    qlbsim::SerialFaults faults;
    faults.noIp = true;
    Rs232Bench bench(ARCH_GARRET, faults);
    ProjectSettings.Upload = 1;
    EXPECT_FALSE(Rs232OpenSession());
    EXPECT_EQ(bench.messages.Texts(), (std::vector<std::string>{Rs232IpMessage}));
    EXPECT_TRUE(Rs232BoardConnected);
    EXPECT_FALSE(Rs232IpConnected);
    EXPECT_EQ(ProjectSettings.QlbVersion, "3.05");
}

// Connecting must not re-enable a poll that was turned off while busy; only Rs232ReadStatus turns
// it back on.
TEST(Rs232Exchange, HandshakeSetsTheVersionsAndLeavesThePollAlone) {
    Rs232Bench bench;
    StatusPollBusy = true;
    StatusPollEnabled = false;
    ASSERT_TRUE(bench.Connect());
    EXPECT_EQ(ProjectSettings.QlbConnected, 1);
    EXPECT_EQ(ProjectSettings.IpVersionValid, 1);
    EXPECT_FALSE(StatusPollEnabled) << "only the poll's own exchange turns polling back on";
    Rs232ReadStatus();
    EXPECT_TRUE(StatusPollEnabled);
}

// The session start: two handshakes around the reset, the transfers under their captions, then the
// target's state; the progress box goes before the windows are restored.
TEST(Rs232Session, StartTransfersUnderItsCaptionsAndReadsTheState) {
    // The link creates and owns each progress view through the hook, so the recorder keeps what it
    // sees in function-local statics that outlive the view and stay readable after the session.
    struct Recorder : ProgressView {
        void SetCaption(const std::string &caption) override { Captions().push_back(caption); }
        void SetPercent(int percent) override { Percents().push_back(percent); }
        static std::vector<std::string> &Captions() {
            static std::vector<std::string> c;
            return c;
        }
        static std::vector<int> &Percents() {
            static std::vector<int> p;
            return p;
        }
    };
    // The statics last for the whole test run, so they are emptied before this test uses them.
    Recorder::Captions().clear();
    Recorder::Percents().clear();
    Rs232Bench bench;
    bench.Image(0x900, 9);
    bench.target.writeIdm(0x7F, 0x31);
    bench.target.setPc(0x1234);
    LinkHooks.CreateProgress = [] { return std::unique_ptr<ProgressView>(new Recorder); };
    // The hook is a captureless lambda, so it can reach the counter only through a static, which
    // is reset here.
    static int restored = 0;
    restored = 0;
    LinkHooks.RestoreAfterConnect = [] { ++restored; };
    ProjectSettings.Upload = 1;
    ProjectSettings.Download = 1;
    ASSERT_TRUE(Rs232OpenSession());
    EXPECT_EQ(Recorder::Captions(), (std::vector<std::string>{"Program memory upload. Please wait...",
                                                              "Program memory download. Please wait..."}));
    // Only the last percent is checked; the steps on the way to it may vary.
    EXPECT_EQ(Recorder::Percents().back(), 100);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(CpuState.Iram[0x7F].Value, 0x31);
    EXPECT_EQ(CpuState.Pc, 0u) << "the debug IP was reset before the transfer";
    // The reset byte goes between the two handshakes.
    const auto query = rs232::SER_BOARD_QUERY;
    std::vector<size_t> queries;
    size_t reset = 0;
    for (size_t i = 0; i < bench.writes.size(); ++i) {
        if (bench.writes[i] == query) queries.push_back(i);
        if (bench.writes[i] == Bytes{0x1C}) reset = i;
    }
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_LT(queries[0], reset);
    EXPECT_LT(reset, queries[1]);
    // The upload must have reached the board: each of the 0x900 image bytes is compared with the
    // board's code memory.
    for (uint32_t a = 0; a < 0x900; ++a)
        ASSERT_EQ(bench.target.readCode(a), CodeMemory[a]) << a;
    EXPECT_TRUE(bench.messages.Messages().empty());
}

// ---- ports that cannot be used ----

TEST(Rs232Port, DevicesThatAreNoSerialPortSayWhy) {
    // Three paths that are not serial ports: a missing path, a plain file and /dev/null. Each must
    // fail to open with one message.
    const auto dir = std::filesystem::temp_directory_path() / "rs232_port_test";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "plain.txt").string();
    std::ofstream(file) << "x";
    const std::string paths[] = {(dir / "missing").string(), file, "/dev/null"};
    for (const std::string &path : paths) {
        Rs232Bench bench;
        // Clearing CreatePort makes the session open the real termios port at DevicePath instead
        // of the bench's simulated one.
        Rs232LinkConfig.CreatePort = nullptr; // the real termios port
        Rs232LinkConfig.DevicePath = path;
        EXPECT_FALSE(Rs232OpenSession()) << path;
        const auto messages = bench.messages.Messages();
        ASSERT_EQ(messages.size(), 1u) << path;
        EXPECT_EQ(messages[0].caption, "Connection error");
        // The text must begin with the board message, CRLF, the path and ": ".
        EXPECT_EQ(messages[0].text.rfind(std::string(Rs232BoardMessage) + "\r\n" + path + ": ", 0), 0u)
            << messages[0].text;
        // The 4 counts the CRLF and ": ", so a longer text shows that a reason follows the path.
        EXPECT_GT(messages[0].text.size(), std::string(Rs232BoardMessage).size() + path.size() + 4);
        EXPECT_FALSE(Rs232PortOpen());
    }
    std::filesystem::remove_all(dir);
}

TEST(Rs232Port, ComPortsFollowTheEnvironment) {
    Rs232Bench bench;
    // With no explicit device path, the path is taken from VEXO_COM1 or VEXO_COM2, depending on
    // QlbInterface.
    Rs232LinkConfig.DevicePath.clear();
    setenv("VEXO_COM1", "/dev/one", 1);
    setenv("VEXO_COM2", "/dev/two", 1);
    ProjectSettings.QlbInterface = QI_COM1;
    EXPECT_EQ(Rs232DevicePath(), "/dev/one");
    ProjectSettings.QlbInterface = QI_COM2;
    EXPECT_EQ(Rs232DevicePath(), "/dev/two");
    // Unset so that later tests in the process do not pick up these devices.
    unsetenv("VEXO_COM1");
    unsetenv("VEXO_COM2");
}

// ---- run to ----

TEST(Rs232RunTo, EndsOnBreakState2AtTheAddress) {
    Rs232Bench bench;
    ASSERT_TRUE(bench.Connect());
    // Run to 0x300 on the default bench must stop there in state 2, with Pc at 0x300.
    Rs232RunTo(0x300);
    EXPECT_EQ(TargetRunState, 2);
    EXPECT_EQ(CpuState.Pc, 0x300u);
    const auto frames = bench.Frames();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0], (Bytes{0x1B, 0x10, 0x02, 0x02}));
    // Loads the target address 0x300 in the same layout as the code-breakpoint frame in the frames
    // test.
    EXPECT_EQ(frames[1], (Bytes{0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x1D, 0x14, 0x02}));
    EXPECT_EQ(frames[2], (Bytes{0x12, 0x14, 0x02}));
    EXPECT_EQ(frames[3], (Bytes{0x14, 0x02}));
    // The run ends by reading the PC.
    EXPECT_EQ(frames.back(), (Bytes{0x10, 0x02, 0x02}));
}

TEST(Rs232RunTo, EndsOnState0WhenTheTargetHaltsElsewhere) {
    Rs232Bench bench;
    ASSERT_TRUE(bench.Connect());
    // After a few polls the target is halted from outside (state 0), far from the address.
    static qlbsim::QlbBoard *board = nullptr;
    static int polls = 0;
    board = &bench.qlb;
    polls = 0;
    LinkHooks.StopRequested = [] {
        if (++polls == 3) {
            // On the third poll, a stop command goes straight to the board; its reply is read off
            // here so that it never reaches the link's port.
            board->onPipe1(board::CommandRequest(board::CMD_STOP));
            uint8_t reply[8];
            board->readPipe0(reply);
        }
        // Returning false means the link is never asked to stop; the halt comes only from the
        // board.
        return false;
    };
    Rs232RunTo(0xFF0000);
    EXPECT_EQ(TargetRunState, 0);
    // Fewer than 10 polls shows the run ended soon after the outside halt.
    EXPECT_LT(polls, 10);
    EXPECT_NE(CpuState.Pc, 0xFF0000u);
}

// When a stop is asked for at the first poll, the halt frame is the second-to-last write and the
// board stops running.
TEST(Rs232RunTo, StopHaltsTheTarget) {
    Rs232Bench bench;
    ASSERT_TRUE(bench.Connect());
    LinkHooks.StopRequested = [] { return true; };
    Rs232RunTo(0xFF0000);
    const auto frames = bench.Frames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[frames.size() - 2], (Bytes{0x13, 0x14, 0x02}));
    EXPECT_FALSE(bench.qlb.running());
}

} // namespace

// A board that stops answering: silence, a pulled cable, a debug IP gone, and the board killed during a
// go. Each ends the connection with one message and one post; the exports then return at once without
// board traffic (each AG_Init posting the end again), and a new connect works again.

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/wait_for.h"

using agditest::BoardServer;
using agditest::LoadedHost;

namespace {

enum class Loss { Silence, Disconnect, IpGone };

void Inflict(BoardServer &server, Loss loss) {
    qlbsim::Faults faults;
    qlbsim::BoardConfig config;
    switch (loss) {
    case Loss::Silence:
        faults.silentAfter = server.board().requestCount();
        server.board().setFaults(faults);
        break;
    case Loss::Disconnect:
        faults.disconnectAfter = server.board().requestCount();
        server.board().setFaults(faults);
        break;
    case Loss::IpGone:
        config.ipPresent = false;
        server.board().setConfig(config);
        break;
    }
}

} // namespace

TEST(DriverLoss, EachLossGivesOneMessageOnePostAndQuietExports) {
    const struct {
        Loss loss;
        const char *text;
    } cases[] = {
        {Loss::Silence,
         "No connection with Qelbrin.\nPlease check USB cable between QLB board and PC Workstation"},
        {Loss::Disconnect,
         "No connection with Qelbrin.\nPlease check USB cable between QLB board and PC Workstation"},
        {Loss::IpGone, "No connection with debug IP.\nPlease check JTAG connection between QLB and debug IP"},
    };
    const testing_support::HangGuard guard(240);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        BoardServer server;
        auto host = LoadedHost();
        ASSERT_EQ(host->connect(), 0u);
        Inflict(server, c.loss);
        // The status poll finds it.
        ASSERT_TRUE(host->waitForPost(AG_MSG_ENDED));
        const std::vector<agdihost::Box> boxes = host->boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Connection error");
        EXPECT_EQ(boxes[0].text, c.text);
        const size_t traffic = server.log().size();
        uint8_t bytes[4];
        uint32_t value = 0;
        // Quiet: none of them reaches the board (nor waits for it: a reply never comes).
        EXPECT_EQ(host->read(0x01000000, bytes, 4), 1u);
        EXPECT_EQ(host->write(0x01000000, bytes, 4), 1u);
        EXPECT_EQ(host->AllReg(1, nullptr), 1u);
        EXPECT_EQ(host->RegAcc(1, 0x500, &value), 1u);
        EXPECT_EQ(host->GoStep(2, 1, nullptr), 0u);
        EXPECT_EQ(host->GoStep(1, 0, nullptr), 0u);
        EXPECT_EQ(host->BreakFunc(1, 0, &value, nullptr), nullptr);
        EXPECT_EQ(host->HistFunc(3, 0, 0), 0);
        EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
        // The reset and both ends are AG_Init calls made while lost: each posts again.
        host->Init(AG_INIT_RESET, nullptr);
        host->end();
        host->end();
        EXPECT_EQ(server.log().size(), traffic);
        EXPECT_EQ(host->posts(), std::vector<uintptr_t>(4, AG_MSG_ENDED));
        EXPECT_EQ(host->boxes().size(), 1u);

        BoardServer fresh;
        EXPECT_EQ(host->connect(), 0u);
        uint8_t byte = 0;
        EXPECT_EQ(host->read(0xF0000000, &byte, 1), 0u);
        host->end();
    }
}

TEST(DriverLoss, BoardKilledDuringAGoEndsTheGo) {
    const testing_support::HangGuard guard(120);
    BoardServer server({}, std::make_unique<qlbsim::CoreTarget>(1));
    auto host = LoadedHost();
    ASSERT_EQ(host->connect(), 0u);
    const uint8_t loop[] = {0x80, 0xFE}; // SJMP $
    ASSERT_EQ(host->write(0xFF000000, loop, 2, 3), 0u);
    const size_t before = server.board().requestCount();
    auto go = std::async(std::launch::async, [&] { return host->GoStep(4, 0, nullptr); });
    // The go has reached the board.
    ASSERT_TRUE(testing_support::WaitFor([&] { return server.board().requestCount() != before; },
                                         testing_support::Nap));
    Inflict(server, Loss::Disconnect);
    go.wait(); // the loop never ends by itself: only the loss ends the go
    EXPECT_TRUE(host->waitForPost(AG_MSG_ENDED));
    uint8_t byte = 0;
    EXPECT_EQ(host->read(0xF0000000, &byte, 1), 1u);
    EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
    host->end();
    EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED, AG_MSG_ENDED})) << "the end posts again";
    EXPECT_EQ(host->boxes().size(), 1u);
}

TEST(DriverLoss, ShortStrayAndLoneIpSilentRepliesNeverCrash) {
    qlbsim::Faults shortReplies;
    shortReplies.shortBy = 2;
    qlbsim::Faults stray;
    stray.strayAfter = 12;
    for (const qlbsim::Faults &faults : {shortReplies, stray}) {
        BoardServer server;
        auto host = LoadedHost();
        const bool connected = host->connect() == 0;
        if (connected) {
            server.board().setFaults(faults);
            std::vector<uint8_t> bytes(300);
            host->read(0x01000000, bytes.data(), 300);
            host->read(0xF0000000, bytes.data(), 256);
            host->read(0xFF000000, bytes.data(), 300);
            host->GoStep(2, 3, nullptr);
        }
        // A failed connect or a loss (which shows its message) posts once, and the end once more.
        const bool lost = !connected || !host->boxes().empty();
        host->end();
        EXPECT_EQ(host->posts(), std::vector<uintptr_t>(lost ? 2 : 1, AG_MSG_ENDED));
    }
}

// With the code cache on too: a read whose transfer the board did not take is not answered from the image.
TEST(DriverLoss, BoardKilledDuringABlockWriteOrAStream) {
    for (const char *options : {"-U1", "-U1 -C1"})
        for (int during : {2, 0}) { // the block write's header; the stream request after an upload
            SCOPED_TRACE(std::string(options) + ", during " + std::to_string(during));
            BoardServer server;
            auto host = LoadedHost("8051", options);
            ASSERT_EQ(host->connect(), 0u);
            std::vector<uint8_t> program(9000, 0x22);
            ASSERT_EQ(host->write(0xFF000000, program.data(), uint32_t(program.size()), 3), 0u);
            uint8_t byte = 0;
            if (during == 0) {
                ASSERT_EQ(host->read(0xFF000000, &byte, 1), 0u);
            }
            qlbsim::Faults faults;
            faults.disconnectAfter = server.board().requestCount() + during;
            server.board().setFaults(faults);
            std::vector<uint8_t> code(5000);
            EXPECT_EQ(host->read(0xFF000000 + (during == 0 ? 0x3000 : 0), code.data(), uint32_t(code.size())),
                      2u);
            EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
            EXPECT_EQ(host->boxes().size(), 1u);
            host->end();
        }
}

// A request answered with the lone 0xAA whose confirming poll is answered as usual: the 0xAA is the
// reply, for a read as for a write, and the session goes on.
TEST(DriverLoss, ALoneAAWithAnAnsweredPollIsTheReply) {
    BoardServer server;
    auto host = LoadedHost();
    agdihost::AgdiHost::setTimeScale(1.0); // the status poll once a second: seldom the request hit
    ASSERT_EQ(host->connect(), 0u);
    server.target().writeXdm(0x10, 0x5A);
    qlbsim::Faults faults;
    faults.ipSilentAt = server.board().requestCount() + 1;
    server.board().setFaults(faults);
    uint8_t byte = 0;
    EXPECT_EQ(host->read(0x01000010, &byte, 1), 0u);
    // The read's own reply, unless the status poll took the fault's request just before it.
    const std::vector<std::string> log = server.log();
    const auto read = std::find(log.rbegin(), log.rend(), "P1 0E00001001");
    ASSERT_NE(read, log.rend());
    EXPECT_EQ(byte, *(read - 1) == "P0 AA" ? 0xAA : 0x5A);
    faults.ipSilentAt = server.board().requestCount() + 1;
    server.board().setFaults(faults);
    EXPECT_EQ(host->write(0x01000010, &byte, 1), 0u);
    EXPECT_TRUE(host->boxes().empty());
    EXPECT_TRUE(host->posts().empty());
    EXPECT_EQ(host->read(0x01000010, &byte, 1), 0u) << "the session goes on";
    host->end();
}

// A close while the status poll waits for a silent board's reply ends that wait instead of sitting out
// the reply time-out: the poll gives no verdict (no "Connection error"), and the reconnect that closed
// it is the next thing the board hears. The closed connection posts its end, and the failed connect,
// which leaves the target lost, posts again.
TEST(DriverLoss, CloseDoesNotWaitForThePollsReply) {
    const testing_support::HangGuard guard(120);
    BoardServer server;
    agdihost::AgdiHost::setTimeScale(1.0); // the poll's reply time-out is the full 5 s
    auto host = LoadedHost();
    ASSERT_EQ(host->connect(), 0u);
    qlbsim::Faults faults;
    faults.silentAfter = server.board().requestCount();
    server.board().setFaults(faults);
    // The poll's CMD_POLL reaches the silent board; its reply is now being waited for.
    const auto polled = [&server] { return server.requests().back() == "06"; };
    ASSERT_TRUE(testing_support::WaitFor(polled, testing_support::Nap));
    agdihost::AgdiHost::setTimeScale(0.01); // the reconnect's own waits, against the silent board
    EXPECT_EQ(host->connect(), 1u);
    EXPECT_TRUE(host->boxes().empty());
    EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED, AG_MSG_ENDED}));
    host->end();
    agdihost::AgdiHost::setTimeScale(0.1);
}

// A poll stopped while its reply is still on its way (the board answers it only later): the next exchange
// waits for that reply and drops it, so that the SFR read after the stop gets the target's bytes and not
// the poll's run state.
TEST(DriverLoss, APollReplyThatComesAfterTheStopIsNotTakenByTheNextExchange) {
    const testing_support::HangGuard guard(120);
    BoardServer server;
    agdihost::AgdiHost::setTimeScale(1.0); // the poll's reply time-out is the full 5 s
    auto host = LoadedHost("8051", "-U1 -T1 -MD/tmp");
    ASSERT_EQ(host->connect(), 0u);
    server.target().writeSfr(0x92, 0x03);
    qlbsim::Faults faults;
    faults.holdPollReply = true;
    server.board().setFaults(faults);
    ASSERT_TRUE(
        testing_support::WaitFor([&] { return server.board().holdingReply(); }, testing_support::Nap));
    // The download's first phase stops the poll and, with nothing to do, sends nothing.
    EXPECT_EQ(host->Init(AG_INIT_FLASH_ERASE, nullptr), 0u);
    server.board().releaseHeld(20);
    const size_t from = server.requests().size();
    uint8_t value = 0;
    EXPECT_EQ(host->read(0xF0000092, &value, 1), 0u);
    EXPECT_EQ(value, 0x03);
    const std::vector<std::string> all = server.requests();
    EXPECT_EQ(std::vector<std::string>(all.begin() + from, all.end()),
              (std::vector<std::string>{"0D8040", "0DC040"}));
    EXPECT_TRUE(host->boxes().empty());
    host->end();
    agdihost::AgdiHost::setTimeScale(0.1);
}

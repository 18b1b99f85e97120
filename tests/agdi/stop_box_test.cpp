// A host that shows the driver's message boxes on its window thread, where its user presses Stop. The
// board falls silent while a go polls it, or while nothing runs and the status poll asks it; the user
// presses Stop while that exchange waits for its reply. The stop waits for the link, which the exchange
// holds until its time-out: a driver that then showed "Connection error" while it still held the link
// would wait for the window thread, which waits in the stop for the link, for ever (the hang guard of the
// round ends the test). The stop returns once the exchange has failed; the box comes after it and is
// served on the window thread; the exports that follow answer as after a loss.

#include <future>
#include <string>

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"
#include "tests/agdi/window_thread.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/wait_for.h"

using agditest::BoardServer;
using agditest::LoadedHost;

namespace stop_box_test {

// 0000 SJMP 0000: a go runs until it is stopped.
const std::vector<uint8_t> kLoop{0x80, 0xFE};

constexpr const char *kCable =
    "No connection with Qelbrin.\nPlease check USB cable between QLB board and PC Workstation";

struct Round {
    const char *firmware, *device;
    bool go; // a go polls the board; else nothing runs and only the status poll asks it
};

} // namespace stop_box_test

using agditest::Ended;

TEST(DriverStopOnTheBoxThread, AStopWhileTheExchangeOfASilentBoardWaitsReturnsAndTheBoxComesAfterIt) {
    const stop_box_test::Round rounds[] = {{"3.05", "8051", true},
                                           {"3.03", "8051", true},
                                           {"3.05", "80390", true},
                                           {"3.05", "8051", false},
                                           {"3.03", "8051", false}};
    for (const stop_box_test::Round &r : rounds) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(std::string(r.device) + " on firmware " + r.firmware +
                     (r.go ? ", a go" : ", nothing runs"));
        BoardServer server(agditest::Firmware(r.firmware), std::make_unique<qlbsim::CoreTarget>(1));
        // The link's own time-out (5 s) cut short, long enough for the stop to come while the exchange waits.
        agdihost::AgdiHost::setTimeScale(0.4);
        auto host = LoadedHost(r.device, "-U1");
        ASSERT_EQ(host->connect(), 0u);
        ASSERT_EQ(
            host->write(0xFF000000, stop_box_test::kLoop.data(), uint32_t(stop_box_test::kLoop.size()), 3),
            0u);
        ASSERT_EQ(host->GoStep(2, 1, nullptr), 0u); // the program on the target
        agditest::WindowThread window;
        window.serveBoxes(*host);
        std::future<uint32_t> go;
        if (r.go) {
            const unsigned from = server.board().requestCount();
            go = std::async(std::launch::async, [&] { return host->GoStep(4, 0, nullptr); });
            testing_support::WaitFor([&] { return server.board().requestCount() > from + 2; },
                                     testing_support::Nap); // its step, CMD_GO and a poll
        }
        // From the next request on the board answers nothing; the stop comes when that request is out.
        qlbsim::Faults silent;
        const unsigned before = server.board().requestCount();
        silent.silentAfter = before;
        server.board().setFaults(silent);
        testing_support::WaitFor([&] { return server.board().requestCount() > before; },
                                 testing_support::Nap);
        const uint32_t stop = host->GoStep(1, 0, nullptr);
        EXPECT_EQ(stop, r.go ? 0u : 1u) << (r.go ? "a stop that sent no CMD_STOP" : "nothing ran");
        // Until the box has been shown and answered, and the go has returned.
        testing_support::WaitFor(
            [&] { return window.sent() > 0 && !window.callWaiting() && (!go.valid() || Ended(go)); },
            [&] {
                window.serve();
                testing_support::Nap();
            });
        window.serveAllAndAwaitTheirReturn();
        if (go.valid()) {
            EXPECT_EQ(go.get(), 0u);
        }
        ASSERT_EQ(host->boxes().size(), 1u);
        EXPECT_EQ(host->boxes()[0].caption, "Connection error");
        EXPECT_EQ(host->boxes()[0].text, stop_box_test::kCable);
        EXPECT_TRUE(host->waitForPost(AG_MSG_ENDED));
        // As after a loss: at once, without the board.
        uint8_t byte = 0;
        uint32_t pc = 0;
        EXPECT_EQ(host->read(0xF0000000, &byte, 1), 1u);
        EXPECT_EQ(host->RegAcc(1, 0x500, &pc), 1u);
        EXPECT_EQ(host->AllReg(1, nullptr), 1u);
        EXPECT_EQ(host->GoStep(1, 0, nullptr), 0u);
        EXPECT_EQ(host->GoStep(4, 0, nullptr), 0u);
        EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
        EXPECT_EQ(host->boxes().size(), 1u);
        host->end();
    }
}

// The status poll finds the board silent while nothing runs and shows its box, which waits for the window
// thread. There the user presses Stop, and the host ends the session (AG_Init 0x040C), before it serves the
// box: neither waits for the poll that shows it. One box, served afterwards, and the end's one post.
TEST(DriverStopOnTheBoxThread, AStopAndAnEndWhileThePollsBoxWaitsForTheWindowThreadReturn) {
    const testing_support::HangGuard guard(120);
    BoardServer server;
    auto host = LoadedHost();
    ASSERT_EQ(host->connect(), 0u);
    agditest::WindowThread window;
    window.serveBoxes(*host);
    qlbsim::Faults silent;
    silent.silentAfter = server.board().requestCount();
    server.board().setFaults(silent);
    testing_support::WaitFor([&] { return window.callWaiting(); }, testing_support::Nap);
    EXPECT_EQ(host->GoStep(1, 0, nullptr), 0u) << "after a loss";
    host->end();
    EXPECT_TRUE(window.callWaiting()) << "the box was answered before the end returned";
    window.serveAllAndAwaitTheirReturn();
    ASSERT_EQ(host->boxes().size(), 1u);
    EXPECT_EQ(host->boxes()[0].text, stop_box_test::kCable);
    EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
}

// A host that serves callback 4 on its window thread, reached synchronously from the go's thread (as a
// window message is sent), and sends its stops from that same thread. A stop must never wait for a go
// that waits for that thread: it returns with the go ended (the target halted, Running cleared, the
// registers read, the PC handed over) while the command still waits, and a go that finds a stop
// requested runs no command text. A stop that waits hangs the window thread; the hang guard ends the test.

#include <atomic>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "board/protocol.h"
#include "tests/agdi/board_server.h"
#include "tests/agdi/window_thread.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/soak.h"
#include "tests/support/wait_for.h"

using agditest::BoardServer;
using agditest::LoadedHost;

namespace stop_window_test {

// 0000 NOP; 0001 NOP; 0002 INC 30h; 0004 SJMP 0000
const std::vector<uint8_t> kLoop{0x00, 0x00, 0x05, 0x30, 0x80, 0xFA};

struct Session {
    Session(const char *firmware, const char *device)
        : server(agditest::Firmware(firmware), std::make_unique<qlbsim::CoreTarget>(1)),
          host(LoadedHost(device, "-U1")) {
        EXPECT_EQ(host->connect(), 0u);
        EXPECT_EQ(host->write(0xFF000000, kLoop.data(), uint32_t(kLoop.size()), 3), 0u);
        window.serveCommandTexts(*host);
    }
    ~Session() { host->end(); }

    // The go on a thread of its own; the window thread serves its commands while it waits for it to end.
    void startGo() { go = startGoStep(4); }
    // A breakpoint with a command text on the loop, and a go that waits in that command for this thread.
    void startGoHeldInItsCommand() {
        host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002, 1, "log counter");
        startGo();
        testing_support::WaitFor([&] { return window.callWaiting(); }, testing_support::Nap);
    }
    std::future<uint32_t> startGoStep(uint32_t code, uint32_t count = 0) {
        return std::async(std::launch::async,
                          [this, code, count] { return host->GoStep(code, count, nullptr); });
    }
    static bool ended(const std::future<uint32_t> &call) {
        return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    bool goEnded() const { return ended(go); }
    void awaitGoEnd() {
        testing_support::WaitFor([&] { return goEnded(); },
                                 [&] {
                                     window.serve();
                                     testing_support::Nap();
                                 });
    }
    // Ends every call still running, whatever the driver did with them: stops, and serves their commands.
    void endAll(std::vector<std::future<uint32_t> *> calls) {
        testing_support::WaitFor(
            [&] {
                for (std::future<uint32_t> *call : calls)
                    if (call->valid() && !ended(*call)) return false;
                return true;
            },
            [&] {
                window.serve();
                host->GoStep(1, 0, nullptr);
                testing_support::Nap();
            });
    }
    // The board's requests since `from` but the polls that start with `prefix`.
    bool boardGot(size_t from, const char *prefix) const {
        for (const std::string &r : server.requestsWithoutPolls(from))
            if (r.rfind(prefix, 0) == 0) return true;
        return false;
    }

    // What the host reads on the window thread right after a stop: each must be the target's final state.
    void expectFinalState(const std::string &when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(server.board().running());
        uint32_t pc = 0;
        uint8_t counter = 0;
        EXPECT_EQ(host->RegAcc(1, 0x500, &pc), 0u) << "refused: the go is still running";
        EXPECT_EQ(host->AllReg(1, nullptr), 0u);
        EXPECT_EQ(host->read(0xF0000030, &counter, 1), 0u);
        EXPECT_EQ(pc & 0xFFFF, server.target().pc());
        EXPECT_EQ(host->pc(), pc) << "the PC is handed over before the stop returns";
        EXPECT_EQ(counter, server.target().readIdm(0x30));
    }

    BoardServer server;
    std::unique_ptr<agdihost::AgdiHost> host;
    agditest::WindowThread window;
    std::future<uint32_t> go;
};

struct Board {
    const char *firmware, *device;
};
const Board kBoards[] = {{"3.05", "8051"}, {"3.03", "8051"}, {"3.05", "80390"}};

std::string Name(const Board &b) {
    return std::string(b.device) + " on firmware " + b.firmware;
}

} // namespace stop_window_test

using stop_window_test::kBoards;
using stop_window_test::Name;
using WindowSession = stop_window_test::Session;

// The go waits inside callback 4 for the window thread when the stop comes from it: the stop returns at
// once, with the go's end made, before the command is served; once served, the go ends without touching
// the target again.
TEST(DriverStopOnTheWindowThread, AStopWhileACommandTextWaitsEndsTheGoWithoutWaitingForIt) {
    const testing_support::HangGuard guard(240);
    for (const stop_window_test::Board &b : kBoards) {
        SCOPED_TRACE(Name(b));
        WindowSession s(b.firmware, b.device);
        ASSERT_EQ(s.host->GoStep(2, 1, nullptr), 0u);
        ASSERT_EQ(s.host->HistFunc(3, 0, 0), 1);
        s.startGoHeldInItsCommand();
        EXPECT_EQ(s.host->HistFunc(3, 0, 0), 0) << "running";
        const size_t from = s.server.requests().size();
        EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
        EXPECT_TRUE(s.window.callWaiting()) << "the stop returned while the command waits";
        EXPECT_FALSE(s.goEnded());
        EXPECT_EQ(s.host->pc(), 0xFF000002u);
        EXPECT_EQ(s.host->HistFunc(3, 0, 0), 1) << "Running is cleared before the stop returns";
        EXPECT_EQ(s.server.target().readCode(2), 0x05) << "the breakpoint's 0xA5 is lifted";
        s.expectFinalState("right after the stop");
        s.awaitGoEnd();
        EXPECT_EQ(s.go.get(), 0u);
        EXPECT_EQ(s.window.sent(), 1u) << "no command after the stop";
        for (const std::string &r : s.server.requestsWithoutPolls(from))
            EXPECT_TRUE(r.rfind("02", 0) != 0 && r.rfind("04", 0) != 0)
                << "a go or step after the stop: " << r;
        s.expectFinalState("after the go's end");
    }
}

// A stop at every moment of a go that meets a breakpoint with a command text on each pass of its loop,
// k requests after the go's first: whether the go is polling, waiting for the window thread, or about to
// ask it, the stop returns, the host's reads right after give the final state, and the go runs no further
// pass. A go that had already asked for its command when the stop came (its call on the way to the
// window thread) may reach the host after the stop has returned, as a command already waiting is served
// after it: one command at most, and no go or step on the board after the stop.
TEST(DriverStopOnTheWindowThread, AStopAtEveryMomentOfAGoWithACommandTextReturnsAndEndsIt) {
    const testing_support::HangGuard guard(240);
    for (const stop_window_test::Board &b : kBoards) {
        WindowSession s(b.firmware, b.device);
        s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002, 1, "log counter");
        for (unsigned round = 0; round < 24; ++round) {
            const unsigned k = round % 12;
            SCOPED_TRACE(Name(b) + ", stop " + std::to_string(k) + " requests in, round " +
                         std::to_string(round));
            const unsigned from = s.server.board().requestCount();
            s.startGo();
            const auto serving = [&] {
                s.window.serve();
                std::this_thread::sleep_for(
                    std::chrono::microseconds(200)); // polls the board, orders nothing
            };
            testing_support::WaitFor(
                [&] { return s.server.board().requestCount() >= from + 1 + k || s.goEnded(); }, serving);
            ASSERT_FALSE(s.goEnded()) << "the go ended by itself";
            EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
            const uint64_t sentAtStop = s.window.sent();
            const size_t stopped = s.server.requests().size();
            s.expectFinalState("right after the stop");
            s.awaitGoEnd();
            EXPECT_EQ(s.go.get(), 0u);
            EXPECT_LE(s.window.sent(), sentAtStop + 1) << "commands of a pass after the stop";
            for (const std::string &r : s.server.requestsWithoutPolls(stopped))
                EXPECT_TRUE(r.rfind("02", 0) != 0 && r.rfind("04", 0) != 0)
                    << "a go or step after the stop: " << r;
            s.expectFinalState("after the go's end");
        }
    }
}

// A second go or step while a go runs (here while it waits in a breakpoint's command text, the driver's
// state free) is refused: it returns 0 at once and sends the board nothing. A stop then returns 1 with the
// target halted, both while the go waits in its command and while it polls the running target.
TEST(DriverStopOnTheWindowThread, ASecondGoOrStepWhileAGoRunsIsRefusedAndEachStopThatSaysOneHaltsTheTarget) {
    for (const stop_window_test::Board &b : kBoards) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(Name(b));
        WindowSession s(b.firmware, b.device);
        s.startGoHeldInItsCommand();
        for (const uint32_t code : {4u, 2u, 3u}) {
            SCOPED_TRACE("AG_GoStep " + std::to_string(code));
            const size_t from = s.server.requests().size();
            uint32_t until = 0x0004;
            std::future<uint32_t> second = std::async(std::launch::async, [&] {
                return s.host->GoStep(code, code == 2 ? 5 : 0, code == 3 ? &until : nullptr);
            });
            testing_support::WaitFor(
                [&] {
                    return WindowSession::ended(second) || s.boardGot(from, "04") || s.boardGot(from, "02");
                },
                testing_support::Nap);
            const bool refused = WindowSession::ended(second) && s.server.requestsWithoutPolls(from).empty();
            EXPECT_TRUE(refused) << "a second go or step ran beside the first";
            if (!refused) {
                s.endAll({&second, &s.go});
                return;
            }
            EXPECT_EQ(second.get(), 0u);
            EXPECT_EQ(s.window.callsWaiting(), 1u);
            EXPECT_EQ(s.host->HistFunc(3, 0, 0), 0) << "the first go runs on";
        }
        // The go, served, runs on: a stop while it polls halts the target.
        s.window.serve();
        const unsigned polled = s.server.board().requestCount();
        testing_support::WaitFor(
            [&] { return s.server.board().requestCount() > polled + 2 || s.window.callWaiting(); },
            testing_support::Nap);
        EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
        EXPECT_FALSE(s.server.board().running());
        s.expectFinalState("right after the stop");
        s.awaitGoEnd();
        EXPECT_EQ(s.go.get(), 0u);
    }
}

// The window thread, back from a stop that made the end of a go still waiting in its command text, begins
// another go before it serves that command. The new go runs: the target starts, its breakpoints hold and
// it meets its own command text. Served then, the old call returns without touching the board, the
// breakpoints or the run state; the new go runs on until a stop ends it.
TEST(DriverStopOnTheWindowThread, AGoAfterAStopThatEndedAGoHeldInItsCommandRunsAndTheOldCallLeavesItAlone) {
    for (const stop_window_test::Board &b : kBoards) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(Name(b));
        WindowSession s(b.firmware, b.device);
        s.startGoHeldInItsCommand();
        ASSERT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
        EXPECT_FALSE(s.server.board().running());
        EXPECT_EQ(s.server.target().readCode(2), 0x05) << "the stop disarmed the breakpoints";
        const size_t stopped = s.server.requests().size();
        std::future<uint32_t> next = s.startGoStep(4);
        testing_support::WaitFor([&] { return s.window.callsWaiting() == 2 || WindowSession::ended(next); },
                                 testing_support::Nap);
        const bool ran = s.window.callsWaiting() == 2;
        EXPECT_TRUE(ran) << "the go after the stop did not run";
        if (!ran) {
            s.endAll({&next, &s.go});
            return;
        }
        EXPECT_TRUE(s.boardGot(stopped, "02")) << "no CMD_GO";
        EXPECT_EQ(s.server.target().readCode(2), 0xA5) << "the new go's breakpoint";
        EXPECT_EQ(s.server.target().pc(), 2u);
        EXPECT_EQ(s.host->HistFunc(3, 0, 0), 0) << "running";
        // The old command served: its go returns and touches nothing of the new one.
        const size_t from = s.server.requests().size();
        s.window.serveFirst();
        testing_support::WaitFor([&] { return s.goEnded(); }, testing_support::Nap);
        EXPECT_EQ(s.go.get(), 0u);
        EXPECT_TRUE(s.server.requestsWithoutPolls(from).empty()) << "the old call sent the board something";
        EXPECT_EQ(s.server.target().readCode(2), 0xA5) << "the old call disarmed the new go's breakpoint";
        EXPECT_EQ(s.host->HistFunc(3, 0, 0), 0) << "the old call ended the new go's run";
        EXPECT_EQ(s.window.callsWaiting(), 1u);
        // The new go, served, runs on and meets its breakpoint again.
        const uint64_t sent = s.window.sent();
        s.window.serve();
        testing_support::WaitFor([&] { return s.window.sent() > sent; }, testing_support::Nap);
        EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
        s.expectFinalState("right after the stop");
        testing_support::WaitFor([&] { return WindowSession::ended(next); },
                                 [&] {
                                     s.window.serve();
                                     testing_support::Nap();
                                 });
        EXPECT_EQ(next.get(), 0u);
        s.expectFinalState("after both goes' ends");
    }
}

// The host resets the target on another thread; the reset's command text ("U $") waits for the window
// thread, where the user presses Stop. Nothing runs: the stop returns 1 at once, with the command still
// waiting.
TEST(DriverStopOnTheWindowThread, AStopWhileAResetsCommandTextWaitsReturnsAtOnce) {
    const testing_support::HangGuard guard(120);
    WindowSession s("3.05", "8051");
    ASSERT_EQ(s.host->GoStep(2, 2, nullptr), 0u);
    std::future<uint32_t> reset =
        std::async(std::launch::async, [&] { return s.host->Init(AG_INIT_RESET, nullptr); });
    testing_support::WaitFor([&] { return s.window.callWaiting(); }, testing_support::Nap);
    EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
    EXPECT_EQ(s.window.firstWaiting(), "command U $\n") << "the stop returned with the command still waiting";
    s.window.serveFromNowOn();
    EXPECT_EQ(reset.get(), 0u);
    uint32_t pc = 0xFFFF;
    EXPECT_EQ(s.host->RegAcc(1, 0x500, &pc), 0u);
    EXPECT_EQ(pc, 0xFF000000u) << "the reset's PC";
    EXPECT_FALSE(s.server.board().running());
}

// Two threads begin goes one after another, and the window thread serves their command texts and presses
// Stop at random. No call waits for ever (the hang guard), and a stop that returns 1 leaves the target
// halted unless a go has started it since the stop's CMD_STOP.
TEST(DriverStopOnTheWindowThread, GoesFromTwoThreadsAndStopsOnTheWindowThreadAtRandom) {
    const testing_support::HangGuard guard(testing_support::SoakRun() ? 3000 : 240);
    WindowSession s("3.05", "8051");
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002, 1, "log counter");
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000004,
                          3); // a go ends by itself at every third pass
    std::atomic<bool> done{false};
    const auto goes = [&] {
        while (!done)
            EXPECT_EQ(s.host->GoStep(4, 0, nullptr), 0u);
    };
    std::future<void> first = std::async(std::launch::async, goes),
                      second = std::async(std::launch::async, goes);
    std::mt19937 random(75);
    const unsigned operations = testing_support::SoakCount(400u, 20000u);
    unsigned stops = 0;
    for (unsigned i = 0; i < operations; ++i) {
        switch (random() % 4) {
        case 0: {
            const unsigned before = s.server.board().requestCount();
            ASSERT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
            const bool running = s.server.board().running();
            const unsigned since = s.server.board().requestCount() - before;
            const std::vector<board::Bytes> log = s.server.board().requests();
            bool startedSince = false;
            for (size_t k = log.size() - std::min<size_t>(since, log.size()); k < log.size(); ++k) {
                if (log[k].empty()) continue;
                if (log[k][0] == board::CMD_STOP) startedSince = false;
                if (log[k][0] == board::CMD_GO) startedSince = true;
            }
            EXPECT_TRUE(!running || startedSince)
                << "a stop returned 1 with the target running, stop " << stops;
            ++stops;
            break;
        }
        case 1:
            s.window.serveFirst();
            break;
        default:
            // A pause of random length: where the next stop lands, not what the test decides.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
            break;
        }
    }
    done = true;
    testing_support::WaitFor(
        [&] {
            return first.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
                   second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        },
        [&] {
            s.window.serve();
            s.host->GoStep(1, 0, nullptr);
            testing_support::Nap();
        });
    EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
    s.expectFinalState("at the end");
}

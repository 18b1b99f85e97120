// A host that serves callback 4 on its window thread, reached synchronously from the go's thread (as a
// window message is sent), and sends its stops from that same thread. A stop must never wait for a go
// that waits for that thread: it returns with the go ended (the target halted, Running cleared, the
// registers read, the PC handed over) while the command still waits, and a go that finds a stop
// requested runs no command text. A stop that waits hangs the window thread; the hang guard ends the test.

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "board/protocol.h"
#include "tests/agdi/board_server.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/wait_for.h"

using agditest::BoardServer;
using agditest::LoadedHost;

namespace stop_window_test {

// 0000 NOP; 0001 NOP; 0002 INC 30h; 0004 SJMP 0000
const std::vector<uint8_t> kLoop{0x00, 0x00, 0x05, 0x30, 0x80, 0xFA};

// The host's window thread: the test's own thread. A command text sent from the go's thread waits there
// until the window thread serves it.
class WindowThread {
  public:
    // On the go's thread, inside callback 4.
    void send(const std::string &command) {
        std::unique_lock lock(mutex_);
        const uint64_t ticket = ++sent_;
        waiting_.push_back(command);
        served_.wait(lock, [&] { return servedCount_ >= ticket; });
    }
    // On the window thread.
    bool commandWaiting() const {
        const std::lock_guard lock(mutex_);
        return !waiting_.empty();
    }
    uint64_t sent() const {
        const std::lock_guard lock(mutex_);
        return sent_;
    }
    void serve() {
        const std::lock_guard lock(mutex_);
        servedCount_ += waiting_.size();
        waiting_.clear();
        served_.notify_all();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable served_;
    std::deque<std::string> waiting_;
    uint64_t sent_ = 0, servedCount_ = 0;
};

struct Session {
    Session(const char *firmware, const char *device)
        : server(agditest::Firmware(firmware), std::make_unique<qlbsim::CoreTarget>(1)),
          host(LoadedHost(device, "-U1")) {
        EXPECT_EQ(host->connect(), 0u);
        EXPECT_EQ(host->write(0xFF000000, kLoop.data(), uint32_t(kLoop.size()), 3), 0u);
        host->commandHook = [this](const std::string &command) { window.send(command); };
    }
    ~Session() { host->end(); }

    // The go on a thread of its own; the window thread serves its commands while it waits for it to end.
    void startGo() {
        go = std::async(std::launch::async, [this] { return host->GoStep(4, 0, nullptr); });
    }
    bool goEnded() const { return go.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    void awaitGoEnd() {
        testing_support::WaitFor([&] { return goEnded(); },
                                 [&] {
                                     window.serve();
                                     testing_support::Nap();
                                 });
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
    WindowThread window;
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
        s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002, 1, "log counter");
        s.startGo();
        testing_support::WaitFor([&] { return s.window.commandWaiting(); }, testing_support::Nap);
        EXPECT_EQ(s.host->HistFunc(3, 0, 0), 0) << "running";
        const size_t from = s.server.requests().size();
        EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
        EXPECT_TRUE(s.window.commandWaiting()) << "the stop returned while the command waits";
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
// ask it, the stop returns, the host's reads right after give the final state, and no command is asked
// for after the stop has returned.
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
            s.expectFinalState("right after the stop");
            s.awaitGoEnd();
            EXPECT_EQ(s.go.get(), 0u);
            EXPECT_EQ(s.window.sent(), sentAtStop) << "a command asked for after the stop";
            s.expectFinalState("after the go's end");
        }
    }
}

// The window thread, back from a stop that made the end of a go still waiting for it, begins another go
// before it serves the waiting command. Served then, the first go ends without sending the board anything
// more: the stop ended it, whatever the second go has done with the stop's request.
TEST(DriverStopOnTheWindowThread, AGoBegunBeforeTheWaitingCommandIsServedLeavesTheStoppedGoEnded) {
    const testing_support::HangGuard guard(240);
    WindowSession s("3.05", "8051");
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002, 1, "log counter");
    s.startGo();
    testing_support::WaitFor([&] { return s.window.commandWaiting(); }, testing_support::Nap);
    EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
    EXPECT_EQ(s.host->GoStep(4, 0, nullptr), 0u);
    const size_t from = s.server.requests().size();
    const auto boardGotAGo = [&] {
        for (const std::string &r : s.server.requestsWithoutPolls(from))
            if (r == "02") return true;
        return false;
    };
    s.window.serve();
    testing_support::WaitFor([&] { return s.goEnded() || boardGotAGo(); }, testing_support::Nap);
    EXPECT_FALSE(boardGotAGo()) << "the stopped go ran on";
    if (!s.goEnded()) s.host->GoStep(1, 0, nullptr); // so that its thread can be joined
    s.awaitGoEnd();
    EXPECT_EQ(s.go.get(), 0u);
    EXPECT_FALSE(s.server.board().running());
    s.expectFinalState("after the go's end");
}

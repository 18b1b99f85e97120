// The host's calls and the driver's one owner of its state, with the interleaving fixed by holds, not by
// timing: a reset's or a connect's command text comes once its work on the board is done, and no lock is
// kept through it, so the host's reads inside it answer at once with the reset target, on whichever thread
// the host serves it; a stop that finds nothing running, held behind the link (a status poll whose reply
// the board holds), is taken by a go that begins meanwhile, which then ends at once instead of running on
// after the host heard "stopped"; a go held behind the link while a stop comes makes no further pass and
// runs no command text but one begun before the stop's request.

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"
#include "tests/agdi/thread_probe.h"
#include "tests/agdi/window_thread.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/wait_for.h"

using agditest::BoardServer;
using agditest::LoadedHost;

namespace state_lock_test {

// 0000 NOP; 0001 NOP; 0002 SJMP 0002: a go runs until it is stopped.
const std::vector<uint8_t> kProgram{0x00, 0x00, 0x80, 0xFE};

struct Session {
    // `timeScale`: the driver's waits (the board's reply time-out, the polls) scaled for the session.
    explicit Session(double timeScale = 0.1)
        : server({}, std::make_unique<qlbsim::CoreTarget>(1)), host(LoadedHost("8051", "-U1")) {
        agdihost::AgdiHost::setTimeScale(timeScale);
        EXPECT_EQ(host->connect(), 0u);
        EXPECT_EQ(host->write(0xFF000000, kProgram.data(), uint32_t(kProgram.size()), 3), 0u);
    }
    ~Session() { host->end(); }
    bool boardGotAGoSince(size_t from) const {
        for (const std::string &r : server.requestsWithoutPolls(from))
            if (r == "02") return true;
        return false;
    }
    BoardServer server;
    std::unique_ptr<agdihost::AgdiHost> host;
};

} // namespace state_lock_test

namespace state_lock_test {

// The thread that serves the command text and reads inside it.
enum class Served { OnTheOperationsOwnThread, OnTheWindowThread, OnAThirdThreadWhileTheCallWaits };

struct ResetRound {
    const char *name;
    uint32_t code; // AG_Init 0x040D or 0x0100
    Served served;
};

// Inside the command text: the PC of the reset target, and the program from code memory.
void ExpectTheResetTarget(agdihost::AgdiHost &host) {
    uint32_t pc = 0;
    EXPECT_EQ(host.RegAcc(1, 0x500, &pc), 0u);
    EXPECT_EQ(pc, 0xFF000000u);
    std::vector<uint8_t> code(kProgram.size(), 0xEE);
    AgAddressRecord record{0xFF000000, 0, 0, nullptr};
    EXPECT_EQ(host.MemAcc(4, code.data(), &record, uint32_t(code.size())), 0u);
    EXPECT_EQ(code, kProgram);
}

} // namespace state_lock_test

// The host resets or connects the target and serves the command text ("U $") that follows, where its
// command window reads code and the PC: on the operation's own thread, on its window thread while the
// operation waits on a worker (the reads there waited for ever while the operation kept the driver's
// state: the round's hang guard ends the test), or on a third thread while the call waits. Each read
// answers at once, with the reset target and the program.
TEST(DriverStateLock, ReadsInsideAResetsOrAConnectsCommandTextAnswerAtOnceWithTheResetTargetOnEveryThread) {
    using state_lock_test::Served;
    const state_lock_test::ResetRound rounds[] = {
        {"a reset, served on its own thread", AG_INIT_RESET, Served::OnTheOperationsOwnThread},
        {"a reset, served on the window thread", AG_INIT_RESET, Served::OnTheWindowThread},
        {"a reset, read on a third thread", AG_INIT_RESET, Served::OnAThirdThreadWhileTheCallWaits},
        {"a connect, served on its own thread", AG_INIT_CONNECT, Served::OnTheOperationsOwnThread},
        {"a connect, served on the window thread", AG_INIT_CONNECT, Served::OnTheWindowThread},
        {"a connect, read on a third thread", AG_INIT_CONNECT, Served::OnAThirdThreadWhileTheCallWaits},
    };
    for (const state_lock_test::ResetRound &round : rounds) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(round.name);
        state_lock_test::Session s;
        ASSERT_EQ(s.host->GoStep(2, 2, nullptr), 0u); // the program on the target, the PC away from 0
        agdihost::AgdiHost &host = *s.host;
        if (round.served == Served::OnTheOperationsOwnThread) {
            unsigned served = 0;
            host.commandHook = [&](const std::string &command) {
                if (command != "U $\n") return;
                ++served;
                state_lock_test::ExpectTheResetTarget(host);
            };
            EXPECT_EQ(host.Init(round.code, nullptr), 0u);
            EXPECT_EQ(served, 1u);
            continue;
        }
        agditest::WindowThread window; // this thread
        window.serveCommandTexts(host);
        std::future<uint32_t> operation =
            std::async(std::launch::async, [&] { return host.Init(round.code, nullptr); });
        ASSERT_TRUE(agditest::AwaitHeldCall(window, operation)) << "no command text";
        EXPECT_EQ(window.firstWaiting(), "command U $\n");
        if (round.served == Served::OnTheWindowThread) {
            state_lock_test::ExpectTheResetTarget(host);
        } else {
            agditest::ProbedCall reads([&] {
                state_lock_test::ExpectTheResetTarget(host);
                return 0u;
            });
            ASSERT_TRUE(reads.returnedOrWaitsOnALock());
            EXPECT_TRUE(reads.returned()) << "the reads wait while the command text waits";
            window.serveFromNowOn();
            reads.result();
        }
        agditest::ServeToTheEnd(window, operation);
        EXPECT_EQ(operation.get(), 0u);
    }
}

// A stop that finds nothing running is held (its register read waits for the link, which a status poll
// holds while the board holds the poll's reply); a go that begins while it is in progress takes it as its
// own: the go ends at once and the board never gets a CMD_GO. Had the stop kept no request, the go would run
// on after the host was told the target had stopped.
TEST(DriverStateLock, AGoThatBeginsWhileAStopThatFoundNothingRunningIsInProgressEndsAtOnce) {
    const testing_support::HangGuard guard(240);
    state_lock_test::Session s(1.0);              // the held poll's reply time-out is the full 5 s
    ASSERT_EQ(s.host->GoStep(2, 2, nullptr), 0u); // the code sent, the PC on the endless jump
    qlbsim::Faults faults;
    faults.holdPollReply = true;
    s.server.board().setFaults(faults);
    ASSERT_TRUE(
        testing_support::WaitFor([&] { return s.server.board().holdingReply(); }, testing_support::Nap));
    const size_t from = s.server.requests().size();
    agditest::ProbedCall stop([&] { return s.host->GoStep(1, 0, nullptr); });
    ASSERT_TRUE(stop.returnedOrWaitsOnALock());
    ASSERT_FALSE(stop.returned()) << "the stop did not wait behind the poll";
    agditest::ProbedCall go([&] { return s.host->GoStep(4, 0, nullptr); });
    ASSERT_TRUE(go.returnedOrWaitsOnALock());
    s.server.board().releaseHeld(0);
    testing_support::WaitFor([&] { return go.returned() || s.boardGotAGoSince(from); }, testing_support::Nap);
    const bool ranOn = !go.returned();
    if (ranOn) s.host->GoStep(1, 0, nullptr); // ends the go, so that the threads can be joined
    EXPECT_FALSE(ranOn) << "the go ran on after a stop in progress at its start";
    EXPECT_FALSE(s.boardGotAGoSince(from));
    EXPECT_EQ(stop.result(), 1u);
    EXPECT_EQ(go.result(), 0u);
    EXPECT_FALSE(s.server.board().running());
    EXPECT_EQ(s.host->pc(), 0xFF000000 | s.server.target().pc());
    EXPECT_TRUE(s.host->boxes().empty());
}

namespace state_lock_test {

// 0000 NOP; 0001 NOP; 0002 INC 30h; 0004 SJMP 0000: a breakpoint with a command text at 0002 is met on
// every pass.
const std::vector<uint8_t> kLoop{0x00, 0x00, 0x05, 0x30, 0x80, 0xFA};

} // namespace state_lock_test

// A go meets a breakpoint with a command text on every pass of its loop. The board holds a poll's reply
// (the go's or the status poll's): the go waits for the link, or sleeps or ends a command text and then
// waits for it, and a stop comes then (its request set, its CMD_STOP waiting for the link). Released, the
// go makes no further pass, and runs no command text but one it had begun before the stop's request: the
// host may serve them on the thread that sent the stop.
TEST(DriverStateLock, AGoThatFindsAStopRequestedRunsNoCommandText) {
    const testing_support::HangGuard guard(240);
    state_lock_test::Session s(1.0); // the held poll's reply time-out is the full 5 s
    const std::vector<uint8_t> &loop = state_lock_test::kLoop;
    ASSERT_EQ(s.host->write(0xFF000000, loop.data(), uint32_t(loop.size()), 3), 0u);
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002, 1, "log at 0002");
    std::atomic<unsigned> commands{0};
    s.host->commandHook = [&](const std::string &command) {
        if (command == "log at 0002") ++commands;
    };
    agditest::ProbedCall go([&] { return s.host->GoStep(4, 0, nullptr); });
    testing_support::WaitFor([&] { return commands > 0; }, testing_support::Nap);
    qlbsim::Faults faults;
    faults.holdPollReply = true;
    s.server.board().setFaults(faults);
    ASSERT_TRUE(
        testing_support::WaitFor([&] { return s.server.board().holdingReply(); }, testing_support::Nap));
    agditest::ProbedCall stop([&] { return s.host->GoStep(1, 0, nullptr); });
    ASSERT_TRUE(stop.returnedOrWaitsOnALock());
    ASSERT_FALSE(stop.returned()) << "the stop did not wait for the link";
    const unsigned atTheStop = commands;
    const size_t from = s.server.requests().size();
    s.server.board().releaseHeld(0);
    EXPECT_EQ(stop.result(), 1u);
    EXPECT_EQ(go.result(), 0u);
    EXPECT_LE(commands, atTheStop + 1) << "command texts ran after the stop";
    const std::vector<std::string> sent = s.server.requestsWithoutPolls(from);
    const auto stopAt = std::find(sent.begin(), sent.end(), "03");
    ASSERT_NE(stopAt, sent.end()) << "no CMD_STOP";
    for (auto r = stopAt; r != sent.end(); ++r)
        EXPECT_TRUE(r->rfind("02", 0) != 0 && r->rfind("04", 0) != 0) << "a pass after the stop: " << *r;
    EXPECT_FALSE(s.server.board().running());
    EXPECT_EQ(s.host->pc() & 0xFFFF, s.server.target().pc());
}

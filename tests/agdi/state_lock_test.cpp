// The host's calls and the driver's one owner of its state, with the interleaving fixed by holds, not by
// timing: a reset whose command text waits keeps AG_AllReg, AG_RegAcc and AG_MemAcc waiting until its end;
// a stop that finds nothing running, held behind the link (a status poll whose reply the board holds), is
// taken by a go that begins meanwhile, which then ends at once instead of running on after the host heard
// "stopped"; a go held behind the reset while the target halts at a breakpoint with a command text, and a
// stop comes, runs no command.

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"
#include "tests/agdi/thread_probe.h"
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

// A reset holds the driver's state while its command text waits (as the host's window thread may make it
// wait; the board is not in use then): each of the three calls, made from another thread meanwhile, waits
// for the driver's lock and answers after the reset, with the state it left.
TEST(DriverStateLock, RegisterAndMemoryReadsWaitForAResetWhoseCommandTextWaits) {
    const testing_support::HangGuard guard(240);
    struct Read {
        const char *name;
        uint32_t (*call)(agdihost::AgdiHost &, uint32_t &value);
        std::optional<uint32_t> value; // what it reads, when it hands a value over
    };
    const Read reads[] = {
        {"AG_RegAcc", [](agdihost::AgdiHost &h, uint32_t &value) { return h.RegAcc(1, 0x500, &value); },
         0xFF000000},
        {"AG_AllReg", [](agdihost::AgdiHost &h, uint32_t &) { return h.AllReg(1, nullptr); }, std::nullopt},
        {"AG_MemAcc",
         [](agdihost::AgdiHost &h, uint32_t &value) {
             uint8_t byte = 0xEE;
             const uint32_t result = h.read(0xF0000030, &byte, 1);
             value = byte;
             return result;
         },
         0},
    };
    for (const Read &read : reads) {
        SCOPED_TRACE(read.name);
        state_lock_test::Session s;
        ASSERT_EQ(s.host->GoStep(2, 2, nullptr), 0u); // the PC away from the reset's 0
        bool returnedWhileHeld = false;
        uint32_t value = 0xDEAD;
        std::unique_ptr<agditest::ProbedCall> caller;
        s.host->commandHook = [&](const std::string &command) {
            if (command != "U $\n" || caller) return;
            caller = std::make_unique<agditest::ProbedCall>([&] { return read.call(*s.host, value); });
            EXPECT_TRUE(caller->returnedOrWaitsOnALock());
            returnedWhileHeld = caller->returned();
        };
        s.host->Init(AG_INIT_RESET, nullptr);
        ASSERT_TRUE(caller) << "no command text at the reset";
        EXPECT_FALSE(returnedWhileHeld) << "answered while the reset held the driver's state";
        EXPECT_EQ(caller->result(), 0u);
        if (read.value) {
            EXPECT_EQ(value, *read.value);
        }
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

// The target halts at a breakpoint with a command text while the go sleeps between its polls (a reset,
// whose own command text waits, halts it at 0000 and holds the driver's state); a stop comes then. The
// go, back, finds the target halted at the breakpoint and the stop requested: it ends without running
// the command, which the host may serve on the thread that sent the stop.
TEST(DriverStateLock, AGoThatFindsAStopRequestedRunsNoCommandText) {
    const testing_support::HangGuard guard(240);
    state_lock_test::Session s;
    ASSERT_EQ(s.host->GoStep(2, 2, nullptr), 0u); // the code sent, the PC on the endless jump
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000000, 1, "log at 0000");
    std::promise<void> reached, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> holding{true};
    s.host->commandHook = [&](const std::string &command) {
        if (command == "U $\n" && holding.exchange(false)) {
            reached.set_value();
            released.wait();
        }
    };
    agditest::ProbedCall go([&] { return s.host->GoStep(4, 0, nullptr); });
    testing_support::WaitFor([&] { return s.server.board().running(); }, testing_support::Nap);
    std::thread reset([&] { s.host->Init(AG_INIT_RESET, nullptr); });
    reached.get_future().wait();
    const size_t from = s.server.requests().size();
    agditest::ProbedCall stop([&] { return s.host->GoStep(1, 0, nullptr); });
    testing_support::WaitFor(
        [&] {
            const std::vector<std::string> sent = s.server.requestsWithoutPolls(from);
            return std::find(sent.begin(), sent.end(), "03") != sent.end();
        },
        testing_support::Nap);
    release.set_value();
    reset.join();
    EXPECT_EQ(stop.result(), 1u);
    EXPECT_EQ(go.result(), 0u);
    const std::vector<std::string> commands = s.host->commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "log at 0000"), 0)
        << "the command ran after the stop";
    EXPECT_FALSE(s.server.board().running());
    EXPECT_EQ(s.host->pc(), 0xFF000000u);
}

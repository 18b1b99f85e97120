// A stop that comes while a go is starting (its code transfer, its first step, its CMD_GO) ends that
// go: the board halts, AG_GoStep returns and the host holds the stop PC. A stop at any moment of a go or
// a step count returns when it has ended: what the host reads right after is the target's final state.

#include <algorithm>
#include <cstdlib>
#include <future>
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

namespace {

// 0000 NOP; 0001 NOP; 0002 INC 30h (31h); 0004 SJMP 0000: each runs until it is stopped.
const std::vector<uint8_t> kLoops[2] = {{0x00, 0x00, 0x05, 0x30, 0x80, 0xFA},
                                        {0x00, 0x00, 0x05, 0x31, 0x80, 0xFA}};

// The driver's waits shortened for this test (the run's polls), put back afterwards.
class TimeScale {
  public:
    explicit TimeScale(double scale) {
        if (const char *old = std::getenv("VEXO_AGDI_TIME_SCALE")) old_ = old;
        agdihost::AgdiHost::setTimeScale(scale);
    }
    ~TimeScale() {
        if (old_.empty())
            ::unsetenv("VEXO_AGDI_TIME_SCALE");
        else
            ::setenv("VEXO_AGDI_TIME_SCALE", old_.c_str(), 1);
    }

  private:
    std::string old_;
};

// Whether the board has had a request of a go since request number `from`: its step or CMD_GO, or
// the wait-state read that begins a code transfer. (Requests of the connection, sent without waiting,
// and the driver's own status polls may reach the board in that time too.)
bool GoHasBegun(const qlbsim::QlbBoard &board, unsigned from) {
    const unsigned count = board.requestCount();
    const std::vector<board::Bytes> log = board.requests();
    const std::size_t since = std::min<std::size_t>(count - from, log.size());
    for (std::size_t k = log.size() - since; k < log.size(); ++k) {
        const board::Bytes &r = log[k];
        if (r.empty()) continue;
        if (r[0] == board::CMD_STEP || r[0] == board::CMD_GO) return true;
        if (r[0] == board::CMD_READ_SFR && r.size() > 1 && r[1] == 0x92) return true;
    }
    return false;
}

} // namespace

// Each stop lands at another point of the go's start: right after its first request (in the first
// go, the code transfer, before the target runs; later its step), one request later (around its
// CMD_GO), two requests later (around its first poll).
TEST(DriverStopAtRunStart, EveryStopOfAThousandAroundTheStartEndsItsGo) {
    const TimeScale scale(0.04);
    BoardServer server({}, std::make_unique<qlbsim::CoreTarget>(1));
    const std::unique_ptr<agdihost::AgdiHost> host = LoadedHost("8051", "-U1");
    ASSERT_EQ(host->connect(), 0u);
    for (int i = 0; i < 1000; ++i) {
        SCOPED_TRACE("stop " + std::to_string(i));
        // Each round ends in a fraction of a second: a round that blocks (the stop that never returns, a
        // go that never ends) fails this test by its guard, whatever the load makes of the whole.
        const testing_support::HangGuard roundGuard(180);
        const std::vector<uint8_t> &code = kLoops[i % 2];
        ASSERT_EQ(host->write(0xFF000000, code.data(), uint32_t(code.size()), 3), 0u);
        const unsigned from = server.board().requestCount();
        std::promise<void> endedPromise;
        std::future<void> ended = endedPromise.get_future();
        std::thread go([&] {
            host->GoStep(4, 0, nullptr);
            endedPromise.set_value();
        });
        const auto running = [&] {
            return ended.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        };
        // Polls the board, orders nothing; short, so that i % 3 requests in is where the stop comes.
        const auto poll = [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
        testing_support::WaitFor([&] { return GoHasBegun(server.board(), from) || !running(); }, poll);
        const unsigned after = server.board().requestCount() + unsigned(i) % 3;
        testing_support::WaitFor([&] { return server.board().requestCount() >= after || !running(); }, poll);
        EXPECT_EQ(host->GoStep(1, 0, nullptr), 1u);
        // A time limit only ends a hang: the go ends at its next poll at the latest.
        const bool hung = ended.wait_for(std::chrono::seconds(120)) != std::future_status::ready;
        if (hung) host->GoStep(1, 0, nullptr); // a second stop, so that the thread can be joined
        go.join();
        ASSERT_FALSE(hung) << "the go hung after a stop " << i % 3 << " requests into its start";
        EXPECT_FALSE(server.board().running());
        EXPECT_EQ(host->pc() & 0xFFFF, server.target().pc());
        EXPECT_EQ(host->pc() >> 24, 0xFFu);
    }
    host->end();
}

// A stop at every moment of a go that polls the running target, of a step count and of a go that steps
// (a conditional node is set), k requests after the first of the command; the host reads right after
// the stop has returned: the PC through AG_RegAcc, the register block through AG_AllReg, the loop's
// counter through AG_MemAcc. Each is the target's final state, and the board no longer runs.
TEST(DriverStopAtRunStart, TheHostsReadsRightAfterAStopGiveTheFinalState) {
    const testing_support::HangGuard guard(600);
    const TimeScale scale(0.04);
    BoardServer server({}, std::make_unique<qlbsim::CoreTarget>(1));
    const std::unique_ptr<agdihost::AgdiHost> host = LoadedHost("8051", "-U1");
    ASSERT_EQ(host->connect(), 0u);
    const std::vector<uint8_t> &code = kLoops[0];
    ASSERT_EQ(host->write(0xFF000000, code.data(), uint32_t(code.size()), 3), 0u);
    // The program sent by a code read now, not by the first go: a go stopped while it keeps the driver's
    // state in a call to the host (its transfer's progress) runs, to the host's reads, until its end.
    uint8_t first = 0;
    ASSERT_EQ(host->read(0xFF000000, &first, 1), 0u);
    struct Kind {
        const char *name;
        uint32_t code, count;
        bool conditional;
    };
    // The conditional node stays from its kind on: the stepping go comes last.
    const Kind kinds[] = {
        {"polling go", 4, 0, false}, {"step count", 2, 0xFFFFFFFF, false}, {"stepping go", 4, 0, true}};
    for (const Kind &kind : kinds) {
        if (kind.conditional) host->addBreakpoint(AG_BP_COND | AG_BP_ENABLED, 0xFF000100);
        for (unsigned round = 0; round < 24; ++round) {
            const unsigned k = round % 8;
            SCOPED_TRACE(std::string(kind.name) + ", stop " + std::to_string(k) + " requests in, round " +
                         std::to_string(round));
            const unsigned from = server.board().requestCount();
            std::promise<void> endedPromise;
            std::future<void> ended = endedPromise.get_future();
            std::thread go([&] {
                host->GoStep(kind.code, kind.count, nullptr);
                endedPromise.set_value();
            });
            const auto running = [&] {
                return ended.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
            };
            // Polls the board, orders nothing; short, so that k requests in is where the stop comes.
            const auto poll = [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
            testing_support::WaitFor([&] { return GoHasBegun(server.board(), from) || !running(); }, poll);
            const unsigned after = server.board().requestCount() + k;
            testing_support::WaitFor([&] { return server.board().requestCount() >= after || !running(); },
                                     poll);
            ASSERT_TRUE(running()) << "the command ended by itself";
            EXPECT_EQ(host->GoStep(1, 0, nullptr), 1u);
            uint32_t pc = 0;
            uint8_t counter = 0;
            EXPECT_EQ(host->RegAcc(1, 0x500, &pc), 0u);
            EXPECT_EQ(host->AllReg(1, nullptr), 0u);
            EXPECT_EQ(host->read(0xF0000030, &counter, 1), 0u);
            const bool hung = ended.wait_for(std::chrono::seconds(120)) != std::future_status::ready;
            if (hung) host->GoStep(1, 0, nullptr); // a second stop, so that the thread can be joined
            go.join();
            ASSERT_FALSE(hung) << "the command hung after its stop";
            EXPECT_FALSE(server.board().running());
            EXPECT_EQ(pc, 0xFF000000 | server.target().pc());
            EXPECT_EQ(host->pc(), pc);
            EXPECT_EQ(counter, server.target().readIdm(0x30));
        }
    }
    host->end();
}

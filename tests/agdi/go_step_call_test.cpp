// Two AG_GoStep calls at once: the driver's hook holds both between their first look for a step or go in
// progress and the start-stop lock, so that both have passed that look, then lets them on. Exactly one
// begins a go: the other, refused by the look under the lock, returns at once and sends the board nothing.
// Two goes begun would share one run state: each would step and start the target (two CMD_GO), and a stop
// would find the target stopped by one while the other runs it. In-process: the hook is not among the
// library's exports.

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agdi/command_calls.h"
#include "agdi/connection.h"
#include "platform/messages.h"
#include "tests/agdi/board_server.h"
#include "tests/agdi/hooked_calls.h"
#include "tests/agdi/in_process_host.h"
#include "tests/agdi/window_thread.h"
#include "tests/platform/file_limits.h"
#include "tests/support/wait_for.h"

namespace go_step_call_test {

long Count(const std::vector<std::string> &requests, const char *request) {
    return std::count(requests.begin(), requests.end(), request);
}

} // namespace go_step_call_test

TEST(DriverGoStepCall, OfTwoGoesPastTheFirstLookAtOnceExactlyOneBegins) {
    const testing_support::HangGuard guard(120);
    const platform::MessageRecorder boxes;
    agditest::BoardServer server; // every instruction a no-op: a go runs until it is stopped
    agditest::InProcessHost in;
    agdihost::AgdiHost &host = in.host;
    ASSERT_EQ(host.connect(), 0u);
    ASSERT_EQ(host.GoStep(2, 1, nullptr), 0u);
    // Only the goes and the stops talk to the board from here on.
    agdi::StopStatusPoll();
    agditest::HookedCalls hold(agdi::GoStepChecked);
    const size_t from = server.requests().size();
    std::future<uint32_t> first = std::async(std::launch::async, [&] { return host.GoStep(4, 0, nullptr); });
    std::future<uint32_t> second = std::async(std::launch::async, [&] { return host.GoStep(4, 0, nullptr); });
    hold.awaitReached(2);
    hold.release();
    // One returns at once, or both step and start the target.
    testing_support::WaitFor(
        [&] {
            return agditest::Ended(first) || agditest::Ended(second) ||
                   go_step_call_test::Count(server.requestsWithoutPolls(from), "02") >= 2;
        },
        testing_support::Nap);
    const bool oneRefused = agditest::Ended(first) != agditest::Ended(second);
    EXPECT_TRUE(oneRefused) << "both goes began";
    // The other has started the target.
    testing_support::WaitFor(
        [&] { return go_step_call_test::Count(server.requestsWithoutPolls(from), "02") >= 1; },
        testing_support::Nap);
    const std::vector<std::string> sent = server.requestsWithoutPolls(from);
    EXPECT_EQ(go_step_call_test::Count(sent, "04"), 1) << "CMD_STEP";
    EXPECT_EQ(go_step_call_test::Count(sent, "02"), 1) << "CMD_GO";
    testing_support::WaitFor([&] { return agditest::Ended(first) && agditest::Ended(second); },
                             [&] {
                                 host.GoStep(1, 0, nullptr);
                                 testing_support::Nap();
                             });
    EXPECT_EQ(first.get(), 0u);
    EXPECT_EQ(second.get(), 0u);
    EXPECT_FALSE(server.board().running());
    host.end();
}

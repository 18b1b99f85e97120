// The driver's hooks for tests hold a go at a moment a stop may come in, and a stop is sent meanwhile.
// Between its look for a stop and its CMD_GO (from another thread): the stop waits for that CMD_GO and halts
// the target the go started, and the go ends. A go that let the stop in there would start the target after
// the stop's CMD_STOP, poll it for ever, and hold the stop with it. Between the mark of a command text's call
// and that call (from the host's window thread, which serves the call): the stop returns at once with the
// go's end made, and the go hands the host the one command it had asked for and makes no further pass. In-
// process: the hooks are not among the library's exports.

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agdi/connection.h"
#include "agdi/driver_entry.h"
#include "agdi/host_link.h"
#include "agdi/run_control.h"
#include "platform/messages.h"
#include "tests/agdi/board_server.h"
#include "tests/agdi/hooked_calls.h"
#include "tests/agdi/in_process_host.h"
#include "tests/agdi/thread_probe.h"
#include "tests/agdi/window_thread.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/wait_for.h"

using agditest::BoardServer;

namespace go_start_hook_test {

size_t Position(const std::vector<std::string> &requests, const char *request) {
    return static_cast<size_t>(std::find(requests.begin(), requests.end(), request) - requests.begin());
}

} // namespace go_start_hook_test

using agditest::InProcessHost;
using go_start_hook_test::Position;

TEST(DriverGoStartHook, AStopWhileAGoIsBetweenItsLookForAStopAndItsCmdGoHaltsTheTargetItStarts) {
    const platform::MessageRecorder boxes;
    for (int round = 0; round < 3; ++round) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE("round " + std::to_string(round));
        BoardServer server; // every instruction a no-op: a go runs until it is stopped
        InProcessHost in;
        agdihost::AgdiHost &host = in.host;
        ASSERT_EQ(host.connect(), 0u);
        ASSERT_EQ(host.GoStep(2, 1, nullptr), 0u);
        // Only the go and the stop talk to the board from here on.
        agdi::StopStatusPoll();
        agditest::HookedCalls hook(agdi::GoStartChecked);
        const size_t from = server.requests().size();
        std::future<uint32_t> go = std::async(std::launch::async, [&] { return host.GoStep(4, 0, nullptr); });
        hook.awaitReached();
        agditest::ProbedCall stop([&] { return host.GoStep(1, 0, nullptr); });
        ASSERT_TRUE(stop.returnedOrWaitsOnALock());
        std::vector<std::string> sent = server.requestsWithoutPolls(from);
        const bool stopInTheWindow = Position(sent, "03") < sent.size();
        EXPECT_FALSE(stopInTheWindow)
            << "a CMD_STOP went out between the go's look for a stop and its CMD_GO";
        hook.release();
        if (stopInTheWindow) {
            // The target the go then started runs on: a second stop ends it, so that the threads end.
            testing_support::WaitFor([&] { return server.board().running() || stop.returned(); },
                                     testing_support::Nap);
            host.GoStep(1, 0, nullptr);
        }
        EXPECT_EQ(go.wait_for(testing_support::kWaitHangsAfter), std::future_status::ready) << "HUNG: the go";
        EXPECT_EQ(go.get(), 0u);
        EXPECT_EQ(stop.result(), 1u);
        EXPECT_FALSE(server.board().running());
        sent = server.requestsWithoutPolls(from);
        EXPECT_LT(Position(sent, "02"), Position(sent, "03")) << "CMD_GO, then CMD_STOP";
        EXPECT_EQ(host.pc() & 0xFFFF, server.target().pc());
        host.end();
    }
}

// 0000 NOP; 0001 NOP; 0002 INC 30h; 0004 SJMP 0000, a breakpoint with a command text at 0002.
TEST(DriverCommandHook, AStopWhileAGoIsAboutToAskForItsCommandReturnsAtOnceAndTheGoMakesNoFurtherPass) {
    const std::vector<uint8_t> loop{0x00, 0x00, 0x05, 0x30, 0x80, 0xFA};
    for (const char *firmware : {"3.05", "3.03"}) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(std::string("firmware ") + firmware);
        BoardServer server(agditest::Firmware(firmware), std::make_unique<qlbsim::CoreTarget>(1));
        InProcessHost in;
        agdihost::AgdiHost &host = in.host;
        agditest::WindowThread window; // this thread
        ASSERT_EQ(host.connect(), 0u);
        ASSERT_EQ(host.write(0xFF000000, loop.data(), uint32_t(loop.size()), 3), 0u);
        window.serveCommandTexts(host);
        // One step: one PC in the history, what HistFunc 3 gives once the target has stopped.
        ASSERT_EQ(host.GoStep(2, 1, nullptr), 0u);
        agdi::StopStatusPoll();
        host.addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002, 1, "log counter");
        std::future<uint32_t> go;
        size_t stopped = 0;
        {
            agditest::HookedCalls hook(agdi::CommandAsked);
            go = std::async(std::launch::async, [&] { return host.GoStep(4, 0, nullptr); });
            hook.awaitReached();
            // The go's call may be on its way to this thread: a stop that waited for the go would never end.
            EXPECT_EQ(host.GoStep(1, 0, nullptr), 1u);
            stopped = server.requests().size();
            EXPECT_EQ(window.sent(), 0u);
            EXPECT_FALSE(server.board().running());
            EXPECT_EQ(host.HistFunc(3, 0, 0), 1) << "Running is cleared before the stop returns";
            EXPECT_EQ(host.pc(), 0xFF000002u);
            EXPECT_EQ(server.target().readCode(2), 0x05) << "the breakpoint's 0xA5 is lifted";
        }
        testing_support::WaitFor([&] { return agditest::Ended(go); },
                                 [&] {
                                     window.serve();
                                     testing_support::Nap();
                                 });
        EXPECT_EQ(go.get(), 0u);
        EXPECT_EQ(window.sent(), 1u) << "the command the go had asked for, and no other";
        for (const std::string &r : server.requestsWithoutPolls(stopped))
            EXPECT_TRUE(r.rfind("02", 0) != 0 && r.rfind("04", 0) != 0)
                << "a go or step after the stop: " << r;
        EXPECT_FALSE(server.board().running());
        host.end();
    }
}

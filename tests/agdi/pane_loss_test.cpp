// The register pane's set function on a board that stops answering (falls silent, or leaves the bus)
// during the set's register-block write. The set answers 0 (the value never reached the target) and ends
// the connection itself, as the other exports do: wParam 5 posted once, and the exports after it return at
// once without a word to the board. In-process: the status poll, which would find the loss too, is
// stopped, so that only the set can end the connection.

#include <gtest/gtest.h>

#include "agdi/connection.h"
#include "platform/messages.h"
#include "tests/agdi/board_server.h"
#include "tests/agdi/in_process_host.h"
#include "tests/platform/file_limits.h"

TEST(DriverPaneSet, ABoardLostInItsWriteEndsTheConnectionOnce) {
    for (const bool silent : {true, false}) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(silent ? "the board falls silent" : "the board leaves the bus");
        const platform::MessageRecorder boxes;
        agditest::BoardServer server; // its reply time-out scaled down
        agditest::InProcessHost in;
        agdihost::AgdiHost &host = in.host;
        ASSERT_EQ(host.connect(), 0u);
        host.forgetPosts(); // those of the host handles handed over to a driver an earlier round left lost
        host.refreshPane();
        AgRegisterItem *b = host.paneItem(17);
        ASSERT_NE(b, nullptr);
        agdi::StopStatusPoll();
        qlbsim::Faults faults;
        (silent ? faults.silentAfter : faults.disconnectAfter) = server.board().requestCount();
        server.board().setFaults(faults);

        const uint8_t value = 0x12;
        EXPECT_EQ(host.pane()->set(b, &value), 0) << "success answered for a value the target never took";
        EXPECT_EQ(host.posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}))
            << "the set did not end the connection";
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].caption, "Connection error");

        const size_t traffic = server.log().size();
        uint32_t pc = 0;
        EXPECT_EQ(host.RegAcc(1, 0x500, &pc), 1u);
        EXPECT_EQ(host.AllReg(1, nullptr), 1u);
        EXPECT_EQ(host.pane()->set(b, &value), 0);
        EXPECT_EQ(server.log().size(), traffic) << "an export after the loss reached the board";
        EXPECT_EQ(host.posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}))
            << "the end was not posted exactly once";
        host.end();
    }
}

#pragma once
// A connection in-process against a board that leaves the bus or falls silent at a chosen request, with the
// status poll stopped, so that only the export under test meets the loss; and rounds of one call with the
// board cut at chosen requests of its exchange.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agdi/connection.h"
#include "platform/messages.h"
#include "tests/agdi/board_server.h"
#include "tests/agdi/in_process_host.h"

namespace agditest {

struct LossSession {
    explicit LossSession(qlbsim::BoardConfig config = {},
                         std::unique_ptr<qlbsim::BoardTarget> target = nullptr,
                         const std::string &options = "-U1")
        : server(std::move(config), std::move(target)) {
        // The driver stays in the process from test to test: the keys the options leave out start as a newly
        // loaded driver has them.
        host.setTarget("8051", "-EE0 -ES0 -ED0 -BE0 -BX0 -BS0 -BK0 -BR0");
        EXPECT_EQ(host.enumerate(), 8051);
        host.setTarget("8051", options);
        EXPECT_EQ(host.enumerate(), 8051);
        EXPECT_EQ(host.connect(), 0u);
        host.forgetPosts(); // those of the host handles handed over to a driver an earlier round left lost
        agdi::StopStatusPoll();
    }
    ~LossSession() { host.end(); }
    unsigned requests() { return server.board().requestCount(); }
    // The board leaves the bus, or falls silent, from the `cut`th request from now on (counted from 0).
    void cutAt(unsigned cut, bool silent) {
        qlbsim::Faults faults;
        (silent ? faults.silentAfter : faults.disconnectAfter) = requests() + cut;
        server.board().setFaults(faults);
    }
    // The loss ended the connection once: one "Connection error", one post; after it the exports answer at
    // once and the board hears nothing.
    void expectTheConnectionEndedOnce() {
        EXPECT_EQ(host.posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}))
            << "the connection's end not posted once";
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].caption, "Connection error");
        const size_t traffic = server.log().size();
        uint32_t pc = 0;
        uint8_t byte = 0;
        EXPECT_EQ(host.RegAcc(1, 0x500, &pc), 1u);
        EXPECT_EQ(host.read(0xFF000000, &byte, 1), 1u);
        EXPECT_EQ(server.log().size(), traffic) << "an export after the loss reached the board";
        EXPECT_EQ(host.posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
    }

    const platform::MessageRecorder boxes;
    BoardServer server; // its reply time-out scaled down
    InProcessHost in;
    agdihost::AgdiHost &host = in.host;
};

// Where a round's board is cut: at that request of the call (counted from its first), gone or silent.
struct Cut {
    unsigned at;
    bool silent;
};

// Gone at the first, a middle and the last of a call's requests; silent at the first.
inline std::vector<Cut> FirstMiddleAndLast(unsigned requests) {
    std::vector<Cut> cuts{{0, false}};
    if (requests / 2 != 0) cuts.push_back({requests / 2, false});
    if (requests - 1 > requests / 2) cuts.push_back({requests - 1, false});
    cuts.push_back({0, true});
    return cuts;
}

// Gone at each of a call's requests; silent at the first and a middle one.
inline std::vector<Cut> EveryRequest(unsigned requests) {
    std::vector<Cut> cuts;
    for (unsigned at = 0; at < requests; ++at)
        cuts.push_back({at, false});
    cuts.push_back({0, true});
    if (requests / 2 != 0) cuts.push_back({requests / 2, true});
    return cuts;
}

// `call` in a session of its own (`open`) on a board that stays, which counts its requests, then once per
// cut that `cuts` gives for that count, each in a fresh session; `check` judges each cut round, its session
// still open.
template <class S>
void CutDuringTheCall(const std::function<std::unique_ptr<S>()> &open, const std::function<void(S &)> &call,
                      const std::function<std::vector<Cut>(unsigned requests)> &cuts,
                      const std::function<void(S &)> &check) {
    unsigned requests = 0;
    {
        const std::unique_ptr<S> whole = open();
        const unsigned before = whole->requests();
        call(*whole);
        requests = whole->requests() - before;
    }
    ASSERT_GT(requests, 0u);
    for (const Cut &cut : cuts(requests)) {
        SCOPED_TRACE((cut.silent ? "silent at request " : "gone at request ") + std::to_string(cut.at) +
                     " of " + std::to_string(requests));
        const std::unique_ptr<S> s = open();
        s->cutAt(cut.at, cut.silent);
        call(*s);
        check(*s);
    }
}

} // namespace agditest

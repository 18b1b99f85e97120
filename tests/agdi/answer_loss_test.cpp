// The exports' answers on a board that leaves the bus or falls silent at any request of their exchange, on
// firmware 3.05 (streamed reads, block writes on PIPE02) and 3.04: the probe of a code breakpoint that the
// host sets (AG_BreakFunc 1 and 4, AG_BpInfo 11), the breakpoints a go rewrites when the host sets one while
// the target runs, a code write after the program reached the target (AG_MemAcc 3), and a reset. The board
// gave no answer, so the driver gives no verdict and answers no success: the host's breakpoint list stays as
// the host made it, and the connection ends once. In-process, with the status poll stopped.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/agdi/loss_session.h"
#include "tests/platform/file_limits.h"

using agditest::LossSession;

// Named, not anonymous: the suite is one unity build with other files' helpers of the same names.
namespace answer_loss_test {

const char *const kFirmwares[] = {"3.05", "3.04"};

// A program loaded and sent to the target, a code breakpoint set at 0x0008.
struct ProgramSession : LossSession {
    explicit ProgramSession(const char *firmware) : LossSession(agditest::Firmware(firmware)) {
        std::vector<uint8_t> program(0x40);
        for (size_t i = 0; i < program.size(); ++i)
            program[i] = uint8_t(0x40 + i);
        EXPECT_EQ(host.write(0xFF000000, program.data(), uint32_t(program.size()), 3), 0u);
        uint8_t first = 0;
        EXPECT_EQ(host.read(0xFF000000, &first, 1), 0u); // sends the program
        EXPECT_NE(host.addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000008), nullptr);
    }
    std::vector<uint32_t> listed() const {
        std::vector<uint32_t> addresses;
        for (const AgBreakpointNode *node : host.list())
            addresses.push_back(node->address);
        return addresses;
    }
};

// How the host sets a code breakpoint at 0x0010 once it has linked its node: the answer is success or not.
const struct {
    const char *name;
    bool (*set)(agdihost::AgdiHost &host, AgBreakpointNode *node);
} kSets[] = {
    {"AG_BreakFunc 1",
     [](agdihost::AgdiHost &host, AgBreakpointNode *node) {
         return host.BreakFunc(1, 0, &node->address, node) == node;
     }},
    {"AG_BreakFunc 4",
     [](agdihost::AgdiHost &host, AgBreakpointNode *node) {
         return host.BreakFunc(4, 0, &node->address, node) == node;
     }},
    {"AG_BpInfo 11",
     [](agdihost::AgdiHost &host, AgBreakpointNode *node) { return host.BpInfo(11, &node->address) == 0; }},
};

} // namespace answer_loss_test

using answer_loss_test::kFirmwares;
using answer_loss_test::ProgramSession;

// With a code breakpoint at 0x0008 set, the host sets one at 0x0010 while the board leaves the bus at any
// request of the driver's probe of that address (or falls silent): the probe gives no verdict, so no node is
// unlinked for want of an opcode breakpoint, and the set answers failure.
TEST(DriverAnswersOnALostBoard, ABreakpointProbeThatMeetsALostBoardUnlinksNothingAndAnswersFailure) {
    const testing_support::HangGuard guard(600);
    for (const char *firmware : kFirmwares)
        for (const auto &set : answer_loss_test::kSets) {
            SCOPED_TRACE(std::string(firmware) + ", " + set.name);
            bool answered = false;
            agditest::CutDuringTheCall<ProgramSession>(
                [&] { return std::make_unique<ProgramSession>(firmware); },
                [&](ProgramSession &s) {
                    AgBreakpointNode *node = s.host.linkBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000010);
                    answered = set.set(s.host, node);
                },
                agditest::EveryRequest,
                [&](ProgramSession &s) {
                    EXPECT_FALSE(answered) << "success answered for a probe the board did not make";
                    EXPECT_EQ(s.listed(), (std::vector<uint32_t>{0xFF000008, 0xFF000010}))
                        << "the host's list changed";
                    s.expectTheConnectionEndedOnce();
                });
        }
}

// During a go the target halts on a breakpoint whose command text sets another breakpoint (AG_BreakFunc 1):
// the driver probes it and then arms every breakpoint on the running target again. A board that leaves the
// bus at any request of that call (or falls silent) did not take the new breakpoint: the call answers
// failure, the host's list stays, the go ends, and the connection ends once.
TEST(DriverAnswersOnALostBoard, ABreakpointSetDuringAGoOnALostBoardAnswersFailure) {
    const testing_support::HangGuard guard(600);
    for (const char *firmware : kFirmwares) {
        SCOPED_TRACE(firmware);
        struct Round {
            std::unique_ptr<ProgramSession> s;
            bool called = false, answered = false;
            unsigned requests = 0;
        };
        // The go from 0x0000 over the board's one-byte instructions halts at 0x0008; the command text sets
        // 0x0010, where the go halts next. `cut`: where the board is cut in the command text's call.
        const auto go = [firmware](const std::optional<agditest::Cut> &cut) {
            Round r;
            r.s = std::make_unique<ProgramSession>(firmware);
            ProgramSession &s = *r.s;
            s.host.list().front()->command = "set 0x0010";
            s.host.commandHook = [&](const std::string &text) {
                if (text != "set 0x0010" || r.called) return;
                r.called = true;
                if (cut) s.cutAt(cut->at, cut->silent);
                const unsigned before = s.requests();
                AgBreakpointNode *node = s.host.linkBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000010);
                r.answered = s.host.BreakFunc(1, 0, &node->address, node) == node;
                r.requests = s.requests() - before;
            };
            EXPECT_EQ(s.host.GoStep(4, 0, nullptr), 0u);
            s.host.commandHook = nullptr;
            EXPECT_TRUE(r.called) << "the go did not halt at 0x0008";
            return r;
        };
        unsigned requests = 0;
        { // one session at a time: the driver keeps the last one's descriptor
            const Round whole = go(std::nullopt);
            EXPECT_TRUE(whole.answered);
            EXPECT_EQ(whole.s->host.pc(), 0xFF000010u)
                << "the go did not halt at the breakpoint the command set";
            requests = whole.requests;
        }
        for (const agditest::Cut &cut : agditest::EveryRequest(requests)) {
            SCOPED_TRACE((cut.silent ? "silent at request " : "gone at request ") + std::to_string(cut.at) +
                         " of " + std::to_string(requests));
            const Round lost = go(cut);
            EXPECT_FALSE(lost.answered) << "success answered for a breakpoint the board did not take";
            EXPECT_EQ(lost.s->listed(), (std::vector<uint32_t>{0xFF000008, 0xFF000010}));
            lost.s->expectTheConnectionEndedOnce();
        }
    }
}

// With the program on the target, the host writes code (AG_MemAcc 3): the block write has no reply, and a
// board that leaves the bus or falls silent at any request of the write, the block's own or the wait states'
// around it, did not take it: the write answers 5 with its address, and the connection ends once.
TEST(DriverAnswersOnALostBoard, ACodeWriteThatMeetsALostBoardAnswersFailure) {
    const testing_support::HangGuard guard(600);
    const auto everyRequestBothWays = [](unsigned requests) {
        std::vector<agditest::Cut> cuts;
        for (unsigned at = 0; at < requests; ++at)
            cuts.insert(cuts.end(), {{at, false}, {at, true}});
        return cuts;
    };
    for (const char *firmware : kFirmwares) {
        SCOPED_TRACE(firmware);
        uint32_t answer = 0;
        AgAddressRecord record{};
        agditest::CutDuringTheCall<ProgramSession>(
            [&] { return std::make_unique<ProgramSession>(firmware); },
            [&](ProgramSession &s) {
                uint8_t code[16];
                for (uint8_t &b : code)
                    b = 0x5A;
                record = {0x00000020, 0, 0, nullptr};
                answer = s.host.MemAcc(3, code, &record, sizeof code);
            },
            everyRequestBothWays,
            [&](ProgramSession &s) {
                EXPECT_EQ(answer, 5u) << "success answered for a code write the board did not take";
                EXPECT_EQ(record.errorAddress, 0xFF000020u);
                s.expectTheConnectionEndedOnce();
            });
    }
}

// A reset (AG_Init 0x040D) whose CMD_RESET_DEBUG meets a board that has left the bus or fallen silent: the
// target was not reset, so the reset answers failure and runs no "U $" for the host.
TEST(DriverAnswersOnALostBoard, AResetThatMeetsALostBoardAnswersFailure) {
    const testing_support::HangGuard guard(600);
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "gone");
        LossSession s;
        const size_t commands = s.host.commands().size();
        s.cutAt(0, silent);
        EXPECT_EQ(s.host.Init(AG_INIT_RESET, nullptr), 1u) << "success answered for a reset not made";
        EXPECT_EQ(s.host.commands().size(), commands) << "the host shown a reset target";
        s.expectTheConnectionEndedOnce();
    }
}

// Register reads and writes on a board that leaves the bus or falls silent at the first, a middle or the
// last request of their exchange. AG_AllReg and AG_RegAcc answer as for a lost target (1), hand the host
// no value of the driver's old register block as the target's, mark nothing valid, and end the connection
// themselves: wParam 5 posted once, and the exports after it return at once without a word to the board.
// The pane's refresh, and a step or go whose ending register read meets the loss, hand the host no old PC;
// a go whose PC read loses the board at its bank select takes no breakpoint's decision on it. In-process:
// the status poll, which would find the loss too, is stopped, so that only the export meets it.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agdi/driver_state.h"
#include "tests/agdi/loss_session.h"
#include "tests/platform/file_limits.h"

// Named, not anonymous: the suite is one unity build with other files' helpers of the same names.
namespace register_loss_test {

// What a value holds before a read: a read that hands it back unchanged handed nothing over.
constexpr uint32_t kUntouched = 0xA5A5A5A5;

struct RegisterCall {
    const char *name;
    bool allReg;   // AG_AllReg, else AG_RegAcc
    uint32_t code; // 1 read, 2 write
    uint32_t reg;  // AG_RegAcc's register
    uint32_t value;
};

// The values written differ from the target's, so that each write reaches the board.
const RegisterCall kCalls[] = {
    {"AG_AllReg 1", true, 1, 0, kUntouched},        {"AG_AllReg 2", true, 2, 0, kUntouched},
    {"AG_RegAcc 1 R3", false, 1, 3, kUntouched},    {"AG_RegAcc 1 ACC", false, 1, 20, kUntouched},
    {"AG_RegAcc 1 DPTR", false, 1, 24, kUntouched}, {"AG_RegAcc 1 PC", false, 1, 0x500, kUntouched},
    {"AG_RegAcc 2 R3", false, 2, 3, 0x33},          {"AG_RegAcc 2 ACC", false, 2, 20, 0x5A},
    {"AG_RegAcc 2 DPTR", false, 2, 24, 0x1234},     {"AG_RegAcc 2 PC", false, 2, 0x500, 0xFF000123},
};

// One connection with the status poll stopped, against a target whose registers the driver has read once
// (its block holds them) and which has been reset and changed since: a later read must come from the board.
struct Session : agditest::LossSession {
    Session() {
        server.target().setPc(0x0123);
        server.target().writeSfr(0xE0, 0x11);
        EXPECT_EQ(host.AllReg(1, nullptr), 0u);
        // The reset drops the driver's DATA and SFR read caches: a read asks the board for every byte.
        EXPECT_EQ(host.Init(AG_INIT_RESET, nullptr), 0u);
        server.target().setPc(0x0456);
        server.target().writeSfr(0xE0, 0x77);
    }
};

uint32_t Call(agdihost::AgdiHost &host, const RegisterCall &c, uint32_t &value) {
    return c.allReg ? host.AllReg(c.code, nullptr) : host.RegAcc(c.code, c.reg, &value);
}

// `call` on a board cut at the first, a middle and the last of the requests it makes on a board that stays
// (the board leaves the bus), and at the first (the board falls silent); `check` judges each round, its
// session still open.
void CutDuringTheExchange(
    const std::function<void(Session &)> &call, const std::function<void(Session &)> &check,
    const std::function<std::vector<agditest::Cut>(unsigned)> &cuts = agditest::FirstMiddleAndLast) {
    agditest::CutDuringTheCall<Session>([] { return std::make_unique<Session>(); }, call, cuts, check);
}

// The loss ended the connection once; after it the exports answer at once and the board hears nothing.
void ExpectTheConnectionEndedOnce(Session &s) {
    s.expectTheConnectionEndedOnce();
    uint32_t pc = kUntouched;
    EXPECT_EQ(s.host.RegAcc(1, 0x500, &pc), 1u);
    EXPECT_EQ(s.host.AllReg(1, nullptr), 1u);
    EXPECT_EQ(pc, kUntouched);
}

} // namespace register_loss_test

using register_loss_test::CutDuringTheExchange;
using register_loss_test::kUntouched;
using register_loss_test::Session;

TEST(DriverRegistersLost, AReadOrWriteThatMeetsALostBoardAnswersFailureAndEndsTheConnectionOnce) {
    const testing_support::HangGuard guard(600);
    for (const register_loss_test::RegisterCall &c : register_loss_test::kCalls) {
        SCOPED_TRACE(c.name);
        uint32_t answer = 0, value = 0;
        CutDuringTheExchange(
            [&](Session &s) {
                value = c.value;
                answer = register_loss_test::Call(s.host, c, value);
            },
            [&](Session &s) {
                EXPECT_EQ(answer, 1u) << "success answered for a register exchange the board did not make";
                if (!c.allReg && c.code == 1) {
                    EXPECT_EQ(value, kUntouched) << "the driver's old register handed over as the target's";
                }
                EXPECT_FALSE(agdi::State().registersValid) << "a block the board did not take marked valid";
                register_loss_test::ExpectTheConnectionEndedOnce(s);
            });
    }
}

// The pane's refresh on a lost board hands nothing over: the host's PC is not set from the driver's old
// block. The status poll posts that connection's end (it is stopped here).
TEST(DriverRegistersLost, APaneRefreshThatMeetsALostBoardHandsNothingOver) {
    const testing_support::HangGuard guard(600);
    CutDuringTheExchange(
        [&](Session &s) {
            AgRegisterItem *pc = s.host.paneItem(20);
            ASSERT_NE(pc, nullptr);
            s.host.pane()->get(pc, 0x80000000u);
        },
        [&](Session &s) {
            EXPECT_EQ(s.host.pc(), 0u) << "the driver's old PC handed to the host as the target's";
            ASSERT_EQ(s.boxes.Messages().size(), 1u);
            EXPECT_EQ(s.boxes.Messages()[0].caption, "Connection error");
        });
}

namespace register_loss_test {

// A step, and a go to an address (the target halts there on the board's breakpoint, after one poll).
const struct {
    const char *name;
    uint32_t (*run)(agdihost::AgdiHost &host);
} kStepsAndGoes[] = {
    {"AG_GoStep 2", [](agdihost::AgdiHost &host) { return host.GoStep(2, 1, nullptr); }},
    {"AG_GoStep 3",
     [](agdihost::AgdiHost &host) {
         uint32_t until = 0xFF000458; // two instructions past the session's PC
         return host.GoStep(3, 0, &until);
     }},
};

// The requests of the register read that ends a step or go: those of a read after a reset, which drops the
// read caches as a step or go does.
unsigned EndReadRequests() {
    Session s;
    EXPECT_EQ(s.host.Init(AG_INIT_RESET, nullptr), 0u);
    const unsigned before = s.requests();
    EXPECT_EQ(s.host.AllReg(1, nullptr), 0u);
    return s.requests() - before;
}

} // namespace register_loss_test

// The register read at the end of a step or a go, on a board that leaves the bus at its first, a middle or
// its last request, or falls silent at its first: the step or go answers 0, and the host is handed no PC
// (the driver's block still holds the one from before the step), and the connection ends once.
TEST(DriverRegistersLost, AStepOrGoWhoseEndingReadMeetsALostBoardHandsNoPcOver) {
    const testing_support::HangGuard guard(600);
    const unsigned read = register_loss_test::EndReadRequests();
    ASSERT_GT(read, 1u);
    const auto inTheEndingRead = [read](unsigned requests) {
        const unsigned first = requests - read;
        return std::vector<agditest::Cut>{
            {first, false}, {first + read / 2, false}, {requests - 1, false}, {first, true}};
    };
    for (const auto &c : register_loss_test::kStepsAndGoes) {
        SCOPED_TRACE(c.name);
        uint32_t answer = 1;
        CutDuringTheExchange([&](Session &s) { answer = c.run(s.host); },
                             [&](Session &s) {
                                 EXPECT_EQ(answer, 0u);
                                 EXPECT_EQ(s.host.pc(), 0u)
                                     << "a PC the board did not give handed to the host";
                                 EXPECT_FALSE(agdi::State().registersValid);
                                 register_loss_test::ExpectTheConnectionEndedOnce(s);
                             },
                             inTheEndingRead);
    }
}

// Banking on (four banks, bank i selected by the value i in P1), P1 showing bank 1, a go halts on the 0xA5
// of a breakpoint at 0x0010 in the common area: its PC carries bank 1, so a breakpoint with a command text at
// 0x0010 with bank 0's bits (the PC a select value of 0 would give) is not reached. A board that leaves the
// bus, or falls silent, at the go's read of the bank select after its PC gives no bank: the go decides on no
// PC the board did not give (that command text is not run), hands none to the host, and ends the connection
// once.
TEST(DriverRegistersLost, AGoWhoseBankReadMeetsALostBoardRunsNoBreakpointOfAnotherBank) {
    const testing_support::HangGuard guard(600);
    struct BankedGo : agditest::LossSession {
        BankedGo() : LossSession({}, nullptr, "-U1 -BE1 -BX4 -BS32768 -BK33024 -BR144 -B0 -B1 -B2 -B3") {
            server.target().writeSfr(0x90, 1);
            host.addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000010);
            host.addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF800010, 1, "bank 0 reached");
            before = requests();
        }
        bool commandRan() {
            const std::vector<std::string> texts = host.commands();
            return std::find(texts.begin(), texts.end(), "bank 0 reached") != texts.end();
        }
        unsigned before = 0;
    };
    unsigned bankRead = 0;
    {
        BankedGo whole;
        EXPECT_EQ(whole.host.GoStep(4, 0, nullptr), 0u);
        EXPECT_EQ(whole.host.pc(), 0xFF810010u);
        EXPECT_FALSE(whole.commandRan());
        const std::vector<std::string> sent = whole.server.requests();
        // The go's PC read once the target halted, then its bank select's.
        const auto pcRead = std::find(sent.begin() + whole.before, sent.end(), "10");
        ASSERT_TRUE(pcRead != sent.end() && pcRead + 1 != sent.end());
        EXPECT_EQ(*(pcRead + 1), "0D9001");
        bankRead = unsigned(pcRead + 1 - sent.begin()) - whole.before;
    }
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "gone");
        BankedGo s;
        s.cutAt(bankRead, silent);
        EXPECT_EQ(s.host.GoStep(4, 0, nullptr), 0u);
        EXPECT_FALSE(s.commandRan()) << "a command text run on a PC the board did not give";
        EXPECT_EQ(s.host.pc(), 0u);
        s.expectTheConnectionEndedOnce();
    }
}

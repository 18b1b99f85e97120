// The end of the session and the host's window, handed over at any moment of a go: while its code
// transfer waits in a call to the host (its progress, served on the window thread, or on the go's own
// thread from inside the call). An end ends the session there and then: wParam 5 posted once, no thread of
// the driver left, and the go ends by itself once back. A window withdrawn there is never called again,
// whatever the go meets after (a silent board, its box and its post) and whatever the host sends (serial
// output). A window withdrawn while an output text is on its way to it: withdrawn from another thread, the
// call waits for that text to come back; from the window's own thread, which serves the text, it does not
// wait for ever. A step or a go asked for inside an operation's call to the host runs only where the board
// is free there.

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "agdi/connection.h"
#include "tests/agdi/board_server.h"
#include "tests/agdi/flash_fixture.h"
#include "tests/agdi/thread_probe.h"
#include "tests/agdi/transfer_session.h"
#include "tests/agdi/window_thread.h"
#include "tests/platform/file_limits.h"
#include "tests/support/wait_for.h"

using namespace agditest;

namespace end_and_window_test {

// Where the host makes its call while the go's transfer waits.
enum class Where { OnTheWindowThread, InsideTheCallOnTheGosThread };

struct Round {
    const char *name;
    Where where;
};
const Round kRounds[] = {{"on the window thread", Where::OnTheWindowThread},
                         {"inside the call, on the go's thread", Where::InsideTheCallOnTheGosThread}};

// The go, with `call` made at its transfer's first call to the host: there, on the go's thread, or on this
// thread (the window thread) while that call waits here; the go then served to its end.
std::future<uint32_t> GoWithACallInItsTransfer(TransferSession &s, Where where,
                                               const std::function<void()> &call) {
    if (where == Where::InsideTheCallOnTheGosThread) {
        auto made = std::make_shared<bool>(false);
        s.host->progressHook = [made, call](const agdihost::ProgressEvent &) {
            if (!std::exchange(*made, true)) call();
        };
        return std::async(std::launch::async, [&s] { return s.host->GoStep(4, 0, nullptr); });
    }
    std::future<uint32_t> go = GoHeldInItsTransfer(s, 1);
    call();
    return go;
}

// The status poll's threads; with `waiting`, those waiting for their next round.
unsigned StatusPolls(bool waiting = false) {
    return ThreadsNamed(agdi::kStatusPollThreadName, waiting);
}

} // namespace end_and_window_test

using end_and_window_test::kRounds;
using end_and_window_test::Round;

// The end returns 0 at once; the session has ended when it returns: wParam 5 posted once, the registers
// no longer answered, the status poll's thread no longer waiting for its next round (it has been joined).
// The go, back from its call, ends by itself without starting the target (a go that ran on would keep the
// round waiting: its hang guard ends the test), and posts nothing more; no thread of the driver is left.
TEST(DriverEndInsideAHostCall, TheEndEndsTheSessionAndTheGoEndsByItself) {
    for (const Round &round : kRounds) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(round.name);
        ASSERT_EQ(end_and_window_test::StatusPolls(), 0u);
        TransferSession s;
        ASSERT_EQ(end_and_window_test::StatusPolls(), 1u);
        size_t from = 0;
        uint32_t ended = 0xEE, registers = 0xEE;
        std::future<uint32_t> go = end_and_window_test::GoWithACallInItsTransfer(s, round.where, [&] {
            from = s.server.requests().size();
            ended = s.host->Init(AG_INIT_END, nullptr);
            EXPECT_EQ(s.host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
            uint32_t pc = 0;
            registers = s.host->RegAcc(1, 0x500, &pc);
            EXPECT_EQ(end_and_window_test::StatusPolls(true), 0u) << "the status poll lives on after the end";
        });
        ServeToTheEnd(s.window, go);
        EXPECT_EQ(go.get(), 0u);
        EXPECT_EQ(ended, 0u);
        EXPECT_EQ(registers, 1u) << "the registers answered after the end";
        EXPECT_EQ(s.host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED})) << "the end posted once";
        for (const std::string &r : s.server.requestsWithoutPolls(from))
            EXPECT_NE(r, "02") << "the target started after the end";
        EXPECT_TRUE(testing_support::WaitFor([] { return end_and_window_test::StatusPolls() == 0; },
                                             testing_support::Nap))
            << "a status poll's thread is left";
    }
}

// The host withdraws its window there, and the board falls silent: the go's transfer fails on it. The
// "Connection error" box, the post of wParam 5 and the serial output the host asks for reach no withdrawn
// window, whether its record is kept (each call to it counted) or freed (a call to it is a use after free).
TEST(DriverWithdrawnWindow, AWindowWithdrawnInsideAGosCallIsNeverCalledAgain) {
    for (const Round &round : kRounds) {
        for (const bool freed : {false, true}) {
            const testing_support::HangGuard guard(120);
            SCOPED_TRACE(std::string(round.name) + (freed ? ", the record freed" : ", the record kept"));
            agdihost::AgdiHost::setTimeScale(0.1); // the silent board's time-out
            TransferSession s;
            std::future<uint32_t> go = end_and_window_test::GoWithACallInItsTransfer(s, round.where, [&] {
                s.host->withdrawWindow(freed);
                uint8_t byte = 'x';
                EXPECT_EQ(s.host->Serial(1, 0, 1, &byte), 0u);
                qlbsim::Faults silent;
                silent.silentAfter = s.server.board().requestCount();
                s.server.board().setFaults(silent);
            });
            ServeToTheEnd(s.window, go);
            EXPECT_EQ(go.get(), 0u);
            EXPECT_EQ(s.host->callsToAWithdrawnWindow(), 0u);
            EXPECT_TRUE(s.host->posts().empty());
            EXPECT_TRUE(s.host->boxes().empty());
            EXPECT_TRUE(s.host->serialOutput().empty());
            uint32_t pc = 0;
            EXPECT_EQ(s.host->RegAcc(1, 0x500, &pc), 1u) << "the board's loss did not end the session";
        }
    }
}

namespace end_and_window_test {

// A connect on a thread of its own, whose first output text waits for the window thread (this one).
struct ConnectWithItsOutputOnTheWay {
    ConnectWithItsOutputOnTheWay() : host(LoadedHost("8051", "-U1")) {
        window.serveOutput(*host);
        connect = std::async(std::launch::async, [this] { return host->connect(); });
        EXPECT_TRUE(AwaitHeldCall(window, connect));
        EXPECT_EQ(window.firstWaiting(), "output Initialize target success.\n");
    }
    ~ConnectWithItsOutputOnTheWay() { host->end(); }
    // The connect ends, and the texts after the withdrawal reach no window.
    void expectTheRestReachesNoWindow() {
        ServeToTheEnd(window, connect);
        EXPECT_EQ(connect.get(), 0u);
        EXPECT_EQ(host->outputTexts(), (std::vector<std::string>{"Initialize target success.\n"}));
        EXPECT_EQ(host->callsToAWithdrawnWindow(), 0u);
    }

    BoardServer server;
    std::unique_ptr<agdihost::AgdiHost> host;
    WindowThread window;
    std::future<uint32_t> connect;
};

} // namespace end_and_window_test

// Withdrawn on a third thread while the text is on its way: the withdrawal waits until the text has come
// back from the window, so that the host may free the window once it returns.
TEST(DriverWithdrawnWindow, AWithdrawalFromAnotherThreadWaitsForACallToTheWindowOnItsWay) {
    const testing_support::HangGuard guard(120);
    agdihost::AgdiHost::setTimeScale(1.0); // the withdrawal's wait for calls on their way: two seconds
    end_and_window_test::ConnectWithItsOutputOnTheWay s;
    ProbedCall withdrawal([&] {
        s.host->withdrawWindow(false);
        return 0u;
    });
    ASSERT_TRUE(withdrawal.returnedOrWaitsOnALock());
    EXPECT_FALSE(withdrawal.returned()) << "returned with a call to the window on its way";
    s.window.serveFromNowOn();
    withdrawal.result();
    s.expectTheRestReachesNoWindow();
}

// Withdrawn on the window thread itself, which the text waits for: the withdrawal returns (waiting for
// ever, it would hang the round); served then, the text comes back, and nothing after it reaches the window.
TEST(DriverWithdrawnWindow, AWithdrawalOnTheThreadThatServesACallOnItsWayReturns) {
    const testing_support::HangGuard guard(120);
    agdihost::AgdiHost::setTimeScale(0.1);
    end_and_window_test::ConnectWithItsOutputOnTheWay s;
    s.host->withdrawWindow(false);
    EXPECT_TRUE(s.window.callWaiting());
    s.expectTheRestReachesNoWindow();
}

namespace end_and_window_test {

// A session for every operation: a program waiting in the driver's code image (its transfer comes with
// the first code read, step or go) on a board with a flash chip, and a device file for a download.
struct Rig {
    Rig() : server(ChipBoard("3.05")) {
        folder.write("SST.ini", kJedecDevice);
        host = LoadedHost("8051", Options(kSectorErase | kProgram | kVerify, folder));
        host->setFlashImage(TwoRunImage());
    }
    ~Rig() { host->end(); }
    void connectWithAProgram() {
        EXPECT_EQ(host->connect(), 0u);
        const std::vector<uint8_t> program = LongProgram();
        EXPECT_EQ(host->write(0xFF000000, program.data(), uint32_t(program.size()), 3), 0u);
    }

    ConfigHome config;
    TempFolder folder;
    BoardServer server;
    std::unique_ptr<agdihost::AgdiHost> host;
};

// Where the host's call comes: at the operation's first call to the host of this kind, on its own thread.
enum class Inside { Progress, CommandText, OutputText };

struct Operation {
    const char *name;
    Inside inside;
    bool connected; // the operation comes in a live session
    unsigned inits; // its AG_Init calls (each posts wParam 5 again after an end)
    bool boardFree; // the board is free in that call: a step or go asked for there runs
    void (*run)(agdihost::AgdiHost &host); // the operation, whatever it answers
};

const Operation kOperations[] = {
    {"a go's code transfer", Inside::Progress, true, 0, false,
     [](agdihost::AgdiHost &h) {
         uint32_t until = 0x0010; // among the NOPs: the go ends there by itself
         h.GoStep(3, 0, &until);
     }},
    {"a step's code transfer", Inside::Progress, true, 0, false,
     [](agdihost::AgdiHost &h) { h.GoStep(2, 1, nullptr); }},
    {"a code read's transfer", Inside::Progress, true, 0, false,
     [](agdihost::AgdiHost &h) {
         uint8_t code[16] = {};
         h.read(0xFF000000, code, sizeof code);
     }},
    {"a reset's command text", Inside::CommandText, true, 1, true,
     [](agdihost::AgdiHost &h) { h.Init(AG_INIT_RESET, nullptr); }},
    {"a connect's output text", Inside::OutputText, false, 1, false,
     [](agdihost::AgdiHost &h) { h.connect(); }},
    {"a connect's command text", Inside::CommandText, false, 1, true,
     [](agdihost::AgdiHost &h) { h.connect(); }},
    {"a download's progress", Inside::Progress, true, 2, false,
     [](agdihost::AgdiHost &h) {
         h.Init(AG_INIT_FLASH_ERASE, nullptr);
         h.Init(AG_INIT_FLASH_PROGRAM, nullptr);
     }},
    {"a download's output text", Inside::OutputText, true, 2, false,
     [](agdihost::AgdiHost &h) {
         h.Init(AG_INIT_FLASH_ERASE, nullptr);
         h.Init(AG_INIT_FLASH_PROGRAM, nullptr);
     }},
};

// Makes `event` the host's answer to the first call of the operation's kind.
void AtTheFirstCall(agdihost::AgdiHost &host, Inside inside, const std::function<void()> &event) {
    auto made = std::make_shared<bool>(false);
    const auto once = [made, event] {
        if (!std::exchange(*made, true)) event();
    };
    if (inside == Inside::Progress) host.progressHook = [once](const agdihost::ProgressEvent &) { once(); };
    if (inside == Inside::CommandText) host.commandHook = [once](const std::string &) { once(); };
    if (inside == Inside::OutputText) host.outputHook = [once](const agdihost::Output &) { once(); };
}

// The operation in a rig of its own, `event` made at its first call to the host of its kind; `after` once
// it has returned.
void RunWithAnEventAtItsFirstCall(const Operation &op, const std::function<void(Rig &)> &event,
                                  const std::function<void(Rig &)> &after) {
    Rig rig;
    agdihost::AgdiHost &host = *rig.host;
    if (op.connected) rig.connectWithAProgram();
    bool made = false;
    AtTheFirstCall(host, op.inside, [&] {
        made = true;
        event(rig);
    });
    op.run(host);
    ASSERT_TRUE(made) << "no call of that kind";
    after(rig);
}

} // namespace end_and_window_test

// An end from inside the first call to the host of each operation (a go's, a step's and a code read's
// transfer, a reset's and a connect's command text, a connect's and a download's output, a download's
// progress): it returns 0 with the session ended (wParam 5 posted, the status poll no longer waiting), and
// the operation, back, ends by itself (the round's hang guard ends a test whose operation runs on); after
// it nothing is answered from the board and no thread of the driver is left. An export other than AG_Init
// posts no second wParam 5; each AG_Init posts it again (the end came in a download's erase phase: both
// phases post).
TEST(DriverEndInsideAHostCall, AnEndInsideEveryOperationsCallToTheHostEndsTheSession) {
    for (const end_and_window_test::Operation &op : end_and_window_test::kOperations) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(op.name);
        uint32_t ended = 0xEE;
        end_and_window_test::RunWithAnEventAtItsFirstCall(
            op,
            [&](end_and_window_test::Rig &rig) {
                agdihost::AgdiHost &host = *rig.host;
                ended = host.Init(AG_INIT_END, nullptr);
                EXPECT_EQ(host.posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
                EXPECT_EQ(end_and_window_test::StatusPolls(true), 0u)
                    << "the status poll lives on after the end";
            },
            [&](end_and_window_test::Rig &rig) {
                agdihost::AgdiHost &host = *rig.host;
                EXPECT_EQ(ended, 0u);
                const std::vector<uintptr_t> posts = host.posts();
                EXPECT_EQ(posts.size(), 1u + op.inits);
                EXPECT_EQ(std::count(posts.begin(), posts.end(), AG_MSG_ENDED), long(posts.size()));
                uint32_t pc = 0;
                EXPECT_EQ(host.RegAcc(1, 0x500, &pc), 1u);
                EXPECT_TRUE(testing_support::WaitFor([] { return end_and_window_test::StatusPolls() == 0; },
                                                     testing_support::Nap))
                    << "a status poll's thread is left";
            });
    }
}

// The window withdrawn from inside the first call to the host of each operation: nothing the operation
// says after it (output texts, posts, boxes) reaches the withdrawn window.
TEST(DriverWithdrawnWindow, AWindowWithdrawnInsideEveryOperationsCallToTheHostIsNeverCalledAgain) {
    for (const end_and_window_test::Operation &op : end_and_window_test::kOperations) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(op.name);
        size_t outputs = 0;
        end_and_window_test::RunWithAnEventAtItsFirstCall(
            op,
            [&](end_and_window_test::Rig &rig) {
                rig.host->withdrawWindow(false);
                outputs = rig.host->outputs().size();
            },
            [&](end_and_window_test::Rig &rig) {
                EXPECT_EQ(rig.host->callsToAWithdrawnWindow(), 0u);
                EXPECT_EQ(rig.host->outputs().size(), outputs);
            });
    }
}

// A step and a go asked for from inside the first call to the host of each operation. Where an operation
// keeps the board there (a code transfer, a connect's output text, a download's progress and texts), or a
// step or go is in progress, each answers 0 with nothing run: the board hears nothing but the status poll,
// the target stays where it was, and no step enters the history. Where the board is free (a reset's or a
// connect's command text), the step runs: it reaches the board and is traced.
TEST(DriverGoStepInsideAHostCall, RunsOnlyWhereTheBoardIsFreeAndTracesNothingElse) {
    for (const end_and_window_test::Operation &op : end_and_window_test::kOperations) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(op.name);
        end_and_window_test::RunWithAnEventAtItsFirstCall(
            op,
            [&](end_and_window_test::Rig &rig) {
                agdihost::AgdiHost &host = *rig.host;
                const size_t from = rig.server.requests().size();
                const uint32_t pc = rig.server.target().pc();
                const int32_t traced = host.HistFunc(3, 0, 0);
                uint32_t until = 0x0010; // among the NOPs: a go that runs ends there by itself
                EXPECT_EQ(host.GoStep(2, 1, nullptr), 0u) << "the step";
                EXPECT_EQ(host.GoStep(3, 0, &until), 0u) << "the go until 0x0010";
                // A go without an end runs on for ever where it runs.
                if (!op.boardFree) {
                    EXPECT_EQ(host.GoStep(4, 0, nullptr), 0u) << "the go";
                }
                // Only a step that ran enters the history (a go enters nothing).
                EXPECT_EQ(host.HistFunc(3, 0, 0), traced + (op.boardFree ? 1 : 0)) << "the history";
                const std::vector<std::string> sent = rig.server.requestsWithoutPolls(from);
                if (op.boardFree) {
                    EXPECT_NE(std::find(sent.begin(), sent.end(), "04"), sent.end()) << "the step never ran";
                    EXPECT_EQ(rig.server.target().pc(), until) << "the go never ran";
                } else {
                    EXPECT_EQ(sent, std::vector<std::string>{}) << "the board got a request";
                    EXPECT_EQ(rig.server.target().pc(), pc) << "the target ran";
                }
            },
            [](end_and_window_test::Rig &) {});
    }
}

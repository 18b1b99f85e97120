// Every export while a go is inside a call to the host: its code transfer's progress, which the host
// serves on its window thread, and which keeps the board from its start to its end. No lock of the driver
// is kept through the call, so each export answers at once: what needs no board is done (a pointer stored,
// a feature bit, a breakpoint's attribute, the history), and what needs it gets its failure answer with
// nothing done and not a word to the board. So whether it is called on the window thread after the user's
// Stop (the go waits for that thread: an export that waited would never return, and the round's hang guard
// ends the test), on a third thread while the host holds the call, or on the go's own thread from inside
// the call (in the middle of the transfer). Then goes with breakpoints added and removed while they wait in
// their calls, and calls from every thread at every moment: none waits for ever.

#include <atomic>
#include <cstdint>
#include <future>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"
#include "tests/agdi/thread_probe.h"
#include "tests/agdi/transfer_session.h"
#include "tests/agdi/window_thread.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/soak.h"
#include "tests/support/wait_for.h"

using namespace agditest;

namespace go_host_call_test {

// One export call and what it answers inside the go's transfer (a node handed back counts as 1).
struct ExportCall {
    const char *name;
    uint32_t (*call)(agdihost::AgdiHost &host);
    uint32_t answer;
};

// A node the host has not linked into its list yet.
AgBreakpointNode *Node() {
    static AgBreakpointNode node = [] {
        AgBreakpointNode n{};
        n.flags = AG_BP_EXEC | AG_BP_ENABLED;
        n.address = 0xFF000004;
        n.passCount = 1;
        return n;
    }();
    return &node;
}

AgCapRecord *CapRecord() {
    static char options[AG_OPTIONS_CAP] = "-U1 -L1";
    static AgCapRecord record{"/tmp", options, sizeof options};
    return &record;
}

const ExportCall kExports[] = {
    {"AG_RegAcc read PC",
     [](agdihost::AgdiHost &h) {
         uint32_t pc = 0;
         return h.RegAcc(1, 0x500, &pc);
     },
     1},
    {"AG_RegAcc write R3",
     [](agdihost::AgdiHost &h) {
         uint8_t r3 = 0x33;
         return h.RegAcc(2, 3, &r3);
     },
     1},
    {"AG_AllReg read", [](agdihost::AgdiHost &h) { return h.AllReg(1, nullptr); }, 1},
    {"AG_AllReg write", [](agdihost::AgdiHost &h) { return h.AllReg(2, nullptr); }, 1},
    {"AG_MemAcc DATA read",
     [](agdihost::AgdiHost &h) {
         uint8_t bytes[4] = {};
         return h.read(0xF0000030, bytes, 4);
     },
     2},
    {"AG_MemAcc code read",
     [](agdihost::AgdiHost &h) {
         uint8_t bytes[8] = {};
         AgAddressRecord record{0, 0, 0, nullptr};
         return h.MemAcc(4, bytes, &record, 8);
     },
     2},
    {"AG_MemAcc DATA write",
     [](agdihost::AgdiHost &h) {
         const uint8_t byte = 0x5A;
         return h.write(0xF0000030, &byte, 1);
     },
     5},
    {"AG_MemAcc code write",
     [](agdihost::AgdiHost &h) {
         const uint8_t byte = 0x00;
         return h.write(0xFF000100, &byte, 1, 3);
     },
     5},
    {"AG_MemAtt set",
     [](agdihost::AgdiHost &h) {
         AgAddressRecord record{0xFF000000, 0, 16, nullptr};
         return h.MemAtt(1, 7, &record);
     },
     0},
    {"AG_MemAtt query",
     [](agdihost::AgdiHost &h) {
         AgAddressRecord record{0xFF000000, 0, 1, nullptr};
         return h.MemAtt(2, 0, &record);
     },
     0},
    {"AG_BpInfo query",
     [](agdihost::AgdiHost &h) {
         uint32_t address = 0xFF000004;
         return h.BpInfo(1, &address);
     },
     0},
    {"AG_BpInfo set",
     [](agdihost::AgdiHost &h) {
         uint32_t address = 0xFF000004;
         return h.BpInfo(11, &address);
     },
     0x80000000},
    {"AG_BpInfo kill all", [](agdihost::AgdiHost &h) { return h.BpInfo(6, nullptr); }, 0},
    {"AG_BreakFunc set",
     [](agdihost::AgdiHost &h) {
         uint32_t address = Node()->address;
         return uint32_t(h.BreakFunc(1, 0, &address, Node()) != nullptr);
     },
     0},
    {"AG_BreakFunc list changed",
     [](agdihost::AgdiHost &h) {
         uint32_t address = Node()->address;
         return uint32_t(h.BreakFunc(7, 0, &address, Node()) != nullptr);
     },
     1},
    {"AG_GoStep step", [](agdihost::AgdiHost &h) { return h.GoStep(2, 1, nullptr); }, 0},
    {"AG_HistFunc count", [](agdihost::AgdiHost &h) { return uint32_t(h.HistFunc(3, 0, 0)); }, 0},
    {"AG_HistFunc entry", [](agdihost::AgdiHost &h) { return uint32_t(h.HistFunc(1, 1, 0)); }, 0xFF000000},
    {"AG_Init reset", [](agdihost::AgdiHost &h) { return h.Init(AG_INIT_RESET, nullptr); }, 1},
    {"AG_Init connect", [](agdihost::AgdiHost &h) { return h.Init(AG_INIT_CONNECT, nullptr); }, 1},
    {"AG_Init flash erase", [](agdihost::AgdiHost &h) { return h.Init(AG_INIT_FLASH_ERASE, nullptr); }, 1},
    {"AG_Init feature", [](agdihost::AgdiHost &h) { return h.Init(AG_INIT_FEATURE_FIRST, nullptr); }, 1},
    {"AG_Init menu",
     [](agdihost::AgdiHost &h) {
         AgMenuEntry *menu = nullptr;
         return h.Init(AG_INIT_MENU, &menu) + uint32_t(menu == nullptr);
     },
     0},
    {"AG_Serial",
     [](agdihost::AgdiHost &h) {
         uint8_t c = 'x';
         return h.Serial(1, 0, 1, &c);
     },
     0},
    {"EnumUv351", [](agdihost::AgdiHost &h) { return uint32_t(h.EnumUv351(&h.descriptor, 2)); }, 8051},
    {"DllUv3Cap target setup", [](agdihost::AgdiHost &h) { return uint32_t(h.DllUv3Cap(1, CapRecord())); },
     0},
    {"Target Settings",
     [](agdihost::AgdiHost &h) {
         h.menu()[0].function();
         return 0u;
     },
     0},
    {"pane refresh",
     [](agdihost::AgdiHost &h) {
         h.pane()->get(&h.pane()->items[0], 0x80000000u);
         return 0u;
     },
     0},
    {"pane set R0",
     [](agdihost::AgdiHost &h) {
         const uint8_t r0 = 0x11;
         return uint32_t(h.pane()->set(&h.pane()->items[0], &r0));
     },
     0},
};

// How many calls to the window thread a go's transfer makes, served at once.
uint64_t TransferCalls() {
    TransferSession s;
    s.window.serveFromNowOn();
    std::future<uint32_t> go = std::async(std::launch::async, [&] { return s.host->GoStep(2, 1, nullptr); });
    ServeToTheEnd(s.window, go);
    EXPECT_TRUE(s.targetHoldsTheProgram());
    return s.window.sent();
}

// The go, its transfer served, ended by stops (it runs the program's endless jump when none came).
void EndTheGo(TransferSession &s, std::future<uint32_t> &go) {
    s.window.serveFromNowOn();
    testing_support::WaitFor([&] { return Ended(go); },
                             [&] {
                                 s.host->GoStep(1, 0, nullptr);
                                 testing_support::Nap();
                             });
    EXPECT_EQ(go.get(), 0u);
    EXPECT_FALSE(s.server.board().running());
}

// After the go the exports answer from the target again.
void ExpectTheRegistersAnswer(TransferSession &s) {
    uint32_t pc = 0;
    EXPECT_EQ(s.host->RegAcc(1, 0x500, &pc), 0u);
    EXPECT_EQ(pc, 0xFF000000u | s.server.target().pc());
}

} // namespace go_host_call_test

using go_host_call_test::ExportCall;
using go_host_call_test::kExports;

// The user presses Stop on the window thread while the go waits there for its transfer's progress; the
// stop returns 1 at once, and the host, as its stop handler does, calls an export on that thread: it
// answers at once (done, or its failure answer where it needs the board), with the progress still waiting
// and without a word to the
// board. Served then, the transfer ends, and the go after it without starting the target.
TEST(DriverExportsWhileAGoCallsTheHost, EachExportOnTheThreadThatServesTheGosProgressAnswersAtOnce) {
    const uint64_t calls = go_host_call_test::TransferCalls();
    ASSERT_GT(calls, 5u);
    for (size_t i = 0; i < std::size(kExports); ++i) {
        const testing_support::HangGuard guard(120);
        const ExportCall &e = kExports[i];
        const uint64_t k = 1 + i % calls;
        SCOPED_TRACE(std::string(e.name) + " after a stop at the transfer's call " + std::to_string(k));
        TransferSession s;
        std::future<uint32_t> go = GoHeldInItsTransfer(s, k);
        const std::string call = s.window.firstWaiting();
        EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
        const size_t from = s.server.requests().size();
        EXPECT_EQ(e.call(*s.host), e.answer);
        EXPECT_EQ(s.window.firstWaiting(), call) << "the export returned with the go's call still waiting";
        EXPECT_TRUE(s.server.requestsWithoutPolls(from).empty()) << "the export used the board";
        ServeToTheEnd(s.window, go);
        EXPECT_EQ(go.get(), 0u);
        EXPECT_FALSE(s.server.board().running());
        EXPECT_TRUE(s.targetHoldsTheProgram());
        go_host_call_test::ExpectTheRegistersAnswer(s);
    }
}

// The host holds the go's progress call (its window thread is busy elsewhere) while another of its
// threads calls an export: the export answers at once, done or with its failure answer, instead of waiting
// for as long as the host holds the call.
TEST(DriverExportsWhileAGoCallsTheHost,
     EachExportFromAThirdThreadWhileTheHostHoldsTheGosProgressAnswersAtOnce) {
    const uint64_t calls = go_host_call_test::TransferCalls();
    ASSERT_GT(calls, 5u);
    for (size_t i = 0; i < std::size(kExports); ++i) {
        const testing_support::HangGuard guard(120);
        const ExportCall &e = kExports[i];
        const uint64_t k = 1 + (i * 3) % calls;
        SCOPED_TRACE(std::string(e.name) + " while the transfer's call " + std::to_string(k) + " is held");
        TransferSession s;
        std::future<uint32_t> go = GoHeldInItsTransfer(s, k);
        const std::string call = s.window.firstWaiting();
        ProbedCall caller([&] { return e.call(*s.host); });
        ASSERT_TRUE(caller.returnedOrWaitsOnALock());
        const bool answered = caller.returned();
        EXPECT_TRUE(answered) << "the export waits for the go's call to the host";
        EXPECT_EQ(s.window.firstWaiting(), call);
        go_host_call_test::EndTheGo(s, go);
        const uint32_t result = caller.result();
        if (answered) {
            EXPECT_EQ(result, e.answer);
        }
        EXPECT_TRUE(s.targetHoldsTheProgram());
    }
}

// The host serves the go's progress on the go's own thread and calls an export from inside it, in the
// middle of the transfer: the export answers at once, done or with its failure answer, and leaves the
// transfer alone; the
// target then holds the program, and the step after the transfer runs its first instruction.
TEST(DriverExportsWhileAGoCallsTheHost,
     EachExportFromInsideTheGosProgressOnItsOwnThreadAnswersAtOnceAndLeavesTheTransferAlone) {
    for (const ExportCall &e : kExports) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(e.name);
        TransferSession s;
        std::vector<uint32_t> answers;
        agdihost::AgdiHost &host = *s.host;
        s.host->progressHook = [&](const agdihost::ProgressEvent &) { answers.push_back(e.call(host)); };
        EXPECT_EQ(s.host->GoStep(2, 1, nullptr), 0u);
        ASSERT_GT(answers.size(), 5u);
        for (size_t n = 0; n < answers.size(); ++n)
            EXPECT_EQ(answers[n], e.answer) << "inside the transfer's call " << n + 1;
        EXPECT_TRUE(s.targetHoldsTheProgram());
        EXPECT_EQ(s.host->pc(), 0xFF000001u) << "the step after the transfer";
        go_host_call_test::ExpectTheRegistersAnswer(s);
    }
}

namespace go_host_call_test {

// 0000 NOP; 0001 NOP; 0002 INC 30h; 0004 SJMP 0000
const std::vector<uint8_t> kLoop{0x00, 0x00, 0x05, 0x30, 0x80, 0xFA};

// Calls that any thread may make at any moment of a go; true when the answer is one the export gives.
bool AnyMomentCall(agdihost::AgdiHost &h, unsigned n) {
    switch (n % 4) {
    case 0: {
        uint32_t pc = 0;
        return h.RegAcc(1, 0x500, &pc) <= 1;
    }
    case 1:
        return h.AllReg(1, nullptr) <= 1;
    case 2: {
        // 1 while the target runs, 2 while the go's transfer keeps the board.
        uint8_t counter = 0;
        return h.read(0xF0000030, &counter, 1) <= 2;
    }
    default:
        return h.HistFunc(3, 0, 0) >= 0;
    }
}

// A session whose loop waits in the image: the go's transfer calls the window thread, then the
// breakpoint's command text at 0002 does on each pass.
struct LoopSession {
    LoopSession() : server({}, std::make_unique<qlbsim::CoreTarget>(1)), host(LoadedHost("8051", "-U1 -L1")) {
        EXPECT_EQ(host->connect(), 0u);
        EXPECT_EQ(host->write(0xFF000000, kLoop.data(), uint32_t(kLoop.size()), 3), 0u);
        host->linkBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002)->command = "log counter";
        // From inside each call, on the go's thread, before the window thread gets it.
        host->progressHook = [this](const agdihost::ProgressEvent &e) {
            inside(std::to_string(e.job) + " " + std::to_string(e.percent));
        };
        host->commandHook = [this](const std::string &command) { inside(command); };
    }
    ~LoopSession() { host->end(); }
    void inside(const std::string &call) {
        if (!AnyMomentCall(*host, insideCalls++)) ++wrongAnswers;
        window.send(call);
    }

    BoardServer server;
    std::unique_ptr<agdihost::AgdiHost> host;
    WindowThread window;
    std::atomic<unsigned> insideCalls{0}, wrongAnswers{0};
};

} // namespace go_host_call_test

// Each round a go on a thread of its own, from its transfer to a stop; a third thread calls the exports
// all the while. The window thread serves the go's calls one at a time, adds and removes breakpoints
// while a call waits for it, calls the exports and presses Stop, in a random order, beginning with an
// export while the transfer's first call waits. No call waits for ever (the hang guard of the round),
// every answer is one the export gives, and the stop that ends the round leaves the target halted with
// the registers answering from it.
TEST(DriverExportsWhileAGoCallsTheHost, BreakpointsChangedAndExportsFromEveryThreadAtEveryMomentOfAGo) {
    std::mt19937 random(80);
    const unsigned rounds = testing_support::SoakCount(12u, 200u);
    for (unsigned round = 0; round < rounds; ++round) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE("round " + std::to_string(round));
        go_host_call_test::LoopSession s;
        agdihost::AgdiHost &host = *s.host;
        std::future<uint32_t> go = std::async(std::launch::async, [&] { return host.GoStep(4, 0, nullptr); });
        std::atomic<bool> done{false};
        std::atomic<unsigned> thirdWrong{0};
        std::thread third([&] {
            for (unsigned n = 0; !done; ++n)
                if (!go_host_call_test::AnyMomentCall(host, n)) ++thirdWrong;
        });
        ASSERT_TRUE(AwaitHeldCall(s.window, go));
        std::vector<AgBreakpointNode *> added;
        unsigned calls = 0;
        // The user's Stop at a random moment: after the go's k-th call to this thread (its transfer makes
        // six, then a command text comes on each pass), while that call waits or after it has been served.
        const uint64_t k = 1 + random() % 12;
        unsigned after = random() % 20;
        for (unsigned op = 0; !Ended(go) && (s.window.sent() < k || after-- > 0); ++op) {
            switch (op == 0 ? 2 : random() % 6) {
            case 0:
            case 1:
                s.window.serveFirst();
                break;
            case 2:
                EXPECT_TRUE(go_host_call_test::AnyMomentCall(host, calls++));
                break;
            case 3: {
                // The host's list changes only while the go waits for this thread: no thread walks it then.
                if (!s.window.callWaiting()) break;
                if (added.empty() || random() % 2) {
                    const uint32_t address = 0xFF000000 | (random() % 5);
                    added.push_back(host.addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, address, 1,
                                                       random() % 4 ? "log added" : nullptr));
                } else {
                    host.removeBreakpoint(added.back());
                    added.pop_back();
                }
                break;
            }
            case 4: {
                uint32_t address = 0xFF000000 | (random() % 5);
                host.BpInfo(random() % 2 ? 1 : 9, &address);
                break;
            }
            default: // lets the other threads on, for a random count of turns
                for (long turns = random() % 64; turns > 0; --turns)
                    std::this_thread::yield();
                break;
            }
        }
        EXPECT_EQ(host.GoStep(1, 0, nullptr), 1u);
        testing_support::WaitFor([&] { return Ended(go); },
                                 [&] {
                                     s.window.serve();
                                     host.GoStep(1, 0, nullptr);
                                     testing_support::Nap();
                                 });
        done = true;
        third.join();
        EXPECT_EQ(go.get(), 0u);
        EXPECT_EQ(thirdWrong, 0u);
        EXPECT_EQ(s.wrongAnswers, 0u);
        EXPECT_EQ(host.GoStep(1, 0, nullptr), 1u);
        EXPECT_FALSE(s.server.board().running());
        uint32_t pc = 0;
        EXPECT_EQ(host.RegAcc(1, 0x500, &pc), 0u);
        EXPECT_EQ(pc, 0xFF000000u | s.server.target().pc());
    }
}

namespace go_host_call_test {

// A go whose transfer's first call waits for this thread (the window thread), with two steps in the
// history (taken before the program was written, so that the transfer is the go's), SP at 0x50 and an
// enabled breakpoint at 0002.
struct HeldGo : TransferSession {
    HeldGo() : TransferSession(&Prepare) {
        window.holdFrom(1);
        go = std::async(std::launch::async, [this] { return host->GoStep(4, 0, nullptr); });
        EXPECT_TRUE(AwaitHeldCall(window, go)) << "the transfer made no call to the window thread";
        from = server.requests().size();
    }
    static void Prepare(agdihost::AgdiHost &host) {
        EXPECT_EQ(host.GoStep(2, 2, nullptr), 0u); // NOPs: the PCs 0 and 1 in the history
        const uint8_t sp = 0x50;
        EXPECT_EQ(host.write(0xF0000081, &sp, 1), 0u);
        host.addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000002);
    }

    std::future<uint32_t> go;
    size_t from = 0; // the board's requests before the exports
};

// What an export does while the go's transfer waits, checked there and once the go has ended.
struct DoneOrNot {
    const char *name;
    void (*inside)(HeldGo &s);
    void (*after)(HeldGo &s);
};

AgBreakpointNode *UnlinkedNode(uint32_t address) {
    static AgBreakpointNode node{};
    node.flags = AG_BP_EXEC | AG_BP_ENABLED;
    node.address = address;
    node.passCount = 1;
    return &node;
}

const DoneOrNot kDoneOrNot[] = {
    {"AG_Init 0x0307 and 0x0308 store the menu table and the update-all function",
     [](HeldGo &s) {
         AgMenuEntry *menu = nullptr;
         void (*update)(void) = nullptr;
         EXPECT_EQ(s.host->Init(AG_INIT_MENU, &menu), 0u);
         EXPECT_EQ(s.host->Init(AG_INIT_UPDATE_ALL, &update), 0u);
         ASSERT_NE(menu, nullptr);
         EXPECT_STREQ(menu[0].text, "Target Settings");
         EXPECT_EQ(menu[1].kind, -1);
         EXPECT_NE(update, nullptr);
     },
     nullptr},
    {"AG_Init 0x0201..0x0207 answer the feature bits",
     [](HeldGo &s) {
         std::vector<uint32_t> bits;
         for (uint32_t code = AG_INIT_FEATURE_FIRST; code <= AG_INIT_FEATURE_LAST; ++code)
             bits.push_back(s.host->Init(code, nullptr));
         EXPECT_EQ(bits, (std::vector<uint32_t>{1, 0, 1, 0, 0, 0, 0}));
     },
     nullptr},
    {"AG_BpInfo 1 answers the breakpoint's attribute, and 9 disables it",
     [](HeldGo &s) {
         uint32_t address = 0xFF000002;
         EXPECT_EQ(s.host->BpInfo(1, &address), 0x08u);
         EXPECT_EQ(s.host->BpInfo(9, &address), 0u);
         EXPECT_EQ(s.host->BpInfo(1, &address), 0x40u);
     },
     nullptr},
    {"AG_HistFunc answers the history",
     [](HeldGo &s) {
         EXPECT_EQ(s.host->HistFunc(3, 0, 0), 2);
         EXPECT_EQ(uint32_t(s.host->HistFunc(1, 1, 0)), 0xFF000001u);
         EXPECT_EQ(uint32_t(s.host->HistFunc(1, 2, 0)), 0xFF000000u);
         EXPECT_EQ(s.host->HistFunc(0, 1, 1), 2);
     },
     nullptr},
    {"EnumUv351 keeps the descriptor",
     [](HeldGo &s) { EXPECT_EQ(s.host->EnumUv351(&s.host->descriptor, 2), 8051); }, nullptr},
    {"AG_Serial sends its bytes to the window",
     [](HeldGo &s) {
         uint8_t bytes[2] = {'o', 'k'};
         EXPECT_EQ(s.host->Serial(1, 0, 2, bytes), 0u);
         EXPECT_EQ(s.host->serialOutput(), (std::vector<std::string>{"ok"}));
     },
     nullptr},
    {"AG_Init 0x040D cannot reset now: 1, and the target is not reset",
     [](HeldGo &s) {
         EXPECT_EQ(s.host->Init(AG_INIT_RESET, nullptr), 1u);
         EXPECT_EQ(s.host->commands(), (std::vector<std::string>{"U $\n"})) << "the connect's only";
     },
     [](HeldGo &s) {
         uint8_t sp = 0;
         EXPECT_EQ(s.host->read(0xF0000081, &sp, 1), 0u);
         EXPECT_EQ(sp, 0x50) << "SP as before the go";
         for (const std::string &r : s.server.requestsWithoutPolls(s.from))
             EXPECT_NE(r, "14") << "a CMD_RESET_DEBUG";
     }},
    {"AG_Init 0x0100, 0x0313 and 0x0314 cannot be made now: 1, and the session goes on",
     [](HeldGo &s) {
         EXPECT_EQ(s.host->Init(AG_INIT_CONNECT, nullptr), 1u);
         EXPECT_EQ(s.host->Init(AG_INIT_FLASH_ERASE, nullptr), 1u);
         EXPECT_EQ(s.host->Init(AG_INIT_FLASH_PROGRAM, nullptr), 1u);
     },
     [](HeldGo &s) {
         EXPECT_TRUE(s.host->posts().empty());
         uint32_t pc = 0;
         EXPECT_EQ(s.host->RegAcc(1, 0x500, &pc), 0u);
         EXPECT_EQ(pc, 0xFF000000u | s.server.target().pc());
     }},
    {"AG_BpInfo 11 and AG_BreakFunc 1 cannot probe the code now: their failure answers, nothing changed",
     [](HeldGo &s) {
         uint32_t address = 0xFF000004;
         EXPECT_EQ(s.host->BpInfo(11, &address), 0x80000000u);
         EXPECT_EQ(s.host->BpInfo(1, &address), 0u);
         EXPECT_EQ(s.host->BreakFunc(1, 0, &address, UnlinkedNode(address)), nullptr);
         EXPECT_EQ(s.host->BpInfo(1, &address), 0u);
         EXPECT_EQ(s.host->list().size(), 1u);
     },
     nullptr},
    {"AG_MemAcc fails where it starts",
     [](HeldGo &s) {
         uint8_t byte = 0xEE;
         AgAddressRecord record{0xF0000030, 0, 0, nullptr};
         EXPECT_EQ(s.host->MemAcc(1, &byte, &record, 1), 2u);
         EXPECT_EQ(record.errorAddress, 0xF0000030u);
         record = {0xFF000100, 0, 0, nullptr};
         EXPECT_EQ(s.host->MemAcc(3, &byte, &record, 1), 5u);
         EXPECT_EQ(record.errorAddress, 0xFF000100u);
     },
     [](HeldGo &s) { EXPECT_TRUE(s.targetHoldsTheProgram()); }},
    {"AG_RegAcc, AG_AllReg and the pane's set are not answered now",
     [](HeldGo &s) {
         uint32_t pc = 0;
         EXPECT_EQ(s.host->RegAcc(1, 0x500, &pc), 1u);
         EXPECT_EQ(s.host->AllReg(1, nullptr), 1u);
         const uint8_t r0 = 0x11;
         EXPECT_EQ(s.host->pane()->set(&s.host->pane()->items[0], &r0), 0);
     },
     nullptr},
};

} // namespace go_host_call_test

// The host, on the window thread that holds the go's transfer's progress, calls an export: what it can do
// without the board it does, and what needs the board answers its failure answer, with nothing done and
// not a word to the board. Served then, the go runs until it is stopped.
TEST(DriverExportsWhileAGoCallsTheHost, WhatNeedsNoBoardIsDoneAndWhatNeedsItFailsWithNothingDone) {
    for (const go_host_call_test::DoneOrNot &e : go_host_call_test::kDoneOrNot) {
        const testing_support::HangGuard guard(120);
        SCOPED_TRACE(e.name);
        go_host_call_test::HeldGo s;
        e.inside(s);
        EXPECT_TRUE(s.server.requestsWithoutPolls(s.from).empty()) << "the export used the board";
        EXPECT_TRUE(s.window.callWaiting()) << "the export returned with the go's call served";
        s.window.serveFromNowOn();
        testing_support::WaitFor([&] { return Ended(s.go); },
                                 [&] {
                                     s.host->GoStep(1, 0, nullptr);
                                     testing_support::Nap();
                                 });
        EXPECT_EQ(s.go.get(), 0u);
        if (e.after) e.after(s);
    }
}

// Opcode breakpoints planted during a go against the board's instruction-set simulator: a code read
// (uncached, from the code image, through the exclude window) returns the program's byte wherever a 0xA5
// is planted, in a breakpoint's command text on the go's thread and from a second thread, with banking on
// too (a board wired for banking, running the banked SDCC program); breakpoints added and removed during a
// go, or changed through AG_BpInfo alone; after the go the target holds the program and the next go runs.
// A banked read through the exclude window shows the bank it asks for.

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/agdi/banked_board.h"
#include "tests/agdi/board_server.h"
#include "tests/agdi/window_thread.h"
#include "tests/platform/file_limits.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/wait_for.h"

using agditest::BoardServer;
using agditest::LoadedHost;

// Named, not anonymous: the suite is one unity build with other files' helpers of the same names.
namespace opcode_breakpoint_test {

// 0000 NOP; 0001 NOP; 0002 INC 30h; 0004 SJMP 0000; then bytes the loop never reaches, up to 0x3F.
// Past the loaded program the target holds bytes of its own up to 0x50.
constexpr uint32_t kProgramEnd = 0x40, kTargetEnd = 0x51;

uint8_t ProgramByte(uint32_t address) {
    static const uint8_t loop[] = {0x00, 0x00, 0x05, 0x30, 0x80, 0xFA};
    if (address < sizeof loop) return loop[address];
    return static_cast<uint8_t>(address < kProgramEnd ? 0x40 + address : 0x20 + address);
}

std::vector<uint8_t> ProgramBytes(uint32_t first, uint32_t end) {
    std::vector<uint8_t> bytes;
    for (uint32_t a = first; a < end; ++a)
        bytes.push_back(ProgramByte(a));
    return bytes;
}

// Breakpoints the loop never reaches: inside the loaded program at the first and last byte of a read
// and between them, and past the program.
const uint32_t kUnreached[] = {0x0010, 0x003F, 0x0050};

// Uncached reads; the code image; the code image with the exclude window over the whole range.
const char *const kReadOptions[] = {"-U1", "-U1 -C1", "-U1 -C1 -EE1 -ES0 -ED96"};

// A connected host against a board that runs the program with the instruction-set simulator.
struct CoreSession {
    explicit CoreSession(const std::string &options)
        : server({}, std::make_unique<qlbsim::CoreTarget>(1)), host(LoadedHost("8051", options)) {
        EXPECT_EQ(host->connect(), 0u);
    }
    ~CoreSession() { host->end(); }

    // Under the target's lock: the board's thread may be running the program.
    uint8_t counter() { return server.target().readIdm(0x30); }
    size_t commandsRun(const std::string &text) {
        size_t n = 0;
        for (const std::string &c : host->commands())
            n += c == text;
        return n;
    }
    void removeAll() {
        for (AgBreakpointNode *node : host->list())
            host->removeBreakpoint(node);
    }

    BoardServer server;
    std::unique_ptr<agdihost::AgdiHost> host;
};

struct Session : CoreSession {
    explicit Session(const std::string &options) : CoreSession(options) {
        for (uint32_t a = kProgramEnd; a < kTargetEnd; ++a)
            server.target().writeCode(a, ProgramByte(a));
        const std::vector<uint8_t> program = ProgramBytes(0, kProgramEnd);
        EXPECT_EQ(host->write(0xFF000000, program.data(), kProgramEnd, 3), 0u);
    }

    AgBreakpointNode *add(uint32_t address, const char *command = nullptr) {
        return host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000000 | address, 1, command);
    }
    AgBreakpointNode *nodeAt(uint32_t address) {
        for (AgBreakpointNode *node : host->list())
            if (node->address == (0xFF000000 | address)) return node;
        ADD_FAILURE() << "no breakpoint at " << address;
        return nullptr;
    }
    // AG_BpInfo as the host calls it: the codes for all breakpoints without an address.
    uint32_t bpInfo(uint32_t code, uint32_t address = 0) {
        uint32_t at = 0xFF000000 | address;
        return host->BpInfo(code, code == 5 || code == 6 ? nullptr : &at);
    }
    // Two reads as a host's disassembly makes them: the loaded program from 0x0002 (AG_MemAcc 4), and
    // the target past it (AG_MemAcc 1 in the code space).
    std::vector<uint8_t> readCode() {
        std::vector<uint8_t> bytes(kTargetEnd - 2, 0xEE);
        AgAddressRecord record{0x00000002, 0, 0, nullptr};
        EXPECT_EQ(host->MemAcc(4, bytes.data(), &record, kProgramEnd - 2), 0u);
        EXPECT_EQ(
            host->read(0xFF000000 | kProgramEnd, bytes.data() + kProgramEnd - 2, kTargetEnd - kProgramEnd),
            0u);
        return bytes;
    }
    std::vector<uint8_t> targetCode() {
        std::vector<uint8_t> bytes;
        for (uint32_t a = 2; a < kTargetEnd; ++a)
            bytes.push_back(server.target().readCode(a));
        return bytes;
    }
    // A go to 0x0004 runs the loop's INC once: a 0xA5 left in the loop would halt it before.
    void expectTheNextGoRuns() {
        removeAll();
        add(0x0004);
        const uint8_t before = counter();
        EXPECT_EQ(host->GoStep(4, 0, nullptr), 0u);
        EXPECT_EQ(host->pc(), 0xFF000004u);
        EXPECT_EQ(counter(), uint8_t(before + 1));
    }
};

// A go in which `act` runs once, then ended by the host's Stop: in the command text `text` on the go's
// thread (a breakpoint that the loop reaches runs it), or from this thread while the go polls the running
// target. False when `act` never ran.
template <class S, class Act> bool ActDuringAGo(S &s, bool inCommandText, const std::string &text, Act act) {
    std::atomic<bool> acted{false};
    if (inCommandText)
        s.host->commandHook = [&](const std::string &command) {
            if (command != text || acted) return;
            act();
            acted = true;
        };
    auto go = std::async(std::launch::async, [&] { return s.host->GoStep(4, 0, nullptr); });
    if (inCommandText) {
        // The command text after the one that acted: the go went on from it. Or the go ended, at the 0xA5
        // of a breakpoint that `act` took away, which stays planted until the host's next call.
        testing_support::WaitFor([&] { return s.commandsRun(text) >= 2 || agditest::Ended(go); },
                                 testing_support::Nap);
    } else {
        testing_support::WaitFor([&] { return s.counter() >= 2; }, testing_support::Nap);
        act();
        acted = true;
    }
    EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
    go.wait();
    s.host->commandHook = nullptr;
    return acted;
}

// ---- banking on ----

using agditest::BankBytes;
using agditest::BoardBankBytes;
using agditest::HostCode;
using agditest::kBankEntry;
using agditest::kBanks;
constexpr unsigned kBankShown = 1, kBankNotShown = 2;
// The reads of a bank, as the host's disassembly makes them, cover it from 0x800C (past each bank's entry,
// which the program runs) to 0x8051 in two parts, split at 0x8040.
constexpr uint32_t kBankReadFrom = 0x800C, kBankReadSplit = 0x8040, kBankReadEnd = 0x8051;

// In each bank that has breakpoints: the read's first byte, one inside, the last of its first part and
// the last of its second; none on the program's path.
const uint32_t kBankBreakpoints[] = {0x800C, 0x8010, 0x803F, 0x8050};

// A code byte written into a bank of the target as the program's own write would change it, the bank
// the program selected left as it was.
void WriteBankCode(qlbsim::BoardTarget &target, unsigned bank, uint32_t offset, uint8_t value) {
    const uint8_t selected = target.readSfr(agditest::kBankSelectSfr);
    target.writeSfr(agditest::kBankSelectSfr, uint8_t(bank));
    target.writeCode(offset, value);
    target.writeSfr(agditest::kBankSelectSfr, selected);
}

// The banked program on a board wired for banking, its banks sent by the driver's transfer; with
// `entered`, halted where it entered the shown bank: the PC the driver hands over is 0xFF81xxxx.
struct BankedSession {
    explicit BankedSession(const std::string &options, bool entered = true)
        : server({}, agditest::BankedTarget()), host(LoadedHost("8051", options + agditest::kFourBanks)) {
        EXPECT_EQ(host->connect(), 0u);
        EXPECT_TRUE(agditest::LoadBanks(*host));
        if (entered) goTo(kBankShown);
    }
    ~BankedSession() { host->end(); }

    AgBreakpointNode *add(unsigned bank, uint32_t offset, const char *command = nullptr) {
        return host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(bank, offset), 1, command);
    }
    void removeAll() {
        for (AgBreakpointNode *node : host->list())
            host->removeBreakpoint(node);
    }
    // A go until the program enters the bank.
    void goTo(unsigned bank) {
        AgBreakpointNode *node = add(bank, kBankEntry);
        EXPECT_EQ(host->GoStep(4, 0, nullptr), 0u);
        host->removeBreakpoint(node);
        EXPECT_EQ(host->pc(), HostCode(bank, kBankEntry));
    }
    // A go that steps and compares each PC with its breakpoints (the target halted between the steps).
    void stepTheGo() { host->addBreakpoint(AG_BP_COND | AG_BP_ENABLED, HostCode(kBankShown, 0x0100)); }
    // Bank 3's calls: the program's loops.
    uint8_t counter() { return agditest::BankCalls(server.target())[3]; }
    size_t commandsRun(const std::string &text) {
        size_t n = 0;
        for (const std::string &c : host->commands())
            n += c == text;
        return n;
    }
    // The bank's code as the host's disassembly reads it: from the code image's form (AG_MemAcc 4, the
    // address without its space byte) and in the code space (AG_MemAcc 1); "read failed" when refused.
    std::string readCode(unsigned bank) {
        std::vector<uint8_t> bytes(kBankReadEnd - kBankReadFrom, 0xEE);
        AgAddressRecord record{HostCode(bank, kBankReadFrom) & 0xFFFFFF, 0, 0, nullptr};
        if (host->MemAcc(4, bytes.data(), &record, kBankReadSplit - kBankReadFrom) != 0 ||
            host->read(HostCode(bank, kBankReadSplit), bytes.data() + (kBankReadSplit - kBankReadFrom),
                       kBankReadEnd - kBankReadSplit) != 0)
            return "read failed";
        return agditest::Hex(bytes);
    }
    static std::string programCode(unsigned bank) {
        return agditest::Hex(BankBytes(bank, kBankReadFrom, kBankReadEnd));
    }
    // The next go runs the program: between two goes into the shown bank every bank's code counts one call.
    void expectTheNextGoRuns() {
        removeAll();
        goTo(kBankShown);
        std::vector<uint8_t> calls = agditest::BankCalls(server.target());
        goTo(kBankShown);
        for (uint8_t &c : calls)
            ++c;
        EXPECT_EQ(agditest::BankCalls(server.target()), calls);
    }

    BoardServer server;
    std::unique_ptr<agdihost::AgdiHost> host;
};

// ---- breakpoints changed through AG_BpInfo ----

// A change of breakpoints that the host tells the driver through AG_BpInfo alone, its own list changed
// as the code says: node 0x0010 is enabled and planted, node 0x0020 disabled, when the change comes.
struct BpInfoChange {
    const char *name;
    void (*make)(Session &s);
};

const BpInfoChange kBpInfoChanges[] = {
    {"5 disable all",
     [](Session &s) {
         const std::vector<AgBreakpointNode *> nodes = s.host->list();
         const auto enabled = std::count_if(
             nodes.begin(), nodes.end(), [](const AgBreakpointNode *n) { return n->flags & AG_BP_ENABLED; });
         EXPECT_EQ(s.bpInfo(5), uint32_t(enabled));
         for (AgBreakpointNode *node : nodes)
             node->flags &= ~uint32_t(AG_BP_ENABLED);
     }},
    {"6 kill all",
     [](Session &s) {
         const std::vector<AgBreakpointNode *> nodes = s.host->list();
         EXPECT_EQ(s.bpInfo(6), uint32_t(nodes.size()));
         for (AgBreakpointNode *node : nodes)
             s.host->unlinkBreakpoint(node);
     }},
    // The enabled breakpoint is planted at the host's next call (its query of the mark), during the go.
    {"8 enable 0x0020",
     [](Session &s) {
         EXPECT_EQ(s.bpInfo(8, 0x0020), 0u);
         s.nodeAt(0x0020)->flags |= AG_BP_ENABLED;
         EXPECT_EQ(s.bpInfo(1, 0x0020), 0x08u);
         EXPECT_EQ(s.server.target().readCode(0x0020), 0xA5) << "enabled during the go";
     }},
    {"9 disable 0x0010",
     [](Session &s) {
         EXPECT_EQ(s.bpInfo(9, 0x0010), 0u);
         s.nodeAt(0x0010)->flags &= ~uint32_t(AG_BP_ENABLED);
     }},
    {"10 kill 0x0010",
     [](Session &s) {
         EXPECT_EQ(s.bpInfo(10, 0x0010), 0u);
         s.host->unlinkBreakpoint(s.nodeAt(0x0010));
     }},
    // The breakpoint changed: node 0x0010 moved to 0x0030 and set there.
    {"11 set 0x0010 at 0x0030",
     [](Session &s) {
         s.nodeAt(0x0010)->address = 0xFF000030;
         EXPECT_EQ(s.bpInfo(11, 0x0030), 0u);
     }},
};

} // namespace opcode_breakpoint_test

using opcode_breakpoint_test::kReadOptions;
using opcode_breakpoint_test::kTargetEnd;
using opcode_breakpoint_test::kUnreached;
using opcode_breakpoint_test::ProgramByte;
using opcode_breakpoint_test::ProgramBytes;

// The target halts on the 0xA5 at 0x0002 and the go runs its command text, in which the host reads the
// code: 0x0002 is the read's first byte, 0x003F the last of the first read, 0x0050 of the second.
TEST(DriverOpcodeBreakpoints, ACodeReadInACommandTextShowsTheProgramAndLeavesItInTheTarget) {
    for (const char *options : kReadOptions) {
        SCOPED_TRACE(options);
        const testing_support::HangGuard guard(120);
        opcode_breakpoint_test::Session s(options);
        s.add(0x0002, "show code");
        for (uint32_t a : kUnreached)
            s.add(a);
        std::vector<uint8_t> seen;
        std::atomic<bool> read{false};
        s.host->commandHook = [&](const std::string &text) {
            if (text != "show code" || read) return;
            seen = s.readCode();
            read = true;
        };
        auto go = std::async(std::launch::async, [&] { return s.host->GoStep(4, 0, nullptr); });
        // The command text after the one that read: the read is done, and the go went on from it.
        testing_support::WaitFor([&] { return s.commandsRun("show code") >= 2; }, testing_support::Nap);
        EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
        go.wait();
        s.host->commandHook = nullptr;
        ASSERT_TRUE(read);
        EXPECT_EQ(agditest::Hex(seen), agditest::Hex(ProgramBytes(2, kTargetEnd)));
        EXPECT_EQ(agditest::Hex(s.targetCode()), agditest::Hex(ProgramBytes(2, kTargetEnd)));
        s.expectTheNextGoRuns();
    }
}

// While the go polls the running target, a second thread adds a breakpoint (every breakpoint is planted
// again, 0x0050 before any read of the code past the program), writes the program's byte there again,
// reads the code, and removes a breakpoint: the removed one's byte is the program's at once, and every
// other one's after the go.
TEST(DriverOpcodeBreakpoints, CodeReadsAndBreakpointChangesFromASecondThreadDuringAGo) {
    for (const char *options : kReadOptions) {
        SCOPED_TRACE(options);
        const testing_support::HangGuard guard(120);
        opcode_breakpoint_test::Session s(options);
        for (uint32_t a : kUnreached)
            s.add(a);
        auto go = std::async(std::launch::async, [&] { return s.host->GoStep(4, 0, nullptr); });
        testing_support::WaitFor([&] { return s.counter() >= 2; }, testing_support::Nap);
        s.add(0x0020);
        EXPECT_EQ(s.server.target().readCode(0x0020), 0xA5) << "planted during the go";
        // The host loads that byte again: the breakpoint stays planted.
        const uint8_t loaded = ProgramByte(0x0020);
        EXPECT_EQ(s.host->write(0xFF000020, &loaded, 1, 3), 0u);
        EXPECT_EQ(s.server.target().readCode(0x0020), 0xA5) << "still planted after the code write";
        EXPECT_EQ(agditest::Hex(s.readCode()), agditest::Hex(ProgramBytes(2, kTargetEnd)));
        s.host->removeBreakpoint(s.host->list().front());
        EXPECT_EQ(s.server.target().readCode(0x0010), ProgramByte(0x0010)) << "removed during the go";
        EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
        go.wait();
        EXPECT_EQ(agditest::Hex(s.targetCode()), agditest::Hex(ProgramBytes(2, kTargetEnd)));
        s.expectTheNextGoRuns();
    }
}

// A breakpoint added between two instructions of a step of many is not planted: no disarm follows a step.
TEST(DriverOpcodeBreakpoints, ABreakpointAddedDuringAStepIsNotLeftInTheTarget) {
    const testing_support::HangGuard guard(120);
    opcode_breakpoint_test::Session s("-U1");
    auto step = std::async(std::launch::async, [&] { return s.host->GoStep(2, 0xFFFFFFFF, nullptr); });
    testing_support::WaitFor([&] { return s.counter() >= 2; }, testing_support::Nap);
    s.add(0x0010);
    EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
    step.wait();
    EXPECT_EQ(agditest::Hex(s.targetCode()), agditest::Hex(ProgramBytes(2, kTargetEnd)));
    s.expectTheNextGoRuns();
}

// Banking on, breakpoints planted in the bank shown (the PC's) and in a bank not shown: the host reads
// both banks during the go, in a breakpoint's command text on the go's thread (the go steps, the target
// halted) and from a second thread while the go polls the running program, which selects banks itself.
// Each read covers planted and plain bytes and shows the bank's program; uncached under the running
// program no bank is selected, and the read answers a read error. After the go the target holds the
// program in every bank, a read shows it, and the next go runs.
TEST(DriverOpcodeBreakpoints, BankedCodeReadsDuringAGoShowEachBanksProgram) {
    using opcode_breakpoint_test::BankedSession, opcode_breakpoint_test::kBankBreakpoints,
        opcode_breakpoint_test::kBankNotShown, opcode_breakpoint_test::kBankShown;
    for (const char *options : {"-U1", "-U1 -C1"})
        for (const bool inCommandText : {true, false}) {
            SCOPED_TRACE(std::string(options) +
                         (inCommandText ? ", in a command text" : ", from a second thread"));
            const testing_support::HangGuard guard(120);
            BankedSession s(options);
            for (const unsigned bank : {kBankShown, kBankNotShown})
                for (uint32_t offset : kBankBreakpoints)
                    s.add(bank, offset);
            if (inCommandText) {
                s.add(kBankShown, 0x8003, "show code");
                s.stepTheGo();
            }
            std::map<unsigned, std::string> seen;
            ASSERT_TRUE(opcode_breakpoint_test::ActDuringAGo(s, inCommandText, "show code", [&] {
                for (const unsigned bank : {kBankShown, kBankNotShown}) {
                    EXPECT_EQ(s.server.target().readBankCode(bank, 0x8010), 0xA5)
                        << "planted in bank " << bank;
                    seen[bank] = s.readCode(bank);
                }
            }));
            const bool refused = !inCommandText && std::string(options) == "-U1";
            for (const unsigned bank : {kBankShown, kBankNotShown})
                EXPECT_EQ(seen[bank], refused ? "read failed" : BankedSession::programCode(bank))
                    << "read in bank " << bank << " during the go";
            for (unsigned bank = 0; bank < agditest::kBanks; ++bank) {
                EXPECT_EQ(agditest::Hex(agditest::BoardBankBytes(s.server.target(), bank, 0x8000, 0x10000)),
                          agditest::Hex(agditest::BankBytes(bank, 0x8000, 0x10000)))
                    << "the target's bank " << bank;
                EXPECT_EQ(s.readCode(bank), BankedSession::programCode(bank))
                    << "read in bank " << bank << " after the go";
            }
            s.expectTheNextGoRuns();
        }
}

// A banked code read that meets the exclude window shows the code of the bank it asks for, from the code
// image (-C1) or the board, before any run, after a go and after a step: the window lies in the banks'
// area, across its start, at its top, or in the common area, and after each run the target holds other
// bytes in each bank there, as a program that writes there would leave them. Every byte read is the
// target's at that bank's address; the program's bytes go back before the next run.
TEST(DriverBankedExcludeWindow, ACodeReadThroughTheWindowShowsTheBankItAsksFor) {
    using opcode_breakpoint_test::BankedSession, opcode_breakpoint_test::WriteBankCode, agditest::HostCode,
        agditest::kBanks;
    const struct {
        uint32_t start, end;
    } windows[] = {{0x8020, 0x8030}, {0x7FF8, 0x8008}, {0xFFE0, 0xFFF8}, {0x0008, 0x0018}};
    const struct {
        const char *name;
        void (*run)(BankedSession &s); // null: no run
    } rounds[] = {{"before any run", nullptr},
                  {"after a go", [](BankedSession &s) { s.expectTheNextGoRuns(); }},
                  {"after a step", [](BankedSession &s) { EXPECT_EQ(s.host->GoStep(2, 1, nullptr), 0u); }}};
    for (const auto &w : windows)
        for (const char *cache : {"-C1", "-C0"}) {
            const std::string options = std::string("-U1 ") + cache + " -EE1 -ES" + std::to_string(w.start) +
                                        " -ED" + std::to_string(w.end);
            SCOPED_TRACE(options);
            const testing_support::HangGuard guard(120);
            BankedSession s(options, false);
            for (unsigned round = 0; round < std::size(rounds); ++round) {
                SCOPED_TRACE(rounds[round].name);
                if (rounds[round].run) {
                    rounds[round].run(s);
                    for (unsigned bank = 0; bank < kBanks; ++bank)
                        for (uint32_t o = w.start; o < w.end; ++o)
                            WriteBankCode(s.server.target(), bank, o,
                                          uint8_t((round * kBanks + bank) * 0x10 + (o & 0x0F)));
                }
                for (unsigned bank = 0; bank < kBanks; ++bank) {
                    const uint32_t from = w.start - 8, to = w.end + 8;
                    std::vector<uint8_t> seen(to - from, 0xEE);
                    EXPECT_EQ(s.host->read(HostCode(bank, from), seen.data(), to - from), 0u);
                    EXPECT_EQ(agditest::Hex(seen),
                              agditest::Hex(agditest::BoardBankBytes(s.server.target(), bank, from, to)))
                        << "bank " << bank;
                }
                for (unsigned bank = 0; bank < kBanks; ++bank)
                    for (uint32_t o = w.start; o < w.end; ++o)
                        WriteBankCode(s.server.target(), bank, o, agditest::BankBytes(bank, o, o + 1)[0]);
            }
        }
}

// During a go the host changes its breakpoints and tells the driver through AG_BpInfo alone, in a
// breakpoint's command text on the go's thread and from a second thread while the go polls the running
// target. At the go's end no 0xA5 is left in the target, whichever breakpoints the change took away
// (disabled, killed, moved) or brought in; a code read shows the program, and the next go runs.
TEST(DriverOpcodeBreakpoints, BreakpointsChangedThroughBpInfoDuringAGoLeaveNoOpcodeInTheTarget) {
    using opcode_breakpoint_test::BpInfoChange, opcode_breakpoint_test::kBpInfoChanges,
        opcode_breakpoint_test::Session;
    for (const BpInfoChange &change : kBpInfoChanges)
        for (const bool inCommandText : {true, false}) {
            SCOPED_TRACE(std::string(change.name) +
                         (inCommandText ? ", in a command text" : ", from a second thread"));
            const testing_support::HangGuard guard(120);
            Session s("-U1");
            if (inCommandText) s.add(0x0002, "change");
            for (uint32_t a : kUnreached)
                s.add(a);
            s.host->addBreakpoint(AG_BP_EXEC, 0xFF000020);
            ASSERT_TRUE(opcode_breakpoint_test::ActDuringAGo(s, inCommandText, "change", [&] {
                EXPECT_EQ(s.server.target().readCode(0x0010), 0xA5) << "planted by the go";
                change.make(s);
            }));
            EXPECT_EQ(agditest::Hex(s.targetCode()), agditest::Hex(ProgramBytes(2, kTargetEnd)))
                << "the target after the go";
            EXPECT_EQ(agditest::Hex(s.readCode()), agditest::Hex(ProgramBytes(2, kTargetEnd)));
            s.expectTheNextGoRuns();
        }
}

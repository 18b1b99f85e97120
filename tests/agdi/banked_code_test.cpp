// Banked code on a board wired for banking (tests/agdi/banked_board.h), the program's common code and its
// banks sent by the driver's own transfer: every code exchange of the driver meets the bank that the host's
// address names, at its 16-bit offset, and leaves the program's bank as it was. Every bank reads back its own
// bytes uncached, from the code image and through the exclude window in the bank area and at its edges,
// before any run and after a go and a step in each bank; a code write to bank 2 changes bank 2 only; a go
// with an opcode breakpoint in bank 2 halts where the program enters bank 2 and leaves no 0xA5 in any bank;
// no bank is selected under the running program; a board that goes away or falls silent at any request of a
// bank selection answers no success; a bank the board cannot select is neither sent nor read; a write past a
// bank's end goes on in the next bank. The transfer brings the common code to a board that holds another
// program, once and only as far as the host wrote it; its read-back leaves the common code in the image as
// the board holds it; a board lost at any request of that part answers no success and gets nothing more.
// The common code is one memory that every bank shares: written through any bank, before or after the
// transfer, in pieces or across a bank's end, it is sent, held and read through every bank as last written;
// an opcode breakpoint there is every bank's. A read across a bank's end takes each part from its own bank;
// a board lost in these reads and writes answers no success.

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/agdi/banked_board.h"
#include "tests/agdi/board_server.h"
#include "tests/platform/file_limits.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/qlbsim/core_target.h"
#include "tests/support/wait_for.h"
#include "tests/support/work_folder.h"

using agditest::BoardServer;
using agditest::LoadedHost;

// Named, not anonymous: the suite is one unity build with other files' helpers of the same names.
namespace banked_code_test {

using agditest::BankBytes;
using agditest::BoardBankBytes;
using agditest::HostCode;
using agditest::kBankEntry;
using agditest::kBanks;

// Where the banks differ: from the common code below the bank area over each bank's entry and its
// constants, and the constants at the bank area's top.
const struct { uint32_t from, to; } kRanges[] = {{0x7FF0, 0x8060}, {0xFFA0, 0x10000}};

// A connected host that has loaded every bank, against the banked board.
struct BankedCodeSession {
    explicit BankedCodeSession(const std::string &options, qlbsim::BoardConfig config = {},
                               std::unique_ptr<qlbsim::BoardTarget> target = agditest::BankedTarget())
        : server(config, std::move(target)), host(LoadedHost("8051", options + agditest::kFourBanks)) {
        EXPECT_EQ(host->connect(), 0u);
        EXPECT_TRUE(agditest::LoadBanks(*host));
    }
    ~BankedCodeSession() { host->end(); }

    // A go until the program reaches the bank's offset: an opcode breakpoint there, removed after.
    void goTo(unsigned bank, uint32_t offset) {
        AgBreakpointNode *node = host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(bank, offset));
        EXPECT_EQ(host->GoStep(4, 0, nullptr), 0u);
        host->removeBreakpoint(node);
        EXPECT_EQ(host->pc(), HostCode(bank, offset)) << "the go into bank " << bank;
    }
    // The ranges of a bank as the host reads them; "read failed" when one is refused.
    std::string hostBank(unsigned bank) {
        std::vector<uint8_t> all;
        for (const auto &r : kRanges) {
            std::vector<uint8_t> bytes(r.to - r.from, 0xEE);
            if (host->read(HostCode(bank, r.from), bytes.data(), r.to - r.from) != 0) return "read failed";
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        return agditest::Hex(all);
    }
    // The same ranges of the program, with `changed` in place of bank 2's bytes from 0x8020.
    static std::string programBank(unsigned bank, const std::vector<uint8_t> &changed = {}) {
        std::vector<uint8_t> all;
        for (const auto &r : kRanges) {
            std::vector<uint8_t> bytes = BankBytes(bank, r.from, r.to);
            if (bank == 2 && r.from <= 0x8020 && 0x8020 < r.to)
                std::copy(changed.begin(), changed.end(), bytes.begin() + (0x8020 - r.from));
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        return agditest::Hex(all);
    }
    // The bank area of every bank as the board holds it is the program's (no 0xA5 left, nothing
    // overwritten).
    void expectBoardHoldsTheProgram(const std::vector<uint8_t> &changed = {}) {
        for (unsigned bank = 0; bank < kBanks; ++bank) {
            std::vector<uint8_t> expected = BankBytes(bank, 0x8000, 0x10000);
            if (bank == 2) std::copy(changed.begin(), changed.end(), expected.begin() + 0x20);
            EXPECT_EQ(agditest::Hex(BoardBankBytes(server.target(), bank, 0x8000, 0x10000)),
                      agditest::Hex(expected))
                << "the board's bank " << bank;
        }
    }
    void expectEveryBankReadsItsOwn(const char *when, const std::vector<uint8_t> &changed = {}) {
        for (unsigned bank = 0; bank < kBanks; ++bank)
            EXPECT_EQ(hostBank(bank), programBank(bank, changed)) << "bank " << bank << " " << when;
    }
    uint8_t bankSelect() { return server.target().readSfr(agditest::kBankSelectSfr); }

    BoardServer server;
    std::unique_ptr<agdihost::AgdiHost> host;
};

// Bytes [from, to) of a bank as the host reads them at that bank's addresses, at once; "read failed" when
// refused.
std::string HostBytes(agdihost::AgdiHost &host, unsigned bank, uint32_t from, uint32_t to) {
    std::vector<uint8_t> bytes(to - from, 0xEE);
    if (host.read(HostCode(bank, from), bytes.data(), to - from) != 0) return "read failed";
    return agditest::Hex(bytes);
}

// The common code (below the bank area, the program's up to 0x0079) as the host reads it at a bank's
// addresses.
constexpr uint32_t kCommonEnd = 0x0080;
std::string HostCommon(agdihost::AgdiHost &host, unsigned bank) {
    return HostBytes(host, bank, 0, kCommonEnd);
}

// The board's own code, past the banked program's common code.
constexpr uint32_t kBoardCodeAt = 0x1000;
const std::vector<uint8_t> kBoardCode{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7};

// A board that holds another program: a loop at its reset address (SJMP $), and code of its own at
// 0x1000, where the banked program has none. Wired for the four banks.
std::unique_ptr<qlbsim::BoardTarget> BoardWithAnotherProgram() {
    std::unique_ptr<qlbsim::BoardTarget> target = agditest::BankedTarget();
    target->writeCode(0, 0x80);
    target->writeCode(1, 0xFE);
    for (size_t i = 0; i < kBoardCode.size(); ++i)
        target->writeCode(kBoardCodeAt + uint32_t(i), kBoardCode[i]);
    return target;
}

// Uncached; the code image; the code image with the exclude window in the bank area (0x8020..0x802F),
// across its start (0x7FF8..0x8007) and at its top (0xFFF0..0xFFFF).
const char *const kReadOptions[] = {"-U1", "-U1 -C1", "-U1 -C1 -EE1 -ES32800 -ED32816",
                                    "-U1 -C1 -EE1 -ES32760 -ED32776", "-U1 -C1 -EE1 -ES65520 -ED65536"};

// The host's writes into the common code: through banks 2, 3 and 1, in pieces (a later write of a byte
// wins), and across bank 1's end (its last two bytes, then the first two of bank 2, which are common code).
struct CodeWrite {
    unsigned bank;
    uint32_t offset;
    std::vector<uint8_t> bytes;
};
const CodeWrite kCommonWrites[] = {
    {2, 0x7F00, {0xAB, 0xCD}},
    {3, 0x7F10, {0x11, 0x22, 0x33}},
    {1, 0x7F11, {0x44}},
    {1, 0xFFFE, {0xE1, 0xE2, 0xE3, 0xE4}},
};

void WriteIntoTheCommonCode(agdihost::AgdiHost &host) {
    for (const CodeWrite &w : kCommonWrites)
        ASSERT_EQ(host.write(HostCode(w.bank, w.offset), w.bytes.data(), uint32_t(w.bytes.size()), 3), 0u)
            << "the write at " << std::hex << HostCode(w.bank, w.offset);
}

// What the writes changed, in a bank: the common code's start and 0x7F00..0x7F13, and the bank's top.
const struct { uint32_t from, to; } kWritten[] = {{0x0000, 0x0004}, {0x7F00, 0x7F14}, {0xFFF8, 0x10000}};

// Those ranges of a bank as the writes left them: the common code as last written, whichever bank took it.
std::string AsWritten(unsigned bank) {
    std::string text = "E3E4" + agditest::Hex(BankBytes(bank, 2, 4)) + "|ABCD" + std::string(28, '0') +
                       "11443300|" + agditest::Hex(BankBytes(bank, 0xFFF8, 0x10000));
    if (bank == 1) text.replace(text.size() - 4, 4, "E1E2");
    return text;
}

// Every bank shows the common code as the host last wrote it, read by the host at that bank's addresses
// and as the board holds it.
void ExpectTheCommonCodeAsWritten(BankedCodeSession &s) {
    for (unsigned bank = 0; bank < kBanks; ++bank) {
        std::string host, board;
        for (const auto &r : kWritten) {
            const char *bar = r.from ? "|" : "";
            host += bar + HostBytes(*s.host, bank, r.from, r.to);
            board += bar + agditest::Hex(BoardBankBytes(s.server.target(), bank, r.from, r.to));
        }
        EXPECT_EQ(host, AsWritten(bank)) << "bank " << bank << " as the host reads it";
        EXPECT_EQ(board, AsWritten(bank)) << "bank " << bank << " as the board holds it";
    }
}

// The board's bytes of a read of `length` bytes from a bank's offset: each part in its own bank, the part
// past 0xFFFF in the next bank.
std::string BoardRead(qlbsim::BoardTarget &target, unsigned bank, uint32_t offset, uint32_t length) {
    std::vector<uint8_t> all;
    for (uint32_t at = offset; at < offset + length;) {
        const uint32_t end = std::min(offset + length, (at | 0xFFFF) + 1);
        const std::vector<uint8_t> part =
            BoardBankBytes(target, bank + at / 0x10000, at & 0xFFFF, ((end - 1) & 0xFFFF) + 1);
        all.insert(all.end(), part.begin(), part.end());
        at = end;
    }
    return agditest::Hex(all);
}

} // namespace banked_code_test

using banked_code_test::BankedCodeSession;
using banked_code_test::BoardWithAnotherProgram;
using banked_code_test::HostCommon;

// The program selects each bank itself and calls its entry: a go halts there in each bank, and a step
// runs that bank's next instruction. Every bank reads its own bytes in between, and the program goes on in
// the bank it had selected: each bank's code counts its one call.
TEST(DriverBankedCode, EveryBankReadsItsOwnBytesBeforeAnyRunAndAfterAGoAndAStepInEachBank) {
    const testing_support::HangGuard guard(600);
    for (const char *options : banked_code_test::kReadOptions) {
        SCOPED_TRACE(options);
        BankedCodeSession s(options);
        s.expectEveryBankReadsItsOwn("before any run");
        for (unsigned bank = 0; bank < agditest::kBanks; ++bank) {
            SCOPED_TRACE("bank " + std::to_string(bank));
            s.goTo(bank, agditest::kBankEntry);
            s.expectEveryBankReadsItsOwn("after a go");
            EXPECT_EQ(s.host->GoStep(2, 1, nullptr), 0u);
            EXPECT_EQ(s.host->pc(), HostCode(bank, 0x8003)) << "the step ran in the program's bank";
            s.expectEveryBankReadsItsOwn("after a step");
        }
        s.goTo(0, agditest::kBankEntry);
        EXPECT_EQ(agditest::BankCalls(s.server.target()), (std::vector<uint8_t>{1, 1, 1, 1}));
        s.expectBoardHoldsTheProgram();
    }
}

// With the program in bank 1, the host writes bank 2's bytes at 0x8020: bank 2 holds them, no other bank
// changes, every bank reads as written, and the program goes on in bank 1.
TEST(DriverBankedCode, ACodeWriteToBank2ChangesBank2Only) {
    const testing_support::HangGuard guard(300);
    const std::vector<uint8_t> changed{0xD0, 0xD1, 0xD2, 0xA5, 0xD4, 0xD5, 0xD6, 0xD7};
    for (const char *options : {"-U1", "-U1 -C1"}) {
        SCOPED_TRACE(options);
        BankedCodeSession s(options);
        s.goTo(1, agditest::kBankEntry);
        EXPECT_EQ(s.host->write(HostCode(2, 0x8020), changed.data(), uint32_t(changed.size()), 3), 0u);
        s.expectBoardHoldsTheProgram(changed);
        s.expectEveryBankReadsItsOwn("after the write", changed);
        EXPECT_EQ(s.bankSelect(), 1) << "the program's bank";
        EXPECT_EQ(s.host->GoStep(2, 1, nullptr), 0u);
        EXPECT_EQ(s.host->pc(), HostCode(1, 0x8003));
    }
}

// An opcode breakpoint in bank 2 at an address that every bank's entry runs: the go halts there once the
// program enters bank 2, after banks 0 and 1 ran theirs. No 0xA5 is left in any bank (bank 2's own 0xA5
// constant stays), every bank reads as written, and the program goes on.
TEST(DriverBankedCode, AGoWithABreakpointInBank2HaltsWhereTheProgramEntersBank2) {
    const testing_support::HangGuard guard(300);
    for (const char *options : {"-U1", "-U1 -C1"}) {
        SCOPED_TRACE(options);
        BankedCodeSession s(options);
        AgBreakpointNode *node = s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(2, 0x8003));
        EXPECT_EQ(s.host->GoStep(4, 0, nullptr), 0u);
        EXPECT_EQ(s.host->pc(), HostCode(2, 0x8003));
        EXPECT_EQ(agditest::BankCalls(s.server.target()), (std::vector<uint8_t>{1, 1, 0, 0}));
        s.expectBoardHoldsTheProgram();
        s.expectEveryBankReadsItsOwn("after the go");
        s.host->removeBreakpoint(node);
        s.goTo(0, agditest::kBankEntry);
        EXPECT_EQ(agditest::BankCalls(s.server.target()), (std::vector<uint8_t>{1, 1, 1, 1}));
    }
}

// While the go runs the program, which selects banks itself, the host reads bank 2, writes it and sets a
// breakpoint there: none selects a bank under the program (it would run on in that bank, and may switch
// banks meanwhile). The read answers a read error uncached and bank 2's bytes from the code image, the
// write a write error, and the breakpoint gets no verdict: a failure, the host's list as it was. After the
// stop nothing is overwritten and every bank reads its own, uncached and from the code image (the write
// the board never took left no byte there).
TEST(DriverBankedCode, NoBankIsSelectedUnderTheRunningProgram) {
    const testing_support::HangGuard guard(300);
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "uncached");
        BankedCodeSession s(cached ? "-U1 -C1" : "-U1");
        uint8_t first = 0;
        ASSERT_EQ(s.host->read(HostCode(0, 0), &first, 1), 0u) << "the transfer";
        // In common code that the program never runs; bank 2's attributes made by the host's query.
        s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(0, 0x0100));
        uint32_t at = HostCode(2, 0x8020);
        EXPECT_EQ(s.host->BpInfo(1, &at), 0u);
        auto go = std::async(std::launch::async, [&] { return s.host->GoStep(4, 0, nullptr); });
        testing_support::WaitFor([&] { return agditest::BankCalls(s.server.target())[3] >= 2; },
                                 testing_support::Nap);
        const size_t from = s.server.requests().size();
        std::vector<uint8_t> bytes(16, 0xEE);
        EXPECT_EQ(s.host->read(HostCode(2, 0x8020), bytes.data(), 16), cached ? 0u : 2u);
        if (cached) {
            EXPECT_EQ(agditest::Hex(bytes), agditest::Hex(BankBytes(2, 0x8020, 0x8030)));
        }
        std::fill(bytes.begin(), bytes.end(), 0xEE);
        EXPECT_EQ(s.host->write(HostCode(2, 0x8020), bytes.data(), 16, 3), 5u);
        AgBreakpointNode *node = s.host->linkBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(2, 0x8020));
        EXPECT_EQ(s.host->BreakFunc(1, 0, &at, node), nullptr);
        EXPECT_EQ(s.host->list().size(), 2u) << "no node unlinked";
        for (const std::string &r : s.server.requestsWithoutPolls(from))
            EXPECT_NE(r.rfind("0A90", 0), 0u) << "a bank selected under the running program: " << r;
        EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
        EXPECT_EQ(go.get(), 0u);
        s.expectBoardHoldsTheProgram();
        s.expectEveryBankReadsItsOwn("after the stop");
        EXPECT_TRUE(s.host->boxes().empty());
    }
}

// The board goes away, or falls silent, at each request from the read of the bank-select SFR to its
// put-back around an uncached read of bank 2 and a code write to bank 2, the program in bank 1: the read
// answers a read error, the write a write error, the connection ends with one box, and no bank but bank 2
// changes.
TEST(DriverBankedCode, ABoardLostAtEachRequestOfABankSelection) {
    const testing_support::HangGuard guard(900);
    const std::vector<uint8_t> changed(8, 0xD5);
    for (const bool write : {false, true}) {
        const auto exchange = [&](BankedCodeSession &s) {
            std::vector<uint8_t> bytes(8, 0xEE);
            return write ? s.host->write(HostCode(2, 0x8020), changed.data(), 8, 3)
                         : s.host->read(HostCode(2, 0x8020), bytes.data(), 8);
        };
        // Where the selection begins and ends among the exchange's requests, on a board that stays.
        size_t first = 0, last = 0;
        {
            BankedCodeSession s("-U1");
            s.goTo(1, agditest::kBankEntry);
            const size_t from = s.server.requests().size();
            EXPECT_EQ(exchange(s), 0u);
            const std::vector<std::string> sent = s.server.requestsWithoutPolls(from);
            for (size_t i = sent.size(); i-- > 0;)
                if (sent[i].rfind("0D9001", 0) == 0) first = i;
            for (size_t i = 0; i < sent.size(); ++i)
                if (sent[i].rfind("0A9001", 0) == 0) last = i;
            ASSERT_EQ(sent.at(first + 1), "0A900102") << "bank 2 selected";
            ASSERT_EQ(sent.at(last), "0A900101") << "bank 1 put back";
        }
        for (const bool silent : {false, true})
            for (size_t cut = first; cut <= last; ++cut) {
                SCOPED_TRACE(std::string(write ? "write" : "read") + (silent ? ", silent" : ", gone") +
                             " from request " + std::to_string(cut + 1));
                BankedCodeSession s("-U1");
                s.goTo(1, agditest::kBankEntry);
                qlbsim::Faults faults;
                (silent ? faults.silentAfter : faults.disconnectAfter) =
                    s.server.board().requestCount() + unsigned(cut);
                s.server.board().setFaults(faults);
                EXPECT_EQ(exchange(s), write ? 5u : 2u);
                EXPECT_TRUE(s.host->waitForPost(AG_MSG_ENDED));
                EXPECT_EQ(s.host->boxes().size(), 1u);
                for (const unsigned bank : {0u, 1u, 3u})
                    EXPECT_EQ(agditest::Hex(BoardBankBytes(s.server.target(), bank, 0x8000, 0x10000)),
                              agditest::Hex(BankBytes(bank, 0x8000, 0x10000)))
                        << "bank " << bank;
            }
    }
}

// Banks that the board cannot select: one whose select value a lower bank has, one past the count, and
// every bank when the select register is no SFR. Their code never reaches the board (no bank is written
// over another) and a read of them answers a read error, uncached or from the code image (which holds what
// the host wrote there, never the board's); the banks the board can select hold and read their own code.
TEST(DriverBankedCode, ABankTheBoardCannotSelectIsNeitherSentNorRead) {
    const testing_support::HangGuard guard(300);
    const struct {
        const char *what, *options;
        std::vector<bool> selectable;
    } cases[] = {
        {"bank 2 has bank 1's value",
         " -BE1 -BX4 -BS32768 -BK65536 -BR144 -B0 -B1 -B1 -B3",
         {true, true, false, true}},
        {"bank 3 past the count",
         " -BE1 -BX3 -BS32768 -BK65536 -BR144 -B0 -B1 -B2",
         {true, true, true, false}},
        {"no SFR", " -BE1 -BX4 -BS32768 -BK65536 -BR80 -B0 -B1 -B2 -B3", {false, false, false, false}},
    };
    for (const char *cache : {"-U1", "-U1 -C1"})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + cache);
            BoardServer server({}, agditest::BankedTarget());
            auto host = LoadedHost("8051", cache + std::string(c.options));
            ASSERT_EQ(host->connect(), 0u);
            EXPECT_TRUE(agditest::LoadBanks(*host));
            uint8_t first = 0;
            EXPECT_EQ(host->read(HostCode(0, 0), &first, 1), 0u) << "the transfer; common code";
            for (unsigned bank = 0; bank < kBanks; ++bank) {
                SCOPED_TRACE("bank " + std::to_string(bank));
                const std::vector<uint8_t> expected =
                    c.selectable[bank] ? BankBytes(bank, 0x8000, 0x10000) : std::vector<uint8_t>(0x8000);
                EXPECT_EQ(agditest::Hex(BoardBankBytes(server.target(), bank, 0x8000, 0x10000)),
                          agditest::Hex(expected));
                std::vector<uint8_t> bytes(16, 0xEE);
                EXPECT_EQ(host->read(HostCode(bank, 0x8020), bytes.data(), 16), c.selectable[bank] ? 0u : 2u);
                if (c.selectable[bank]) {
                    EXPECT_EQ(agditest::Hex(bytes), agditest::Hex(BankBytes(bank, 0x8020, 0x8030)));
                }
            }
            EXPECT_TRUE(host->boxes().empty());
            host->end();
        }
}

// With the bank area the whole 64 KB of a bank (as the simulator's banks are), a code write that runs past
// bank 1's end goes on at the start of bank 2, never round into bank 1's.
TEST(DriverBankedCode, ACodeWritePastABanksEndGoesOnInTheNextBank) {
    auto target = std::make_unique<qlbsim::CoreTarget>(1);
    std::string error;
    ASSERT_TRUE(target->wireBanks({agditest::kBankSelectSfr, 0, 0x10000, {0, 1, 2, 3}}, error)) << error;
    BoardServer server({}, std::move(target));
    auto host = LoadedHost("8051", "-U1 -BE1 -BX4 -BS0 -BK65536 -BR144 -B0 -B1 -B2 -B3");
    ASSERT_EQ(host->connect(), 0u);
    uint8_t byte = 0x11;
    ASSERT_EQ(host->write(HostCode(0, 0), &byte, 1, 3), 0u);
    ASSERT_EQ(host->read(HostCode(0, 0), &byte, 1), 0u) << "the transfer";
    const uint8_t bytes[4] = {0xC1, 0xC2, 0xC3, 0xC4};
    EXPECT_EQ(host->write(HostCode(1, 0xFFFE), bytes, 4, 3), 0u);
    EXPECT_EQ(agditest::Hex(BoardBankBytes(server.target(), 1, 0xFFFE, 0x10000)), "C1C2");
    EXPECT_EQ(agditest::Hex(BoardBankBytes(server.target(), 2, 0, 2)), "C3C4");
    EXPECT_EQ(agditest::Hex(BoardBankBytes(server.target(), 1, 0, 2)), "0000");
    host->end();
}

// The board holds another program. The host writes the banked program, each bank's file (its common code
// and the bank's code) at that bank's addresses, and the transfer brings the common code, once, and every
// bank's area: the common code and every bank read as written uncached in every bank, the board's own
// code past the common code stays, and a go with a breakpoint in bank 2 runs the program from its reset
// vector and halts where it enters bank 2, after banks 0 and 1 counted their calls.
TEST(DriverBankedCode, TheTransferBringsTheCommonCodeToABoardThatHoldsAnotherProgram) {
    const testing_support::HangGuard guard(300);
    BankedCodeSession s("-U1", {}, BoardWithAnotherProgram());
    const size_t from = s.server.requests().size();
    for (unsigned bank = 0; bank < agditest::kBanks; ++bank)
        // Without it the go below would run the board's own loop for ever.
        ASSERT_EQ(HostCommon(*s.host, bank), agditest::Hex(BankBytes(bank, 0, banked_code_test::kCommonEnd)))
            << "the common code in bank " << bank;
    size_t commonBlocks = 0;
    for (const std::string &r : s.server.requestsWithoutPolls(from))
        commonBlocks += r.rfind("200000", 0) == 0;
    EXPECT_EQ(commonBlocks, 1u) << "the common code sent once";
    std::vector<uint8_t> own(banked_code_test::kBoardCode.size());
    ASSERT_EQ(s.host->read(HostCode(0, banked_code_test::kBoardCodeAt), own.data(), uint32_t(own.size())),
              0u);
    EXPECT_EQ(agditest::Hex(own), agditest::Hex(banked_code_test::kBoardCode)) << "the board's own code";
    s.expectEveryBankReadsItsOwn("after the transfer");

    AgBreakpointNode *node = s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(2, 0x8003));
    EXPECT_EQ(s.host->GoStep(4, 0, nullptr), 0u);
    EXPECT_EQ(s.host->pc(), HostCode(2, 0x8003));
    EXPECT_EQ(agditest::BankCalls(s.server.target()), (std::vector<uint8_t>{1, 1, 0, 0}));
    s.host->removeBreakpoint(node);
    s.expectBoardHoldsTheProgram();
    for (unsigned bank = 0; bank < agditest::kBanks; ++bank)
        EXPECT_EQ(HostCommon(*s.host, bank), agditest::Hex(BankBytes(bank, 0, banked_code_test::kCommonEnd)))
            << "the common code in bank " << bank << " after the go";
    s.expectEveryBankReadsItsOwn("after the go");
    EXPECT_TRUE(s.host->boxes().empty());
}

// With the read-back the code image takes the common code as the board holds it: on a board whose reset
// vector is ROM, which keeps its own loop there, every bank's common code reads the board's bytes from the
// image, and the compare report lists the three bytes. The banks read back as written.
TEST(DriverBankedCode, AReadBackLeavesTheCommonCodeInTheImageAsTheBoardHoldsIt) {
    const testing_support::HangGuard guard(300);
    const testing_support::TempFolder folder;
    const testing_support::ScopedWorkFolder work(folder.path());
    qlbsim::BoardConfig config;
    config.rom = std::make_pair(0u, 3u);
    BankedCodeSession s("-U1 -L1 -C1", config, BoardWithAnotherProgram());
    std::vector<uint8_t> board = BankBytes(0, 0, banked_code_test::kCommonEnd);
    board[0] = 0x80, board[1] = 0xFE, board[2] = 0x00;
    for (unsigned bank = 0; bank < agditest::kBanks; ++bank) {
        EXPECT_EQ(HostCommon(*s.host, bank), agditest::Hex(board))
            << "the image's common code in bank " << bank;
        EXPECT_EQ(agditest::Hex(BoardBankBytes(s.server.target(), bank, 0, banked_code_test::kCommonEnd)),
                  agditest::Hex(board))
            << "the board's common code in bank " << bank;
    }
    s.expectEveryBankReadsItsOwn("after the read-back");
    EXPECT_EQ(testing_support::ReadFile(folder / "code_cmp.txt"),
              "Address : 0x000000 : Data is 0x80 but expected is 0x02 \n"
              "Address : 0x000001 : Data is 0xFE but expected is 0x00 \n"
              "Address : 0x000002 : Data is 0x00 but expected is 0x06 \n"
              "The test is failed.\n3 differente(s) detected.\n");
}

// The board goes away, or falls silent, at each request of the common code's upload and read-back: the
// code read that brings the program answers a read error, the connection ends with one box, and nothing
// more goes to the board: no bank is selected or sent. A read-back cut short is never reported passed.
TEST(DriverBankedCode, ABoardLostAtEachRequestOfTheCommonCodesTransfer) {
    const testing_support::HangGuard guard(900);
    const testing_support::TempFolder folder;
    const testing_support::ScopedWorkFolder work(folder.path());
    const auto bringTheProgram = [](BankedCodeSession &s) {
        uint8_t byte = 0;
        return s.host->read(HostCode(0, 0), &byte, 1);
    };
    // The common code's requests, on a board that stays: from the transfer's first to the last before the
    // first bank's selection; the last read of its read-back among them.
    size_t count = 0, lastRead = 0;
    {
        BankedCodeSession s("-U1 -L1", {}, BoardWithAnotherProgram());
        const size_t from = s.server.requests().size();
        ASSERT_EQ(bringTheProgram(s), 0u);
        const std::vector<std::string> sent = s.server.requestsWithoutPolls(from);
        while (count < sent.size() && sent[count].rfind("0A90", 0) != 0)
            ++count;
        ASSERT_LT(count, sent.size()) << "the banks follow";
        for (size_t i = 0; i < count; ++i)
            if (sent[i].rfind("22", 0) == 0 || sent[i].rfind("0B", 0) == 0) lastRead = i;
        ASSERT_EQ(sent.at(2), "20000000") << "the common code's block";
        ASSERT_GT(lastRead, 2u) << "its read-back";
    }
    for (const bool silent : {false, true})
        for (size_t cut = 0; cut < count; ++cut) {
            SCOPED_TRACE(std::string(silent ? "silent" : "gone") + " from request " +
                         std::to_string(cut + 1));
            std::filesystem::remove(folder / "code_cmp.txt");
            BankedCodeSession s("-U1 -L1", {}, BoardWithAnotherProgram());
            qlbsim::Faults faults;
            (silent ? faults.silentAfter : faults.disconnectAfter) =
                s.server.board().requestCount() + unsigned(cut);
            s.server.board().setFaults(faults);
            const size_t from = s.server.requests().size();
            EXPECT_EQ(bringTheProgram(s), 2u);
            EXPECT_TRUE(s.host->waitForPost(AG_MSG_ENDED));
            EXPECT_EQ(s.host->boxes().size(), 1u);
            for (const std::string &r : s.server.requestsWithoutPolls(from))
                EXPECT_NE(r.rfind("0A90", 0), 0u) << "a bank selected after the loss: " << r;
            for (unsigned bank = 0; bank < agditest::kBanks; ++bank)
                EXPECT_EQ(agditest::Hex(BoardBankBytes(s.server.target(), bank, 0x8000, 0x10000)),
                          agditest::Hex(std::vector<uint8_t>(0x8000)))
                    << "bank " << bank << " sent after the loss";
            if (cut <= lastRead) {
                EXPECT_EQ(testing_support::ReadFile(folder / "code_cmp.txt").find("passed"),
                          std::string::npos);
            }
        }
}

// The host loads every bank, then writes into the common code through other banks, in pieces and across a
// bank's end, before the transfer: the board's common code is one memory, so the transfer sends each byte
// as the host last wrote it, whichever bank's address took it, and every bank reads it so: uncached, from
// the code image, and after the read-back, on both firmwares.
TEST(DriverBankedCommonCode, TheTransferSendsTheCommonCodeAsLastWrittenThroughAnyBank) {
    const testing_support::HangGuard guard(300);
    const testing_support::TempFolder folder;
    const testing_support::ScopedWorkFolder work(folder.path());
    for (const auto &[firmware, options] : {std::pair{"3.05", "-U1"}, std::pair{"3.05", "-U1 -C1"},
                                            std::pair{"3.04", "-U1 -C1"}, std::pair{"3.05", "-U1 -L1 -C1"}}) {
        SCOPED_TRACE(std::string(firmware) + " " + options);
        BankedCodeSession s(options, agditest::Firmware(firmware));
        banked_code_test::WriteIntoTheCommonCode(*s.host);
        uint8_t byte = 0;
        ASSERT_EQ(s.host->read(HostCode(0, kBankEntry), &byte, 1), 0u) << "the transfer";
        banked_code_test::ExpectTheCommonCodeAsWritten(s);
        EXPECT_TRUE(s.host->boxes().empty());
    }
}

// After the transfer, the host writes into the common code through other banks, in pieces and across a
// bank's end: the board takes each byte, and every bank reads it as last written, uncached and from the
// code image.
TEST(DriverBankedCommonCode, ACommonCodeWriteAfterTheTransferReadsThroughEveryBank) {
    const testing_support::HangGuard guard(300);
    for (const auto &[firmware, options] :
         {std::pair{"3.05", "-U1"}, std::pair{"3.05", "-U1 -C1"}, std::pair{"3.04", "-U1 -C1"}}) {
        SCOPED_TRACE(std::string(firmware) + " " + options);
        BankedCodeSession s(options, agditest::Firmware(firmware));
        s.expectEveryBankReadsItsOwn("after the transfer");
        banked_code_test::WriteIntoTheCommonCode(*s.host);
        banked_code_test::ExpectTheCommonCodeAsWritten(s);
        EXPECT_TRUE(s.host->boxes().empty());
    }
}

// A code read that crosses a bank's end takes each part from its own bank, as the board holds it:
// uncached, from the code image and with the exclude window at the bank's top, in pieces of the driver
// and past them. A part in a bank area that the board cannot select answers a read error; common code is
// every bank's. On a board whose banks are its whole 64 KB the next bank's start is that bank's own code.
TEST(DriverBankedCommonCode, ACodeReadAcrossABanksEndTakesEachPartFromItsOwnBank) {
    const testing_support::HangGuard guard(300);
    struct Read {
        unsigned bank;
        uint32_t offset, length, answer;
    };
    const std::vector<Read> common = {{0, 0xFFF8, 16, 0},  {1, 0xFFF8, 16, 0},    {2, 0xFFF8, 16, 0},
                                      {3, 0xFFF8, 16, 0},  {1, 0xFE00, 0x300, 0}, {1, 0xFFFF, 2, 0},
                                      {31, 0xFFF8, 16, 2}, {0x7F, 0xFFF8, 16, 2}, {4, 0x7800, 0x100, 0}};
    const std::vector<Read> whole = {
        {0, 0xFFF8, 16, 0}, {1, 0xFFF8, 16, 0}, {2, 0xFFFC, 0x300, 0}, {3, 0xFFF8, 16, 2}};
    const struct {
        const char *what;
        uint32_t areaStart;
        const std::vector<Read> &reads;
    } boards[] = {{"a common area below 0x8000", 0x8000, common}, {"whole banks", 0, whole}};
    for (const auto &board : boards)
        for (const char *options : {"-U1", "-U1 -C1", "-U1 -C1 -EE1 -ES65520 -ED65536"}) {
            SCOPED_TRACE(std::string(board.what) + ", " + options);
            auto target = std::make_unique<qlbsim::CoreTarget>(1);
            std::string error;
            ASSERT_TRUE(
                target->wireBanks({agditest::kBankSelectSfr, board.areaStart, 0x10000, {0, 1, 2, 3}}, error))
                << error;
            BoardServer server({}, std::move(target));
            auto host =
                LoadedHost("8051", std::string(options) + " -BE1 -BX4 -BS" + std::to_string(board.areaStart) +
                                       " -BK65536 -BR144 -B0 -B1 -B2 -B3");
            ASSERT_EQ(host->connect(), 0u);
            EXPECT_TRUE(agditest::LoadBanks(*host));
            // Bytes of each bank's own among its first: a whole bank has no common code there.
            for (unsigned bank = 0; bank < kBanks; ++bank) {
                const uint8_t start[2] = {uint8_t(0xC0 + bank), uint8_t(0xD0 + bank)};
                ASSERT_EQ(host->write(HostCode(bank, 0x0002), start, 2, 3), 0u);
            }
            for (const Read &r : board.reads) {
                SCOPED_TRACE(testing::Message()
                             << std::hex << "0x" << r.length << " bytes at 0x" << HostCode(r.bank, r.offset));
                std::vector<uint8_t> bytes(r.length, 0xEE);
                ASSERT_EQ(host->read(HostCode(r.bank, r.offset), bytes.data(), r.length), r.answer);
                if (r.answer == 0) {
                    EXPECT_EQ(agditest::Hex(bytes),
                              banked_code_test::BoardRead(server.target(), r.bank, r.offset, r.length));
                }
            }
            EXPECT_TRUE(host->boxes().empty());
            host->end();
        }
}

// Opcode breakpoints in the common code, which every bank shares: two nodes at one address of it, set at
// bank 0's and bank 2's addresses, plant one 0xA5. While the go runs a read through any bank shows the
// program's byte; the removal of one node leaves the other's 0xA5; a write through bank 3 keeps it planted,
// reads as written through every bank, and is what the board holds after the stop.
TEST(DriverBankedCommonCode, AnOpcodeBreakpointInTheCommonCodeIsEveryBanks) {
    const testing_support::HangGuard guard(300);
    BankedCodeSession s("-U1");
    constexpr uint32_t kAt = 0x0100; // common code that the program never runs
    const auto everyBankReads = [&](const char *expected, const char *when) {
        for (unsigned bank = 0; bank < kBanks; ++bank)
            EXPECT_EQ(banked_code_test::HostBytes(*s.host, bank, kAt, kAt + 1), expected)
                << "bank " << bank << " " << when;
    };
    uint8_t first = 0;
    ASSERT_EQ(s.host->read(HostCode(0, 0), &first, 1), 0u) << "the transfer";
    AgBreakpointNode *atBank0 = s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(0, kAt));
    s.host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(2, kAt));
    auto go = std::async(std::launch::async, [&] { return s.host->GoStep(4, 0, nullptr); });
    testing_support::WaitFor([&] { return agditest::BankCalls(s.server.target())[3] >= 2; },
                             testing_support::Nap);
    EXPECT_EQ(s.server.target().readCode(kAt), 0xA5) << "planted";
    everyBankReads("00", "while planted");
    s.host->removeBreakpoint(atBank0);
    EXPECT_EQ(s.server.target().readCode(kAt), 0xA5) << "the other node's";
    const uint8_t byte = 0x12;
    EXPECT_EQ(s.host->write(HostCode(3, kAt), &byte, 1, 3), 0u);
    EXPECT_EQ(s.server.target().readCode(kAt), 0xA5) << "kept planted under the write";
    everyBankReads("12", "after the write");
    EXPECT_EQ(s.host->GoStep(1, 0, nullptr), 1u);
    EXPECT_EQ(go.get(), 0u);
    EXPECT_EQ(s.server.target().readCode(kAt), 0x12) << "the write after the stop";
    everyBankReads("12", "after the stop");
    s.expectBoardHoldsTheProgram();
    EXPECT_TRUE(s.host->boxes().empty());
}

// The board goes away at each request of an uncached read across bank 1's end, of a write across it and of
// a write into the common code through bank 2, after the transfer, or falls silent at the first, a middle
// and the last, on both firmwares: a write answers a write error; a read answers a read error unless all
// its bytes had come in (lost at the end of the last part's stream or at the wait states' restore after
// it), when it shows the board's bytes. The connection ends with one box, no export reaches the board
// after it, and no other bank changes.
TEST(DriverBankedCommonCode, ABoardLostAtEachRequestOfAReadOrWriteAcrossABanksEnd) {
    const testing_support::HangGuard guard(900);
    const std::vector<uint8_t> changed{0xE1, 0xE2, 0xE3, 0xE4};
    const struct {
        const char *what;
        bool write;
        unsigned bank;
        uint32_t offset, length;
    } exchanges[] = {{"a read across bank 1's end", false, 1, 0xFFF8, 16},
                     {"a write across bank 1's end", true, 1, 0xFFFE, 4},
                     {"a write into the common code through bank 2", true, 2, 0x7F00, 2}};
    const auto bringTheProgram = [](BankedCodeSession &s) {
        uint8_t byte = 0;
        ASSERT_EQ(s.host->read(HostCode(0, 0), &byte, 1), 0u) << "the transfer";
    };
    for (const char *firmware : {"3.05", "3.04"})
        for (const auto &e : exchanges) {
            std::vector<uint8_t> bytes(e.length);
            const auto exchange = [&](BankedCodeSession &s) {
                std::fill(bytes.begin(), bytes.end(), 0xEE);
                return e.write ? s.host->write(HostCode(e.bank, e.offset), changed.data(), e.length, 3)
                               : s.host->read(HostCode(e.bank, e.offset), bytes.data(), e.length);
            };
            // The exchange's requests on a board that stays (the status polls left out; a block write's data
            // on the request pipe are no requests), and the last that reads code among them.
            size_t count = 0, lastRead = 0;
            {
                BankedCodeSession s("-U1", agditest::Firmware(firmware));
                bringTheProgram(s);
                const size_t from = s.server.requests().size();
                const unsigned before = s.server.board().requestCount();
                ASSERT_EQ(exchange(s), 0u) << e.what;
                const std::vector<std::string> sent = s.server.requestsWithoutPolls(from);
                count = s.server.board().requestCount() - before -
                        (s.server.requests().size() - from - sent.size());
                for (size_t i = 0; i < sent.size(); ++i)
                    if (sent[i].rfind("22", 0) == 0 || sent[i].rfind("0B", 0) == 0) lastRead = i;
            }
            std::vector<std::pair<size_t, bool>> cuts{{0, true}, {count / 2, true}, {count - 1, true}};
            for (size_t cut = 0; cut < count; ++cut)
                cuts.push_back({cut, false});
            for (const auto &[cut, silent] : cuts) {
                SCOPED_TRACE(std::string(firmware) + ", " + e.what + (silent ? ", silent" : ", gone") +
                             " from request " + std::to_string(cut + 1) + " of " + std::to_string(count));
                BankedCodeSession s("-U1", agditest::Firmware(firmware));
                bringTheProgram(s);
                qlbsim::Faults faults;
                (silent ? faults.silentAfter : faults.disconnectAfter) =
                    s.server.board().requestCount() + unsigned(cut);
                s.server.board().setFaults(faults);
                const bool hasItsBytes = !e.write && cut > lastRead;
                EXPECT_EQ(exchange(s), e.write ? 5u : hasItsBytes ? 0u : 2u);
                if (hasItsBytes) {
                    EXPECT_EQ(agditest::Hex(bytes),
                              banked_code_test::BoardRead(s.server.target(), e.bank, e.offset, e.length));
                }
                EXPECT_TRUE(s.host->waitForPost(AG_MSG_ENDED));
                EXPECT_EQ(s.host->boxes().size(), 1u);
                const size_t traffic = s.server.requests().size();
                uint8_t byte = 0;
                EXPECT_EQ(s.host->read(HostCode(1, 0xFFF8), &byte, 1), 1u) << "a read after the loss";
                EXPECT_EQ(s.server.requests().size(), traffic)
                    << "an export after the loss reached the board";
                for (const unsigned bank : {0u, 2u, 3u})
                    EXPECT_EQ(agditest::Hex(BoardBankBytes(s.server.target(), bank, 0x8000, 0x10000)),
                              agditest::Hex(BankBytes(bank, 0x8000, 0x10000)))
                        << "bank " << bank;
            }
        }
}

// Runs of a banked project (banking on, the bank named by the bank-select port): the PC of every step
// carries its bank as the host's code addresses do. A go that steps (a conditional node is set) stops
// at an execution breakpoint of the selected bank and at no other bank's, and a go that polls the
// running target is not ended by another bank's opcode breakpoint at the offset of its first step.

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"
#include "tests/platform/file_limits.h"
#include "tests/support/wait_for.h"

using agditest::BoardServer;
using agditest::LoadedHost;

namespace {

// 32 banks, bank i selected by the value i in P1 (SFR 0x90 = 144), the bank area 0x8000..0xFFFF.
std::string BankOptions() {
    std::string options = "-U1 -BE1 -BX32 -BS32768 -BK65536 -BR144";
    for (int i = 0; i < 32; ++i)
        options += " -B" + std::to_string(i);
    return options;
}

// A code address as the host gives it for a bank.
constexpr uint32_t HostCode(unsigned bank, uint32_t offset) {
    return 0xFF000000 | (0x80u + bank) << 16 | offset;
}

// Past this offset, or past this many board requests, a go has missed its breakpoint (or is held by a
// 0xA5 planted in its path); the test's stop ends it there. The go to the breakpoint takes far fewer.
constexpr uint32_t kMissedFrom = 0x8010;
constexpr unsigned kMissedAfterRequests = 1000;

} // namespace

// The board's plain memories run one-byte no-ops, its PC the 16-bit offset a banked core has; the
// opcode breakpoints go to the host's 24-bit addresses, away from that path, so only the driver's own
// compare of each step's PC stops the stepping go.
TEST(DriverBankedRun, AGoStopsAtItsOwnBanksBreakpointOnlyInEveryBank) {
    const testing_support::HangGuard guard(600);
    BoardServer server;
    for (unsigned bank = 0; bank < 32; ++bank) {
        for (const bool stepping : {true, false}) {
            SCOPED_TRACE("bank " + std::to_string(bank) + (stepping ? ", stepping go" : ", polling go"));
            const unsigned other = bank == 0 ? 1 : 0;
            const std::unique_ptr<agdihost::AgdiHost> host = LoadedHost("8051", BankOptions());
            ASSERT_EQ(host->connect(), 0u);
            server.target().writeSfr(0x90, uint8_t(bank));
            server.target().setPc(0x8000);
            ASSERT_EQ(host->AllReg(1, nullptr), 0u);
            uint32_t pc = 0;
            ASSERT_EQ(host->RegAcc(1, 0x500, &pc), 0u);
            EXPECT_EQ(pc, HostCode(bank, 0x8000));
            // Another bank's breakpoint at the offset of the first step, this bank's three steps on.
            host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(other, 0x8001));
            host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(bank, 0x8004));
            if (stepping) host->addBreakpoint(AG_BP_COND | AG_BP_ENABLED, HostCode(bank, 0x0100));
            const unsigned from = server.board().requestCount();
            auto go = std::async(std::launch::async, [&] { return host->GoStep(4, 0, nullptr); });
            const auto ended = [&] {
                return go.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            };
            const auto missed = [&] {
                return server.target().pc() >= kMissedFrom ||
                       server.board().requestCount() > from + kMissedAfterRequests;
            };
            // Polls the board, orders nothing.
            testing_support::WaitFor([&] { return ended() || missed(); },
                                     [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
            if (!ended()) {
                EXPECT_EQ(host->GoStep(1, 0, nullptr), 1u);
            }
            EXPECT_EQ(go.get(), 0u);
            if (stepping) {
                EXPECT_EQ(host->pc(), HostCode(bank, 0x8004)) << "stopped at this bank's breakpoint";
                EXPECT_EQ(uint32_t(host->HistFunc(1, 1, 0)), HostCode(bank, 0x8003))
                    << "the last step's start";
            } else {
                EXPECT_GE(host->pc() & 0xFFFF, kMissedFrom) << "ran on until the test's stop";
                EXPECT_EQ(host->pc() >> 16, 0xFF80u + bank);
            }
            EXPECT_TRUE(host->boxes().empty());
            host->end();
        }
    }
}

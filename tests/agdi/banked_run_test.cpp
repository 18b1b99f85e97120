// Runs of a banked project (banking on, the bank named by the bank-select port) on a board wired for
// banking, running the banked SDCC program (tests/agdi/banked_board.h): the PC of every step carries its
// bank as the host's code addresses do. A go that steps (a conditional node is set) stops at an execution
// breakpoint of the selected bank and at no other bank's, and a go that polls the running target is not
// ended by another bank's opcode breakpoint at the offset of its first step; it halts there once the
// program enters that other bank.

#include <string>

#include <gtest/gtest.h>

#include "tests/agdi/banked_board.h"
#include "tests/agdi/board_server.h"
#include "tests/platform/file_limits.h"

using agditest::BoardServer;
using agditest::HostCode;
using agditest::kBankEntry;
using agditest::LoadedHost;

// In every bank the go starts at the bank's entry, where the program entered it; its first step ends at
// 0x8003. Another bank's breakpoint sits at 0x8003, this bank's at 0x8004.
TEST(DriverBankedRun, AGoStopsAtItsOwnBanksBreakpointOnlyInEveryBank) {
    const testing_support::HangGuard guard(600);
    for (unsigned bank = 0; bank < agditest::kBanks; ++bank) {
        for (const bool stepping : {true, false}) {
            SCOPED_TRACE("bank " + std::to_string(bank) + (stepping ? ", stepping go" : ", polling go"));
            const unsigned other = (bank + 2) % agditest::kBanks;
            BoardServer server({}, agditest::BankedTarget());
            const std::unique_ptr<agdihost::AgdiHost> host =
                LoadedHost("8051", std::string("-U1") + agditest::kFourBanks);
            ASSERT_EQ(host->connect(), 0u);
            ASSERT_TRUE(agditest::LoadBanks(*host));
            AgBreakpointNode *entry =
                host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(bank, kBankEntry));
            ASSERT_EQ(host->GoStep(4, 0, nullptr), 0u);
            ASSERT_EQ(host->pc(), HostCode(bank, kBankEntry));
            host->removeBreakpoint(entry);

            AgBreakpointNode *others =
                host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(other, 0x8003));
            AgBreakpointNode *own = host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, HostCode(bank, 0x8004));
            if (stepping) host->addBreakpoint(AG_BP_COND | AG_BP_ENABLED, HostCode(bank, 0x0100));
            EXPECT_EQ(host->GoStep(4, 0, nullptr), 0u);
            EXPECT_EQ(host->pc(), HostCode(bank, 0x8004)) << "stopped at this bank's breakpoint";
            if (stepping) {
                EXPECT_EQ(uint32_t(host->HistFunc(1, 1, 0)), HostCode(bank, 0x8003))
                    << "the last step's start";
            } else {
                // On into the other bank, where its breakpoint halts the program.
                host->removeBreakpoint(own);
                EXPECT_EQ(host->GoStep(4, 0, nullptr), 0u);
                EXPECT_EQ(host->pc(), HostCode(other, 0x8003)) << "stopped in the other bank";
                host->removeBreakpoint(others);
            }
            EXPECT_TRUE(host->boxes().empty());
            host->end();
        }
    }
}

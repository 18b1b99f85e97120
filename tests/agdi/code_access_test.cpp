// What a step, a go and the code reads around them send, in order, as the board's log shows it: the wait
// states saved and restored around every code access (the exclude window's re-read, the byte an opcode
// breakpoint lifts), the bank read only with the PC for the host, and a board lost or a stop at every
// moment of them.

#include <algorithm>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/agdi/banked_board.h"
#include "tests/agdi/board_server.h"
#include "tests/platform/file_limits.h"
#include "tests/support/wait_for.h"

using agditest::BoardServer;
using agditest::Firmware;
using agditest::LoadedHost;

// Named, not anonymous: the suite is one unity build with other files' helpers of the same names.
namespace code_access {

const char *const kFirmwares[] = {"3.05", "3.04"};

bool Current(const char *firmware) {
    return std::string(firmware) == "3.05";
}

// A one-byte-or-more code read as the firmware sends it: the stream and its end, or one request.
std::vector<std::string> CodeRead(const char *firmware, const std::string &a3, unsigned count) {
    char n[3];
    std::snprintf(n, sizeof n, "%02X", count);
    if (Current(firmware)) return {"22" + a3, "23"};
    return {"0B" + a3 + n};
}

std::vector<std::string> Guarded(const std::vector<std::string> &inside, const std::string &saved) {
    std::vector<std::string> out{"0D9201", "0A920107"};
    out.insert(out.end(), inside.begin(), inside.end());
    out.push_back("0A9201" + saved);
    return out;
}

std::vector<std::string> Head(const std::vector<std::string> &all, size_t n) {
    return {all.begin(), all.begin() + std::min(n, all.size())};
}

const std::vector<std::string> kRegisterReads{"0C0040", "0C4040", "0C8040", "0CC040", "0D8040", "0DC040"};

// The exclude window is read again after a step, inside the saved wait states.
TEST(DriverCodeAccess, TheExcludeWindowsReadIsInsideTheWaitStates) {
    for (const char *firmware : kFirmwares) {
        SCOPED_TRACE(firmware);
        BoardServer server(Firmware(firmware));
        auto host = LoadedHost("8051", "-U1 -C1 -EE1 -ES16 -ED32");
        ASSERT_EQ(host->connect(), 0u);
        std::vector<uint8_t> program(64, 0);
        ASSERT_EQ(host->write(0xFF000000, program.data(), 64, 3), 0u);
        uint8_t bytes[16];
        ASSERT_EQ(host->read(0xFF000000, bytes, 16), 0u);
        host->GoStep(2, 1, nullptr);
        server.target().writeSfr(0x92, 0x03);
        const size_t from = server.requests().size();
        ASSERT_EQ(host->read(0xFF000010, bytes, 16), 0u);
        EXPECT_EQ(server.requestsWithoutPolls(from), Guarded(CodeRead(firmware, "000010", 16), "03"));
        host->end();
    }
}

// An opcode breakpoint outside the loaded program: the byte it will lift is read first, inside the
// wait states, then 0xA5 is written and read back inside them again.
TEST(DriverCodeAccess, TheLiftedBytesReadIsInsideTheWaitStates) {
    for (const char *firmware : kFirmwares) {
        SCOPED_TRACE(firmware);
        BoardServer server(Firmware(firmware));
        auto host = LoadedHost("8051", "-U1");
        ASSERT_EQ(host->connect(), 0u);
        std::vector<uint8_t> program(16, 0);
        ASSERT_EQ(host->write(0xFF000000, program.data(), 16, 3), 0u);
        uint8_t byte = 0;
        ASSERT_EQ(host->read(0xFF000000, &byte, 1), 0u); // the image goes to the target
        server.target().writeCode(0x2000, 0x77);
        server.target().writeSfr(0x92, 0x03);
        uint32_t pc = 0xFF001FF0;
        ASSERT_EQ(host->RegAcc(2, 0x500, &pc), 0u);
        host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF002000);
        const size_t from = server.requests().size();
        ASSERT_EQ(host->GoStep(4, 0, nullptr), 0u);
        EXPECT_EQ(host->pc(), 0xFF002000u);
        std::vector<std::string> expected = Guarded(CodeRead(firmware, "002000", 1), "03");
        // Older firmware's block data go on PIPE01 behind the header.
        std::vector<std::string> write = Current(firmware) ? std::vector<std::string>{"20002000"}
                                                           : std::vector<std::string>{"20002000000001", "A5"};
        const std::vector<std::string> back = CodeRead(firmware, "002000", 1);
        write.insert(write.end(), back.begin(), back.end());
        const std::vector<std::string> plant = Guarded(write, "03");
        expected.insert(expected.end(), plant.begin(), plant.end());
        const std::vector<std::string> sent = server.requestsWithoutPolls(from);
        EXPECT_EQ(Head(sent, expected.size()), expected);
        EXPECT_EQ(server.target().readCode(0x2000), 0x77) << "the target's byte is back";
        host->end();
    }
}

// With banking on every PC carries its bank: the bank-select port is read after each step (the step's
// reply has no bank, and the step may have switched banks) and with the PC for the host (after a go, and
// in the closing register read).
TEST(DriverCodeAccess, WithBankingOnEachStepAndThePcForTheHostReadTheBank) {
    BoardServer server;
    auto host = LoadedHost("8051", "-U1 -BE1 -BX2 -BS32768 -BK65536 -BR144 -B1 -B2");
    ASSERT_EQ(host->connect(), 0u);
    server.target().writeSfr(0x90, 0x01); // the port selects bank 0
    const std::vector<std::string> closing = [] {
        std::vector<std::string> c{"10", "0D9001"};
        c.insert(c.end(), kRegisterReads.begin(), kRegisterReads.end());
        return c;
    }();
    size_t from = server.requests().size();
    ASSERT_EQ(host->GoStep(2, 1, nullptr), 0u);
    std::vector<std::string> expected{"04", "0D9001"};
    expected.insert(expected.end(), closing.begin(), closing.end());
    EXPECT_EQ(server.requestsWithoutPolls(from), expected);
    EXPECT_EQ(host->pc(), 0xFF800001u);

    from = server.requests().size();
    ASSERT_EQ(host->GoStep(2, 3, nullptr), 0u);
    expected = {"04", "0D9001", "04", "0D9001", "04", "0D9001"};
    expected.insert(expected.end(), closing.begin(), closing.end());
    EXPECT_EQ(server.requestsWithoutPolls(from), expected);
    EXPECT_EQ(uint32_t(host->HistFunc(1, 1, 0)), 0xFF800003u) << "the last step's start, with its bank";

    server.target().writeCode(0x0010, 0xA5);
    from = server.requests().size();
    ASSERT_EQ(host->GoStep(4, 0, nullptr), 0u);
    expected = {"04", "0D9001", "02", "10", "0D9001"};
    expected.insert(expected.end(), closing.begin(), closing.end());
    EXPECT_EQ(server.requestsWithoutPolls(from), expected);
    EXPECT_EQ(host->pc(), 0xFF800010u);
    host->end();
}

// A board lost at each request of the exclude window's read and of the lifted byte's read: one message,
// one post, the request failed, nothing sent after the loss.
TEST(DriverCodeAccess, ABoardLostDuringTheseReads) {
    const testing_support::HangGuard guard(600);
    for (const char *firmware : kFirmwares)
        for (const bool window : {true, false})
            for (unsigned k = 1; k <= (window && !Current(firmware) ? 4u : 5u); ++k) {
                SCOPED_TRACE(std::string(firmware) + (window ? " window " : " lifted byte ") +
                             std::to_string(k));
                BoardServer server(Firmware(firmware));
                auto host = LoadedHost("8051", window ? "-U1 -C1 -EE1 -ES16 -ED32" : "-U1");
                ASSERT_EQ(host->connect(), 0u);
                std::vector<uint8_t> program(64, 0);
                ASSERT_EQ(host->write(0xFF000000, program.data(), 64, 3), 0u);
                uint8_t bytes[16];
                ASSERT_EQ(host->read(0xFF000000, bytes, 16), 0u);
                if (window) {
                    host->GoStep(2, 1, nullptr);
                } else {
                    uint32_t pc = 0xFF001FF0;
                    ASSERT_EQ(host->RegAcc(2, 0x500, &pc), 0u);
                    host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF002000);
                }
                qlbsim::Faults faults;
                faults.disconnectAfter = server.board().requestCount() + k - 1;
                server.board().setFaults(faults);
                // Lost before the window's bytes came in, the read fails; lost at the restore of the wait
                // states (or at the stream's end before it), it has its bytes.
                if (window)
                    EXPECT_EQ(host->read(0xFF000010, bytes, 16), k <= 3 ? 2u : 0u);
                else
                    EXPECT_EQ(host->GoStep(4, 0, nullptr), 0u);
                EXPECT_TRUE(host->waitForPost(AG_MSG_ENDED));
                EXPECT_EQ(host->boxes().size(), 1u);
                EXPECT_EQ(host->posts(), (std::vector<uintptr_t>{AG_MSG_ENDED}));
                host->end();
            }
}

// A stop at every moment of a go and of a step of many instructions, banking on, on a board wired for
// banking that runs the banked program (it selects banks itself): the command ends, the stop reports the
// target stopped, and the PC the host holds is the board's, with the bank the board has selected.
TEST(DriverCodeAccess, StopsAtEveryMomentOfAGoAndAStepWithBankingOn) {
    const testing_support::HangGuard guard(600);
    for (const bool go : {true, false})
        for (unsigned k = 1; k <= 12; ++k) {
            SCOPED_TRACE(std::string(go ? "go" : "step") + " stopped after request " + std::to_string(k));
            BoardServer server({}, agditest::BankedTarget());
            auto host = LoadedHost("8051", std::string("-U1") + agditest::kFourBanks);
            ASSERT_EQ(host->connect(), 0u);
            ASSERT_TRUE(agditest::LoadBanks(*host));
            uint8_t first = 0;
            ASSERT_EQ(host->read(agditest::HostCode(0, 0), &first, 1), 0u) << "the transfer";
            const size_t from = server.requests().size();
            const unsigned before = server.board().requestCount();
            auto command = std::async(std::launch::async,
                                      [&] { return host->GoStep(go ? 4 : 2, go ? 0 : 100000, nullptr); });
            // The command has sent a request of its own (so it runs and can be stopped), and the board has
            // taken k requests since it began (its polls during a go count).
            ASSERT_TRUE(testing_support::WaitFor([&] { return !server.requestsWithoutPolls(from).empty(); },
                                                 testing_support::Nap));
            ASSERT_TRUE(testing_support::WaitFor([&] { return server.board().requestCount() >= before + k; },
                                                 testing_support::Nap));
            EXPECT_EQ(host->GoStep(1, 0, nullptr), 1u);
            ASSERT_EQ(command.wait_for(testing_support::kWaitHangsAfter), std::future_status::ready)
                << "HUNG: the stopped command";
            EXPECT_EQ(command.get(), 0u);
            EXPECT_EQ(host->pc(), agditest::HostCode(server.target().readSfr(agditest::kBankSelectSfr),
                                                     server.target().pc()));
            EXPECT_TRUE(host->boxes().empty());
            host->end();
        }
}

} // namespace code_access

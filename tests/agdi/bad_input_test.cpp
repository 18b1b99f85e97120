// Whatever the host passes, the driver answers and goes on: null pointers, odd lengths and codes, and a
// stop without a go.

#include <gtest/gtest.h>

#include "tests/agdi/board_server.h"

using agditest::BoardServer;
using agditest::LoadedHost;

TEST(DriverBadInput, NullsOddLengthsAndUnknownCodesAreAnsweredAndTheSessionGoesOn) {
    BoardServer server;
    auto host = LoadedHost();
    ASSERT_EQ(host->connect(), 0u);
    uint8_t bytes[8] = {};
    AgAddressRecord record{0x01000000, 0, 0, nullptr};
    EXPECT_EQ(host->MemAcc(1, bytes, nullptr, 8), 2u);
    EXPECT_EQ(host->MemAcc(2, bytes, nullptr, 8), 5u);
    EXPECT_EQ(host->MemAcc(1, nullptr, &record, 8), 2u);
    EXPECT_EQ(record.errorAddress, 0x01000000u);
    EXPECT_EQ(host->MemAcc(1, bytes, &record, 0), 0u);
    EXPECT_EQ(host->MemAcc(1, bytes, &record, 0x1000000), 2u);
    EXPECT_EQ(host->MemAcc(9, bytes, &record, 8), 3u);
    record.address = 0x42000000; // an unknown space is code
    EXPECT_EQ(host->MemAcc(1, bytes, &record, 8), 0u);
    record.address = 0xF00000FC; // a byte space ends at 0xFF
    EXPECT_EQ(host->MemAcc(1, bytes, &record, 8), 2u);
    EXPECT_EQ(host->MemAtt(1, 0, nullptr), 0u);
    EXPECT_EQ(host->MemAtt(9, 0, &record), 0u);
    record.address = 0x77000000;
    EXPECT_EQ(host->MemAtt(2, 0, &record), 0u);
    EXPECT_EQ(host->AllReg(9, nullptr), 3u);
    EXPECT_EQ(host->RegAcc(1, 0x500, nullptr), 0u);
    EXPECT_EQ(host->RegAcc(1, 999, bytes), 0u);
    EXPECT_EQ(host->BpInfo(1, nullptr), 0x80000000u);
    EXPECT_EQ(host->BreakFunc(1, 0, nullptr, nullptr), nullptr);
    uint32_t address = 0xFF000010;
    EXPECT_EQ(host->BreakFunc(1, 0, &address, nullptr), nullptr);
    EXPECT_EQ(host->BreakFunc(7, 0, &address, nullptr), nullptr);
    EXPECT_EQ(host->Serial(1, 0, 0, nullptr), 0u);
    EXPECT_EQ(host->HistFunc(7, 0, 0), 0);
    EXPECT_EQ(host->Init(0x0777, nullptr), 0u);
    EXPECT_EQ(host->Init(AG_INIT_MENU, nullptr), 0u);
    EXPECT_EQ(host->Init(AG_INIT_ACON_QUERY, nullptr), 0u);
    // A stop without a go does not cancel the next go; a go-until without an address is a go.
    EXPECT_EQ(host->GoStep(1, 0, nullptr), 1u);
    host->addBreakpoint(AG_BP_EXEC | AG_BP_ENABLED, 0xFF000004);
    EXPECT_EQ(host->GoStep(3, 0, nullptr), 0u);
    EXPECT_EQ(host->pc() & 0xFFFF, 4u);
    EXPECT_EQ(host->GoStep(2, 0, nullptr), 0u);
    EXPECT_EQ(host->GoStep(99, 0, nullptr), 0u);
    // The session still works.
    record.address = 0xF0000000;
    EXPECT_EQ(host->MemAcc(1, bytes, &record, 8), 0u);
    EXPECT_TRUE(host->posts().empty());
    EXPECT_TRUE(host->boxes().empty());
    host->end();
}

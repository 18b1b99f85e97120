// The trace listing: which entries of the ring are listed, in which order and with which texts.

#include <gtest/gtest.h>

#include "app/disasm/TraceListing.h"
#include "app/model/GlobalReset.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "tests/disasm/DasmTestSupport.h"

namespace {

// Each test begins and ends with a reset global state, and the software trace is switched on
// before each test.
class TraceListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        SetSoftwareTrace(true);
    }
    void TearDown() override { ResetGlobalState(); }
};

// Collects one string field of every row, chosen by a pointer to member such as
// &TraceRow::Position.
std::vector<std::string> Column(const std::vector<TraceRow> &rows, std::string TraceRow::*field) {
    std::vector<std::string> out;
    for (const TraceRow &r : rows)
        out.push_back(r.*field);
    return out;
}

TEST_F(TraceListingTest, EmptyRingListsNothing) {
    EXPECT_TRUE(ListTrace().empty());
}

// Positions count back from the newest entry at -1, so three entries are -3, -2 and -1, oldest
// first. The entries at 0, 3 and 4 are an LJMP of 3 bytes, a NOP and MOV A, #imm, each decoded
// from the bytes at its address.
TEST_F(TraceListingTest, OldestFirstNumberedUpToMinusOne) {
    LoadCode({0x02, 0x12, 0x34, 0x00, 0x74, 0x05});
    AddTraceEntry(0);
    AddTraceEntry(3);
    AddTraceEntry(4);
    std::vector<TraceRow> rows = ListTrace();
    EXPECT_EQ(Column(rows, &TraceRow::Position), (std::vector<std::string>{"-3", "-2", "-1"}));
    EXPECT_EQ(Column(rows, &TraceRow::Address), (std::vector<std::string>{"0x0000", "0x0003", "0x0004"}));
    // Bytes from column 1, mnemonic from column 9, operands from column 15, in 40 blanks.
    EXPECT_EQ(rows[0].Instruction, "021234  LJMP  0x1234" + std::string(36, ' '));
    EXPECT_EQ(rows[1].Instruction, "00      NOP   " + std::string(31, ' '));
    EXPECT_EQ(rows[2].Instruction, "7405    MOV   A, #0x05" + std::string(33, ' '));
}

TEST_F(TraceListingTest, TwentyFourBitCoreUsesWiderColumns) {
    // The wider core writes addresses with six digits and here bytes with eight, which moves the
    // mnemonic and operand columns two places to the right.
    UseArchitecture(ARCH_HOLLIN);
    LoadCode({0x02, 0x01, 0x23, 0x45});
    AddTraceEntry(0);
    std::vector<TraceRow> rows = ListTrace();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Address, "0x000000");
    // Mnemonic from column 11, operands from column 17.
    EXPECT_EQ(rows[0].Instruction, "02012345  LJMP  0x012345" + std::string(36, ' '));
}

// The ring has 1024 slots, so the 1025th entry, address 0x400, overwrites slot 0. The oldest entry
// left is then slot 1 with address 1, and the newest is slot 0.
TEST_F(TraceListingTest, FullRingListsTheLast1024OldestFirst) {
    LoadCode(std::vector<uint8_t>(0x1000, 0x00));
    for (uint32_t k = 0; k < 1025; ++k)
        AddTraceEntry(k); // slot 0 now holds the 1025th address
    std::vector<TraceRow> rows = ListTrace();
    ASSERT_EQ(rows.size(), 1024u);
    EXPECT_EQ(rows.front().Position, "-1024");
    EXPECT_EQ(rows.front().Address, "0x0001"); // the entry of slot 1
    EXPECT_EQ(rows.back().Position, "-1");
    EXPECT_EQ(rows.back().Address, "0x0400");
}

TEST_F(TraceListingTest, NewestInTheLastSlotStartsTheListingAtSlotZero) {
    LoadCode(std::vector<uint8_t>(0x1000, 0x00));
    // Exactly 1024 entries fill slots 0 to 1023 without wrapping; with the newest in the last
    // slot, the oldest is slot 0.
    for (uint32_t k = 0; k < 1024; ++k)
        AddTraceEntry(k);
    std::vector<TraceRow> rows = ListTrace();
    ASSERT_EQ(rows.size(), 1024u);
    EXPECT_EQ(rows.front().Address, "0x0000");
    EXPECT_EQ(rows.back().Address, "0x03FF");
}

TEST_F(TraceListingTest, AfterSimulatorResetOnlyNewEntriesAreListed) {
    LoadCode(std::vector<uint8_t>(16, 0x00));
    for (uint32_t k = 0; k < 5; ++k)
        AddTraceEntry(k);
    // Entries recorded before the invalidation are not listed, and positions count only the two
    // that follow it.
    InvalidateTraceEntries();
    AddTraceEntry(9);
    AddTraceEntry(10);
    std::vector<TraceRow> rows = ListTrace();
    EXPECT_EQ(Column(rows, &TraceRow::Position), (std::vector<std::string>{"-2", "-1"}));
    EXPECT_EQ(Column(rows, &TraceRow::Address), (std::vector<std::string>{"0x0009", "0x000A"}));
}

TEST_F(TraceListingTest, ShowsTheWholeOperandText) {
    // The long SFR name checks that the operand text is not cut to a column width.
    NameSfr(0xE0, "A_VERY_LONG_SFR_NAME");
    LoadCode({0xB6, 0x12, 0xFE, 0xE5, 0xE0});
    AddTraceEntry(0);
    AddTraceEntry(3);
    std::vector<TraceRow> rows = ListTrace();
    EXPECT_EQ(rows[0].Instruction.substr(0, 30), "B612FE  CJNE  @R0, #0x12, 0xFE");
    EXPECT_EQ(rows[1].Instruction.substr(0, 37), "E5E0    MOV   A, A_VERY_LONG_SFR_NAME");
}

TEST_F(TraceListingTest, AddressOutsideCodeMemoryIsShownNotRead) {
    LoadCode({0x00});
    // Leaves code memory one byte long with no spare capacity, so address 0x1234 lies well outside
    // it.
    CodeMemory.vec().shrink_to_fit();
    AddTraceEntry(0x1234);
    std::vector<TraceRow> rows = ListTrace();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Address, "0x1234");
    EXPECT_EQ(rows[0].Instruction.substr(0, 14), "??      UNKN. ");
}

} // namespace

// The program window's PC line, highlight and scrolling rules over real listings: re-synchronising
// once on a PC inside an instruction, addresses past the listing, and banked rebuilds.

#include <gtest/gtest.h>

#include "app/disasm/ProgramView.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "tests/disasm/DasmTestSupport.h"

namespace program_view_test {

namespace {

std::string AsWritten(const std::string &name) {
    return name;
}

class ProgramViewTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
    ProgramListing listing_{AsWritten};
};

TEST_F(ProgramViewTest, PcInsideAnInstructionRestartsTheListingThereOnce) {
    // LJMP 0x0005; NOP; NOP; NOP
    LoadCode({0x02, 0x00, 0x05, 0x00, 0x00, 0x00});
    ViewCodeListing(listing_);
    ASSERT_EQ(listing_.LineCount(), 4);
    CpuState.Pc = 1;
    const PcLineMark mark = RunUpdateListing(listing_);
    EXPECT_TRUE(mark.Rebuilt);
    EXPECT_TRUE(DasmStartPoints.empty()); // used up by the rebuild
    EXPECT_EQ(mark.Line, 1);
    EXPECT_EQ(PrgPcLine, 1);
    EXPECT_EQ(listing_.LineText(0).substr(0, 6), "0x0000"); // the instruction before stays whole
    EXPECT_EQ(listing_.LineText(1).substr(0, 6), "0x0001");
    // Listed now: marking again changes nothing.
    const PcLineMark again = MarkPcLine(listing_);
    EXPECT_FALSE(again.Rebuilt);
    EXPECT_EQ(again.Line, 1);
}

TEST_F(ProgramViewTest, PcAfterTheListingMarksTheLastLineAndAddsNothing) {
    struct Case {
        const char *Name;
        uint8_t Architecture;
        std::vector<uint8_t> Code;
        uint32_t Pc;
        int LastLine;
    };
    const Case cases[] = {
        {"outside code memory", ARCH_ARVEL, {0x00, 0x00, 0x00, 0x00}, 0x2000, 3},
        {"last byte of an 80390 image", ARCH_FENWICK, {0x00, 0x00, 0x00, 0x00}, 3, 2},
        {"inside the last instruction", ARCH_ARVEL, {0x00, 0x02, 0x00, 0x00}, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ResetGlobalState();
        UseArchitecture(c.Architecture);
        LoadCode(c.Code);
        ViewCodeListing(listing_);
        CpuState.Pc = c.Pc;
        const PcLineMark mark = RunUpdateListing(listing_);
        EXPECT_FALSE(mark.Rebuilt);
        EXPECT_EQ(mark.Line, c.LastLine);
        EXPECT_EQ(listing_.LineCount() - 1, c.LastLine);
        EXPECT_TRUE(DasmStartPoints.empty());
    }
}

TEST_F(ProgramViewTest, CommentLinesAtThePcNeverMakeItRebuild) {
    // Three-byte instruction, five line records at 0, PC 0: the old search rebuilt without end.
    ModuleTable.resize(1);
    ModuleTable[0].SourceFile = "none.c";
    LoadCode({0x02, 0x00, 0x00, 0x00});
    LineRecords.vec() = {{0, 0, 5}, {0, 0, 4}, {0, 0, 3}, {0, 0, 2}, {0, 0, 1}};
    ViewCodeListing(listing_);
    CpuState.Pc = 0;
    const PcLineMark mark = MarkPcLine(listing_);
    EXPECT_FALSE(mark.Rebuilt);
    EXPECT_EQ(mark.Line, 0);
    EXPECT_TRUE(DasmStartPoints.empty());
}

TEST_F(ProgramViewTest, HighlightLandsOnTheNearestLowerInstruction) {
    // NOP; LJMP; NOP; NOP
    LoadCode({0x00, 0x02, 0x00, 0x05, 0x00, 0x00});
    ViewCodeListing(listing_);
    const std::pair<uint32_t, int> cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 3}, {0x9999, 3}};
    for (const auto &[address, line] : cases) {
        EXPECT_EQ(HighlightLineFor(listing_, address), line) << address;
        EXPECT_EQ(PrgHighlightLine, line);
    }
    EXPECT_TRUE(DasmStartPoints.empty());
    LoadCode({});
    ViewCodeListing(listing_);
    EXPECT_EQ(HighlightLineFor(listing_, 0), -1);
    EXPECT_FALSE(MarkPcLine(listing_).Marked);
}

TEST_F(ProgramViewTest, BankedProjectRebuildsOnlyAfterABankSwitch) {
    LoadCode({0x00, 0x00});
    ProjectSettings.Banking = 1;
    CpuState.CurrentBank = 3;
    PrgListedBank = 9; // left from a window closed in another bank
    ViewCodeListing(listing_);
    EXPECT_EQ(PrgListedBank, 3);
    EXPECT_FALSE(RunUpdateListing(listing_).Rebuilt);
    CpuState.CurrentBank = 12;
    EXPECT_TRUE(RunUpdateListing(listing_).Rebuilt);
    EXPECT_EQ(listing_.LineText(0).substr(0, 4), "B12:");
    EXPECT_EQ(PrgListedBank, 12);
    EXPECT_FALSE(RunUpdateListing(listing_).Rebuilt);
}

TEST_F(ProgramViewTest, LineIndexesStayInsideASmallerListing) {
    LoadCode(std::vector<uint8_t>(50, 0x00));
    ViewCodeListing(listing_);
    HighlightLineFor(listing_, 40);
    LoadCode({0x00, 0x00});
    ViewCodeListing(listing_);
    EXPECT_EQ(PrgHighlightLine, 1);
}

TEST_F(ProgramViewTest, ScrollRule) {
    struct Case {
        int Line, Top, Visible, Count, First;
    };
    // p = visible - 1 = 10, p div 2 = 5.
    const Case cases[] = {
        {20, 15, 11, 100, 15}, // visible: stays
        {25, 15, 11, 100, 15}, // last visible line
        {26, 15, 11, 100, 21}, // just below: to the middle
        {3, 50, 11, 100, 0},   // near the top
        {97, 0, 11, 100, 90},  // near the end: N - p
        {2, 0, 11, 4, 0},      // visible in a short listing
        {3, 5, 6, 4, 0},       // N - p below 0 in a short listing: line 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(FirstVisibleLineFor(c.Line, c.Top, c.Visible, c.Count), c.First)
            << c.Line << " " << c.Top << " " << c.Visible << " " << c.Count;
}

} // namespace

} // namespace program_view_test

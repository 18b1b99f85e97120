// The registers panel's entries: what a commit stores, where Enter goes, which fields are marked.
#include <gtest/gtest.h>

#include "app/main/RegsPanel.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"

namespace {

class RegsPanelTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
    static uint8_t Sfr(uint8_t address) { return SfrAt(address).Value; }
};

TEST_F(RegsPanelTest, ByteFieldCommitsOrRestoresTheSavedValue) {
    struct Case {
        const char *text;
        const char *shown;
        uint8_t stored;
    };
    // The edit began while the field showed 0x42.
    const Case cases[] = {
        {"255", "0xFF", 0xFF},   {"0xff", "0xFF", 0xFF}, {"$FF", "0xFF", 0xFF},
        {" +255", "0xFF", 0xFF}, {"256", "0x42", 0x42},  {"-1", "0x42", 0x42},
        {"0x100", "0x42", 0x42}, {"word", "0x42", 0x42}, {"7", "0x07", 0x07},
    };
    for (const Case &c : cases) {
        SfrAt(SfrAddrB).Value = 0x42;
        const RegCommit commit = CommitField(RF_B, c.text, 0x42);
        EXPECT_EQ(commit.Text, c.shown) << c.text;
        EXPECT_EQ(Sfr(SfrAddrB), c.stored) << c.text;
        EXPECT_EQ(commit.Refresh, RR_REGISTER_VIEWS);
    }
}

TEST_F(RegsPanelTest, BankFieldWritesItsOwnBankWhicheverIsSelected) {
    const RegField r3b2 = RegField(8 * 2 + 3);
    EXPECT_EQ(FieldName(r3b2), "R3_B2_Edit");
    EXPECT_EQ(SelectedBank(), 0);
    const RegCommit commit = CommitField(r3b2, "0x5A", 0);
    EXPECT_EQ(CpuState.Iram[0x13].Value, 0x5A);
    EXPECT_EQ(CpuState.Iram[0x03].Value, 0);
    EXPECT_EQ(commit.Refresh, RR_RAM_AND_WATCH);
}

TEST_F(RegsPanelTest, DataPointerTakesSixteenBits) {
    CommitField(RF_DPTR0, "65535", 0x1234);
    EXPECT_EQ(Sfr(SfrAddrDPH), 0xFF);
    EXPECT_EQ(Sfr(SfrAddrDPL), 0xFF);
    const RegCommit refused = CommitField(RF_DPTR0, "65536", 0x1234);
    EXPECT_EQ(refused.Text, "0x1234");
    EXPECT_EQ(Sfr(SfrAddrDPH), 0x12);
    EXPECT_EQ(Sfr(SfrAddrDPL), 0x34);
}

TEST_F(RegsPanelTest, ProgramCounterUpToTheCodeLength) {
    struct Case {
        std::size_t codeSize;
        const char *text;
        uint32_t pc;
    };
    const Case cases[] = {
        {0x100, "0x100", 0x100}, // the length itself is accepted
        {0x100, "0x101", 0x10},  // one more is refused
        {0x100, "-1", 0x10},     {0x100, "main", 0x10}, {0, "0", 0}, {0, "1", 0x10},
    };
    for (const Case &c : cases) {
        CodeMemory = PrgMemType();
        CodeMemory.resize(c.codeSize);
        CpuState.Pc = c.codeSize == 0 && std::string(c.text) == "0" ? 7 : 0x10;
        const RegCommit commit = CommitField(RF_PC, c.text, CpuState.Pc);
        EXPECT_EQ(CpuState.Pc, c.pc) << c.text << " in " << c.codeSize;
        EXPECT_EQ(commit.Text, FormatField(RF_PC, c.pc));
        EXPECT_EQ(commit.Refresh, RR_PC);
    }
}

TEST_F(RegsPanelTest, ProgramCounterDigitsFollowTheArchitecture) {
    ProjectSettings.Architecture = ARCH_ARVEL;
    EXPECT_EQ(FormatField(RF_PC, 0x1A), "0x001A");
    ProjectSettings.Architecture = ARCH_FENWICK;
    EXPECT_EQ(FormatField(RF_PC, 0x1A), "0x00001A");
    EXPECT_EQ(FormatField(RF_B, 0x1FF), "0x1FF"); // a wider value shows all its digits
}

TEST_F(RegsPanelTest, PswBitsMoveTheSelectedBank) {
    CommitPswBit(3, true); // RS0
    EXPECT_EQ(SelectedBank(), 1);
    CommitPswBit(4, true); // RS1
    EXPECT_EQ(SelectedBank(), 3);
    CommitPswBit(3, false);
    EXPECT_EQ(SelectedBank(), 2);
    EXPECT_EQ(Sfr(SfrAddrPSW), 0x10);
}

TEST_F(RegsPanelTest, EnterChain) {
    struct Case {
        RegField from;
        bool dpx1;
        RegField to;
    };
    const Case cases[] = {
        {RegField(0), true, RegField(1)},
        {RegField(7), true, RegField(8)},
        {RegField(31), true, RegField(0)},
        {RF_PC, true, RF_SP},
        {RF_SP, true, RF_DPX0},
        {RF_DPX0, true, RF_DPTR0},
        {RF_DPTR0, true, RF_DPX1},
        {RF_DPTR0, false, RF_MXAX},
        {RF_DPX1, true, RF_DPTR1},
        {RF_DPTR1, true, RF_ACC},
        {RF_MXAX, true, RF_PSW},
        {RF_PSW, true, RF_ACC},
        {RF_ACC, true, RF_B},
        {RF_B, true, RF_ACC},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NextField(c.from, c.dpx1), c.to) << FieldName(c.from);
}

TEST_F(RegsPanelTest, MarksShowWhatChangedSinceTheLastUpdate) {
    RegChangeMarks marks;
    marks.Clear();
    SfrAt(SfrAddrACC).Value = 0x11; // a step changes ACC and the PC
    CpuState.Pc = 0x20;
    EXPECT_TRUE(marks.Update(RF_ACC, false));
    EXPECT_TRUE(marks.Update(RF_PC, false));
    EXPECT_FALSE(marks.Update(RF_B, false));
    // The Stop's refresh after the stopped run's own keeps the marks.
    EXPECT_TRUE(marks.Update(RF_ACC, true));
    EXPECT_TRUE(marks.Update(RF_PC, true));
    // A step that changes only B: B red, every other field black.
    SfrAt(SfrAddrB).Value = 0x22;
    EXPECT_FALSE(marks.Update(RF_ACC, false));
    EXPECT_FALSE(marks.Update(RF_PC, false));
    EXPECT_TRUE(marks.Update(RF_B, false));
    // A second update with no change paints B black.
    EXPECT_FALSE(marks.Update(RF_B, false));
    // What the user writes is no change of the program's.
    SfrAt(SfrAddrB).Value = 0x23;
    marks.Committed(RF_B);
    EXPECT_FALSE(marks.Marked(RF_B));
    EXPECT_FALSE(marks.Update(RF_B, false));
    // A reset clears every mark.
    SfrAt(SfrAddrACC).Value = 0x33;
    EXPECT_TRUE(marks.Update(RF_ACC, false));
    marks.Clear();
    EXPECT_FALSE(marks.Marked(RF_ACC));
    EXPECT_FALSE(marks.Update(RF_ACC, false));
}

} // namespace

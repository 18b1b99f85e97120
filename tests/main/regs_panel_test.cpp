// The registers panel's entries: what a commit stores, where Enter goes, which fields are marked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main/RegsPanel.h"
#include "app/main/TargetOps.h"
#include "app/model/GlobalReset.h"
#include "app/model/ModelAccess.h"
#include "app/model/ModelEdits.h"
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

// While a command runs, the entries and flag clicks wait for it: nothing is in the model until the
// command writes them, each is there after, and none is written again.
TEST_F(RegsPanelTest, EntriesDuringACommandWaitForItAndAreWrittenOnce) {
    const RegField r3b1 = RegField(8 * 1 + 3);
    BeginCommandEdits(); // a command holds the model
    const RegCommit b = CommitField(RF_B, "0x5A", 0);
    EXPECT_FALSE(b.Written);
    EXPECT_EQ(b.Text, "0x5A");
    EXPECT_EQ(b.Value, 0x5Au);
    // The value shown when the edit began, left or brought back by a refusal, is not written: the
    // program has moved on from it.
    SfrAt(SfrAddrSP).Value = 0x09;
    for (const char *text : {"0x07", "0x100", "word"}) {
        const RegCommit kept = CommitField(RF_SP, text, 0x07);
        EXPECT_EQ(kept.Text, "0x07") << text;
        EXPECT_FALSE(kept.Written) << text;
    }
    EXPECT_FALSE(CommitField(r3b1, "0x33", 0).Written);
    EXPECT_FALSE(CommitField(RF_DPTR0, "0x1234", 0).Written);
    EXPECT_FALSE(CommitPswBit(5, true));
    {
        const ModelHandOver look; // the test looks as the command's hand-over would
        const std::vector<int> unedited = {Sfr(SfrAddrB),   Sfr(SfrAddrSP),  CpuState.Iram[0x0B].Value,
                                           Sfr(SfrAddrDPH), Sfr(SfrAddrDPL), Sfr(SfrAddrPSW)};
        EXPECT_EQ(unedited, (std::vector<int>{0, 0x09, 0, 0, 0, 0})) << "written beside the command";
    }
    {
        const ModelHandOver asTheCommand;
        ApplyPendingEdits(); // the command's boundary
    }
    EXPECT_EQ(Sfr(SfrAddrB), 0x5A);
    EXPECT_EQ(Sfr(SfrAddrSP), 0x09);
    EXPECT_EQ(CpuState.Iram.CommandSide()[0x0B].Value, 0x33); // as the command sees it
    EXPECT_EQ(Sfr(SfrAddrDPH), 0x12);
    EXPECT_EQ(Sfr(SfrAddrDPL), 0x34);
    EXPECT_EQ(Sfr(SfrAddrPSW), 0x20);
    // The program changes them; the command's end writes nothing again.
    SfrAt(SfrAddrB).Value = 0x11;
    SfrAt(SfrAddrPSW).Value = 0;
    EndCommandEdits(false);
    EXPECT_EQ(Sfr(SfrAddrB), 0x11);
    EXPECT_EQ(Sfr(SfrAddrPSW), 0);
    // No command: at once.
    EXPECT_TRUE(CommitField(RF_B, "7", 0).Written);
    EXPECT_EQ(Sfr(SfrAddrB), 7);
}

// The PC is refused while a command runs, and nothing waits to be written.
TEST_F(RegsPanelTest, ThePcWaitsForTheStop) {
    CodeMemory = PrgMemType();
    CodeMemory.resize(0x100);
    CpuState.Pc = 0x20;
    EXPECT_FALSE(FieldWaitsForStop(RF_PC));
    BeginCommandEdits();
    EXPECT_TRUE(FieldWaitsForStop(RF_PC));
    for (int f = 0; f < RF_COUNT; ++f) {
        if (f != RF_PC) {
            EXPECT_FALSE(FieldWaitsForStop(RegField(f))) << FieldName(RegField(f));
        }
    }
    const RegCommit commit = CommitField(RF_PC, "0x10", 0x20);
    EXPECT_FALSE(commit.Written);
    EXPECT_EQ(commit.Text, FormatField(RF_PC, 0x20));
    EndCommandEdits(false);
    EXPECT_EQ(CpuState.Pc, 0x20u);
    EXPECT_FALSE(FieldWaitsForStop(RF_PC));
    EXPECT_TRUE(CommitField(RF_PC, "0x10", 0x20).Written);
    EXPECT_EQ(CpuState.Pc, 0x10u);
}

// On the target, a flag click that a command writes at its boundary starts from the target's PSW, which
// the program may have changed since the copy was read: its other bits stay. With no command the copy
// is the target's, and nothing is read.
TEST_F(RegsPanelTest, AFlagClickOnTheTargetDuringACommandKeepsTheProgramsBits) {
    ProjectSettings.TargetType = 1;
    static uint8_t boardPsw;
    static std::vector<std::string> link;
    boardPsw = 0x82; // CY and F1, set by the program during the command
    link.clear();
    TargetOps.ReadSfrByte = [](uint8_t address) {
        link.push_back("read " + std::to_string(address));
        if (address == SfrAddrPSW) SfrAt(address).Value = boardPsw;
    };
    TargetOps.WriteSfr = [](uint8_t address) {
        link.push_back("write " + std::to_string(address) + " " + std::to_string(SfrAt(address).Value));
        if (address == SfrAddrPSW) boardPsw = SfrAt(address).Value;
    };
    const std::string psw = std::to_string(SfrAddrPSW);
    SfrAt(SfrAddrPSW).Value = 0; // the copy from before the command
    BeginCommandEdits();
    EXPECT_FALSE(CommitPswBit(5, true)); // F0
    EXPECT_TRUE(link.empty());
    ApplyPendingEdits();
    EXPECT_EQ(link, (std::vector<std::string>{"read " + psw, "write " + psw + " " + std::to_string(0xA2)}));
    EndCommandEdits(false);
    link.clear();
    EXPECT_TRUE(CommitPswBit(3, true)); // RS0, stopped
    EXPECT_EQ(link, (std::vector<std::string>{"write " + psw + " " + std::to_string(0xAA)}));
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
    // Nor is a value that waits for the running command, once it is written.
    marks.CommittedLater(RF_ACC, 0x44);
    EXPECT_FALSE(marks.Marked(RF_ACC));
    SfrAt(SfrAddrACC).Value = 0x44;
    EXPECT_FALSE(marks.Update(RF_ACC, false));
    // A reset clears every mark.
    SfrAt(SfrAddrACC).Value = 0x33;
    EXPECT_TRUE(marks.Update(RF_ACC, false));
    marks.Clear();
    EXPECT_FALSE(marks.Marked(RF_ACC));
    EXPECT_FALSE(marks.Update(RF_ACC, false));
}

} // namespace

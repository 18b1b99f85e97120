// The program window while a command runs: the command switches banks and marks instructions on its
// own thread, so the window paints, goes to addresses and sets breakpoints by what the last refresh
// handed over, and its breakpoint edits wait for the command. The test plays the command: it writes
// the model between the window's actions, in the order a run would, and applies the edits where a
// run reaches its next boundary.

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "app/disasm/ProgramView.h"
#include "app/disasm/ui/PrgGotoAddrForm.h"
#include "app/model/GlobalReset.h"
#include "app/model/ModelAccess.h"
#include "app/model/ModelEdits.h"
#include "app/model/banking.h"
#include "app/model/vars.h"
#include "tests/disasm/DasmTestSupport.h"
#include "tests/disasm/ui/PrgWinUiSupport.h"

namespace {

// A command from its start to its end, as the edit queue sees it.
class CommandRuns {
  public:
    CommandRuns() { BeginCommandEdits(); }
    ~CommandRuns() { End(); }
    // The run reaches a stretch boundary: the edits made meanwhile are written (and what they hand
    // over to the main thread runs at once: the test is the main thread, here in the command's place).
    void Boundary() {
        const ModelHandOver asTheCommand;
        ApplyPendingEdits();
    }
    void End() {
        if (running_) EndCommandEdits(false);
        running_ = false;
    }

  private:
    bool running_ = true;
};

class PrgWinDuringACommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        RecordTargetOps();
    }
    void TearDown() override {
        window_.reset();
        ResetGlobalState();
    }
    // A banked project of two banks with these images; bank 0 current.
    static void TwoBanks(const std::vector<uint8_t> &bank0, const std::vector<uint8_t> &bank1) {
        ProjectSettings.Banking = 1;
        BankTable.BankCount = 2;
        BankTable.BankSelectValues = {0, 1};
        BankTable.BankImages.resize(2);
        BankTable.BankExecutedMarks.resize(2);
        BankTable.BankSoftwareBreakpoints.resize(2);
        BankTable.BankLineMaps.resize(2);
        BankTable.BankLineRecords.resize(2);
        BankTable.BankImages[0].vec() = bank0;
        BankTable.BankImages[1].vec() = bank1;
        for (int b = 0; b < 2; ++b) {
            BankTable.BankExecutedMarks[b].resize(BankTable.BankImages[b].size());
            BankTable.BankSoftwareBreakpoints[b].resize(BankTable.BankImages[b].size());
        }
        BankTable.AllBanksFlags.resize(std::max(bank0.size(), bank1.size()));
        OpcodeBreakpoints.resize(BankTable.AllBanksFlags.size());
        SelectBank(0);
    }
    // What a run does at a bank switch.
    static void RunSwitchesTo(uint8_t bank) {
        const ModelHandOver asTheCommand;
        SelectBank(bank);
        CpuState.CurrentBank = bank;
    }
    static uint8_t SoftwareFlag(int bank, uint32_t address) {
        return BankTable.BankSoftwareBreakpoints[size_t(bank)][address];
    }
    void Open() { window_ = OpenPrgWindow(); }
    QImage Listing() const { return window_->Memo()->viewport()->grab().toImage(); }
    void DoubleClick(int line) {
        QTest::mouseDClick(window_->Memo()->viewport(), Qt::LeftButton, {}, LinePoint(*window_, line));
    }
    QColor GutterDisc(int line) const {
        const TPrgMemo *memo = window_->Memo();
        const int y = memo->viewport()->mapTo(window_.get(), QPoint()).y() - window_->Gutter()->y() +
                      (line - memo->TopLine()) * memo->LineHeight();
        return window_->Gutter()->grab().toImage().pixelColor(10, y + 7);
    }
    std::unique_ptr<TPrgWindow> window_;
};

TEST_F(PrgWinDuringACommandTest, ABreakpointSetDuringABankedRunLandsInTheBankShown) {
    TwoBanks(std::vector<uint8_t>(0x40, 0x00), std::vector<uint8_t>(0x40, 0x00)); // line n: address n
    BankTable.AllBanksFlags[6] = 1;                                               // common to both banks
    Open();
    ASSERT_EQ(window_->Listing().LineText(5).substr(0, 10), "B00:0x0005");
    CommandRuns run;
    RunSwitchesTo(1);

    DoubleClick(5);
    EXPECT_EQ(SoftwareFlag(0, 5), 0); // the run tests the tables: it writes the edit itself
    run.Boundary();
    EXPECT_EQ(SoftwareFlag(0, 5), 1);
    EXPECT_EQ(SoftwareFlag(1, 5), 0);
    EXPECT_EQ(GutterDisc(5), QColor(0, 128, 128));
    // An address common to all banks changes in each.
    DoubleClick(6);
    run.Boundary();
    EXPECT_EQ(SoftwareFlag(0, 6), 1);
    EXPECT_EQ(SoftwareFlag(1, 6), 1);
    // The menu's toggle takes it away again, from the bank shown.
    QTest::mouseClick(window_->Memo()->viewport(), Qt::LeftButton, {}, LinePoint(*window_, 5));
    window_->MenuItem(ToggleSoftwareBreakpoint)->trigger();
    run.Boundary();
    EXPECT_EQ(SoftwareFlag(0, 5), 0);
    EXPECT_EQ(SoftwareFlag(1, 5), 0);
}

TEST_F(PrgWinDuringACommandTest, BreakpointEditsWaitForTheCommandsBoundary) {
    ProjectSettings.TargetType = 1;
    ProjectSettings.IpVersion[0] = 4;
    ProjectSettings.IpVersionValid = 1;
    ProjectSettings.QlbVersion = "3.05";
    ProjectSettings.QlbInterface = QI_USB;
    LoadCodeWithTables(std::vector<uint8_t>(8, 0x00));
    Open();
    CommandRuns run;
    QTest::mouseClick(window_->Memo()->viewport(), Qt::LeftButton, {}, LinePoint(*window_, 3));
    window_->MenuItem(ToggleOpcodeBreakpoint)->trigger();
    // The run tests the table and the link plants the opcodes around its steps: neither meanwhile.
    EXPECT_EQ(OpcodeBreakpoints[3], 0);
    EXPECT_TRUE(TargetCalls().empty());
    run.Boundary();
    EXPECT_EQ(OpcodeBreakpoints[3], 1);
    EXPECT_EQ(TargetCalls(), (std::vector<std::string>{"set 0x0003", "clear 0x0003"}));
    window_->MenuItem(ClearAllOpcodeBreaksItem)->trigger();
    EXPECT_EQ(OpcodeBreakpoints[3], 1);
    run.Boundary();
    EXPECT_EQ(OpcodeBreakpoints[3], 0);
}

TEST_F(PrgWinDuringACommandTest, ThePaintShowsTheBankOfTheLastRefreshUntilTheCommandEnds) {
    TwoBanks(std::vector<uint8_t>(0x40, 0x00), std::vector<uint8_t>(0x40, 0x04)); // NOPs, INC As
    Open();
    const QImage before = Listing();
    CommandRuns run;
    RunSwitchesTo(1);
    EXPECT_EQ(window_->Listing().LineText(1), "B00:0x0001  00          NOP");
    EXPECT_EQ(Listing(), before);
    // The command's end hands the model over: the window lists the bank switched to.
    run.End();
    window_->RunUpdate();
    EXPECT_EQ(window_->Listing().LineText(1), "B01:0x0001  04          INC   A");
    EXPECT_NE(Listing(), before);
}

TEST_F(PrgWinDuringACommandTest, ExecutedMarksPaintedComeFromTheLastRefresh) {
    LoadCodeWithTables(std::vector<uint8_t>(8, 0x00));
    Open();
    const QImage before = Listing();
    CommandRuns run;
    {
        const ModelHandOver asTheCommand;
        ExecutedMarks[2] = 1; // the run executes address 2
    }
    EXPECT_EQ(window_->Listing().TextColor(2, PrgPcLine), PrgLineColor::Green);
    EXPECT_EQ(Listing(), before);
    run.End();
    window_->RunUpdate();
    EXPECT_EQ(window_->Listing().TextColor(2, PrgPcLine), PrgLineColor::Navy);
    EXPECT_NE(Listing(), before);
}

TEST_F(PrgWinDuringACommandTest, GoToTakesThePcAndTheCodeLengthOfTheBankShown) {
    TwoBanks(std::vector<uint8_t>(0x100, 0x00), std::vector<uint8_t>(0x80, 0x00));
    CpuState.Pc = 0x10;
    Open();
    CommandRuns run;
    RunSwitchesTo(1);
    CpuState.Pc = 0x7F;
    window_->MenuItem(Jumptoaddr)->trigger();
    auto *dialog = window_->findChild<TPrgGotoAddrForm *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Edit()->text().toStdString(), "0x0010");
    QTest::mouseDClick(dialog->Edit(), Qt::LeftButton);
    dialog->Edit()->setText("0xF0"); // in bank 0, past the end of bank 1
    QTest::keyClick(dialog->Edit(), Qt::Key_Return);
    EXPECT_TRUE(PrgHighlightShown);
    EXPECT_EQ(window_->Listing().LineAddress(PrgHighlightLine), 0xF0u);
}

TEST_F(PrgWinDuringACommandTest, AWindowOpenedDuringACommandListsInTheHandOverOfTheCommandsBoundary) {
    LoadCodeWithTables(std::vector<uint8_t>(8, 0x00));
    CpuState.Pc = 3;
    CommandRuns run;
    Open();
    EXPECT_EQ(window_->Listing().LineCount(), 0);
    run.Boundary();
    ASSERT_EQ(window_->Listing().LineCount(), 8);
    EXPECT_EQ(PrgPcLine, 3);
    // Opened again and the command ends first: its end lists the model.
    window_ = OpenPrgWindow();
    EXPECT_EQ(window_->Listing().LineCount(), 0);
    run.End();
    window_->RunUpdate();
    EXPECT_EQ(window_->Listing().LineCount(), 8);
    EXPECT_EQ(PrgPcLine, 3);
}

} // namespace

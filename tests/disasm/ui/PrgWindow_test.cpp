// The program window under the offscreen platform: the gutter's marks and arrow at their pixels,
// clicks and double-clicks, the popup menu, the PC line after a step and a bank switch.

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/disasm/ProgramView.h"
#include "app/main/MainHooks.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "tests/disasm/DasmTestSupport.h"
#include "tests/disasm/ui/PrgWinUiSupport.h"

namespace {

// Each test starts from reset globals and an empty target log. TearDown destroys the window before
// resetting the globals, so the window is torn down while the state it was built on still exists.
class PrgWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        // RecordTargetOps also empties TargetCalls, so each test sees only its own target
        // operations.
        RecordTargetOps();
    }
    void TearDown() override {
        window_.reset();
        ResetGlobalState();
    }
    // OpenPrgWindow builds the new window before the assignment destroys the old one. Tests that
    // need the old window gone first call window_.reset() themselves.
    void Open() { window_ = OpenPrgWindow(); }
    // Makes a hardware project with a valid IP version on the USB interface. The menu tests check
    // the PC and opcode items under these settings.
    void HardwareOverUsb() {
        ProjectSettings.TargetType = 1;
        ProjectSettings.IpVersion[0] = 4;
        ProjectSettings.IpVersionValid = 1;
        ProjectSettings.QlbVersion = "3.05";
        ProjectSettings.QlbInterface = QI_USB;
    }
    void DoubleClick(int line) {
        // LinePoint scrolls the line into view and gives viewport coordinates, so the double-click
        // always lands on a shown line.
        QTest::mouseDClick(window_->Memo()->viewport(), Qt::LeftButton, {}, LinePoint(*window_, line));
    }
    void Click(int line, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(window_->Memo()->viewport(), button, {}, LinePoint(*window_, line));
    }
    // Top of a line in the gutter, which lines up with the text.
    int GutterY(int line) const {
        const TPrgMemo *memo = window_->Memo();
        return memo->viewport()->mapTo(window_.get(), QPoint()).y() - window_->Gutter()->y() +
               (line - memo->TopLine()) * memo->LineHeight();
    }
    // Owned by the fixture so TearDown can destroy it in a set order; tests that need a fresh
    // window reset it before calling Open.
    std::unique_ptr<TPrgWindow> window_;
};

// A listing whose line 0 is a comment (line 1 of a source file at address 0), then NOPs.
class CommentedListing {
  public:
    CommentedListing() {
        std::ofstream(work_.Path() + "/main.c") << "int main(void) {\n\treturn 0;\n}\n";
        ModuleTable.resize(1);
        ModuleTable[0].SourceFile = work_.Path() + "/main.c";
        LineRecords.vec() = {{0, 0, 1}};
        LoadCodeWithTables(std::vector<uint8_t>(8, 0x00));
    }

  private:
    // A member, so the folder and main.c last as long as the listing object that the window reads
    // them through.
    ScopedWorkFolder work_;
};

// With NOPs and no line records, line n shows address n. Address 0 carries a software breakpoint,
// address 1 an opcode breakpoint, address 2 the PC breakpoint, and the PC is 3.
TEST_F(PrgWindowTest, GutterDrawsEachBreakpointKindAndThePcArrowAtTheirPixels) {
    struct Case {
        const char *Name;
        uint8_t TargetType;
        bool Trace;
        bool SoftwareShown;
    };
    // The teal software disc shows in the simulator, or on hardware only with the software trace
    // on. The orange and red discs show in every case.
    const Case cases[] = {
        {"simulator", 0, false, true},
        {"hardware, trace off", 1, false, false},
        {"hardware, trace on", 1, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The fixture resets only once per test, so each case resets the globals again before
        // loading. Open then replaces the previous case's window.
        ResetGlobalState();
        LoadCodeWithTables(std::vector<uint8_t>(8, 0x00)); // NOPs: line n shows address n
        ProjectSettings.TargetType = c.TargetType;
        SetSoftwareTrace(c.Trace);
        SoftwareBreakpoints[0] = 1;
        OpcodeBreakpoints[1] = 1;
        PcBreakpoint.Enabled = 1;
        PcBreakpoint.Address = 2;
        CpuState.Pc = 3;
        Open();
        // grab renders the gutter into an image, so the pixels are read without depending on the
        // offscreen screen.
        const QImage gutter = window_->Gutter()->grab().toImage();
        const QColor background = window_->Gutter()->palette().color(QPalette::Window);
        // Samples the disc 10 pixels in and 7 below the top of the line.
        auto disc = [&](int line) { return gutter.pixelColor(10, GutterY(line) + 7); };
        EXPECT_EQ(disc(0), c.SoftwareShown ? QColor(0, 128, 128) : background);
        EXPECT_EQ(disc(1), QColor(255, 128, 0));
        EXPECT_EQ(disc(2), QColor(255, 0, 0));
        // The arrow beside the PC line: its shaft and its tip; nothing on the next line.
        EXPECT_EQ(gutter.pixelColor(7, GutterY(3) + 7), QColor(0, 128, 0));
        EXPECT_EQ(gutter.pixelColor(16, GutterY(3) + 7), QColor(0, 128, 0));
        // Two pixels below the line's top, the shaft's column is still background, so the arrow is
        // no taller than the check at + 7 needs.
        EXPECT_EQ(gutter.pixelColor(7, GutterY(3) + 2), background);
        EXPECT_EQ(disc(4), background);
        EXPECT_EQ(gutter.pixelColor(7, GutterY(4) + 7), background);
    }
}

TEST_F(PrgWindowTest, DoubleClickTogglesTheBreakpointOfTheProjectKind) {
    CommentedListing listing;
    Open();
    ASSERT_TRUE(window_->Listing().IsComment(0));
    ASSERT_EQ(window_->Listing().LineAddress(3), 2u);

    // Simulator: a software breakpoint, nothing sent.
    DoubleClick(3);
    EXPECT_EQ(SoftwareBreakpoints[2], 1);
    DoubleClick(3);
    EXPECT_EQ(SoftwareBreakpoints[2], 0);
    EXPECT_TRUE(TargetCalls().empty());

    // Hardware: the PC breakpoint moves there and the target gets it once per double-click.
    ProjectSettings.TargetType = 1;
    DoubleClick(3);
    EXPECT_EQ(PcBreakpoint.Enabled, 1);
    EXPECT_EQ(PcBreakpoint.Address, 2u);
    EXPECT_EQ(SoftwareBreakpoints[2], 0);
    EXPECT_EQ(TargetCalls(), std::vector<std::string>{"hard"});

    // A comment line: nothing changes, nothing is sent.
    DoubleClick(0);
    EXPECT_EQ(PcBreakpoint.Enabled, 1);
    EXPECT_EQ(PcBreakpoint.Address, 2u);
    EXPECT_EQ(TargetCalls().size(), 1u);
    ProjectSettings.TargetType = 0;
    DoubleClick(0);
    // The loop covers every address, so a flag set anywhere by the comment-line double-click would
    // fail the test.
    for (uint8_t flag : SoftwareBreakpoints.vec())
        EXPECT_EQ(flag, 0);
}

TEST_F(PrgWindowTest, ABreakpointChangeRepaintsTheSourceGutterOnlyWhileTheSourceWindowIsOpen) {
    CommentedListing listing;
    Open();
    int repaints = 0;
    MainHooks.SourceBreakpointsChanged = [&] { ++repaints; };
    DoubleClick(3);
    // SourceWinOpen is false after the reset, so the first toggle does not call the hook.
    EXPECT_EQ(repaints, 0);
    SourceWinOpen = true;
    DoubleClick(3);
    EXPECT_EQ(repaints, 1);
    Click(0);
    EXPECT_EQ(repaints, 1); // a click changes no breakpoint
    MainHooks = MainHooksType();
}

TEST_F(PrgWindowTest, ClicksMoveTheYellowLine) {
    CommentedListing listing;
    Open();
    const QColor yellow(255, 255, 0);
    // Samples x = 2 at the line's middle in a fresh grab, so each call sees the current painting.
    auto background = [&](int line) {
        const QImage image = window_->Memo()->viewport()->grab().toImage();
        return image.pixelColor(2, LinePoint(*window_, line).y());
    };
    auto yellowLines = [&] {
        int count = 0;
        for (int line = 0; line < window_->Listing().LineCount(); ++line)
            count += background(line) == yellow;
        return count;
    };
    // Opening gives no line the yellow background.
    EXPECT_EQ(yellowLines(), 0);
    Click(2);
    EXPECT_EQ(PrgHighlightLine, 2);
    EXPECT_EQ(background(2), yellow);
    // A right click also moves the highlight, even onto a comment line.
    Click(0, Qt::RightButton); // a comment line too
    EXPECT_EQ(PrgHighlightLine, 0);
    EXPECT_EQ(background(0), yellow);
    // A line without the highlight paints the ToolTipBase color of the memo's palette.
    EXPECT_EQ(background(2), window_->Memo()->palette().color(QPalette::ToolTipBase));
    // Below the last line: no line, no change.
    QTest::mouseClick(window_->Memo()->viewport(), Qt::LeftButton, {}, LinePoint(*window_, 40));
    EXPECT_EQ(PrgHighlightLine, 0);
    EXPECT_EQ(yellowLines(), 1);
    // A rebuild's lines carry no yellow until the next click or go-to.
    CpuState.Pc = 3;
    window_->RunUpdate(); // listed: no rebuild, the yellow stays
    EXPECT_EQ(background(0), yellow);
    // ViewCode rebuilds the listing, and the rebuilt lines drop the yellow.
    window_->ViewCode();
    EXPECT_EQ(yellowLines(), 0);
    window_->HighlightOpcode(5);
    EXPECT_EQ(yellowLines(), 1);
    EXPECT_EQ(background(PrgHighlightLine), yellow);
    EXPECT_EQ(window_->Listing().LineAddress(PrgHighlightLine), 5u);
}

TEST_F(PrgWindowTest, MenuItemsFollowTheProjectAndTheTraceSwitch) {
    LoadCodeWithTables(std::vector<uint8_t>(8, 0x00));
    Open();
    const char *const captions[] = {"Toggle PC Breakpoint",
                                    "Toggle Opcode Breakpoint",
                                    "Toggle Software Breakpoint",
                                    "Clear all Opcode Breakpoints",
                                    "Clear all Software Breakpoints",
                                    "Clear all Breakpoints",
                                    "Go to address.."};
    // The menu holds exactly these seven actions in this order.
    const QList<QAction *> actions = window_->Menu()->actions();
    ASSERT_EQ(actions.size(), 7);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(actions[k]->text().toStdString(), captions[k]);
    // Simulator.
    EXPECT_FALSE(window_->MenuItem(TogglePcBreakpoint)->isEnabled());
    EXPECT_FALSE(window_->MenuItem(ToggleOpcodeBreakpoint)->isVisible());
    EXPECT_TRUE(window_->MenuItem(ToggleSoftwareBreakpoint)->isEnabled());

    // Hardware over USB: the PC and opcode items are decided when the window opens, the software
    // items each time the menu opens.
    window_.reset();
    HardwareOverUsb();
    Open();
    window_->PrgMenuPopup();
    EXPECT_TRUE(window_->MenuItem(TogglePcBreakpoint)->isEnabled());
    EXPECT_TRUE(window_->MenuItem(ToggleOpcodeBreakpoint)->isVisible());
    EXPECT_TRUE(window_->MenuItem(ClearAllOpcodeBreaksItem)->isEnabled());
    EXPECT_FALSE(window_->MenuItem(ToggleSoftwareBreakpoint)->isEnabled());
    EXPECT_FALSE(window_->MenuItem(ClearAllSoftwareBreaksItem)->isEnabled());
    // The trace switch and the interface change take effect at the next popup for the software
    // items. The opcode item keeps the visibility it got at open.
    SetSoftwareTrace(true);
    ProjectSettings.QlbInterface = QI_COM1;
    window_->PrgMenuPopup();
    EXPECT_TRUE(window_->MenuItem(ToggleSoftwareBreakpoint)->isEnabled());
    EXPECT_TRUE(window_->MenuItem(ClearAllSoftwareBreaksItem)->isEnabled());
    EXPECT_TRUE(window_->MenuItem(ToggleOpcodeBreakpoint)->isVisible());

    // Over RS-232 a new window offers them too: the link is not asked.
    window_.reset();
    // This window opens on COM1 with the trace still on.
    Open();
    EXPECT_TRUE(window_->MenuItem(ToggleOpcodeBreakpoint)->isVisible());
    EXPECT_TRUE(window_->MenuItem(ClearAllOpcodeBreaksItem)->isEnabled());
}

TEST_F(PrgWindowTest, OpcodeToggleTestsTheTargetOnlyWhenSetting) {
    HardwareOverUsb();
    LoadCodeWithTables(std::vector<uint8_t>(8, 0x00));
    Open();
    Click(3);
    window_->MenuItem(ToggleOpcodeBreakpoint)->trigger();
    EXPECT_EQ(OpcodeBreakpoints[3], 1);
    EXPECT_EQ(TargetCalls(), (std::vector<std::string>{"set 0x0003", "clear 0x0003"}));
    window_->MenuItem(ToggleOpcodeBreakpoint)->trigger();
    EXPECT_EQ(OpcodeBreakpoints[3], 0);
    EXPECT_EQ(TargetCalls().size(), 2u);
}

TEST_F(PrgWindowTest, ClearAllInAHardwareProjectSendsThePcBreakpointOff) {
    HardwareOverUsb();
    SetSoftwareTrace(true);
    LoadCodeWithTables(std::vector<uint8_t>(8, 0x00));
    Open();
    Click(2);
    window_->MenuItem(TogglePcBreakpoint)->trigger();
    window_->MenuItem(ToggleSoftwareBreakpoint)->trigger();
    ASSERT_EQ(PcBreakpoint.Enabled, 1);
    ASSERT_EQ(SoftwareBreakpoints[2], 1);
    // Empties the log of the toggles' sends so only clear-all's operations are counted.
    TargetCalls().clear();
    window_->MenuItem(ClearAllBreaksItem)->trigger();
    EXPECT_EQ(PcBreakpoint.Enabled, 0);
    EXPECT_EQ(SoftwareBreakpoints[2], 0);
    EXPECT_EQ(TargetCalls(), std::vector<std::string>{"hard"});
}

TEST_F(PrgWindowTest, ThePcLineFollowsTheProgramCounterIntoView) {
    LoadCodeWithTables(std::vector<uint8_t>(1000, 0x00));
    Open();
    TPrgMemo *memo = window_->Memo();
    for (uint32_t pc : {900u, 901u, 3u, 999u, 0x5000u}) {
        SCOPED_TRACE(pc);
        CpuState.Pc = pc;
        window_->RunUpdate();
        const int line = int(std::min(pc, 999u));
        EXPECT_EQ(PrgPcLine, line);
        // The PC line must lie within the visible rows, whether the view scrolled forward or back.
        EXPECT_LE(memo->TopLine(), line);
        EXPECT_LT(line, memo->TopLine() + memo->VisibleLines());
    }
    // Inside a listed instruction: the listing restarts there once and the new line is marked.
    LoadCodeWithTables({0x02, 0x00, 0x05, 0x00, 0x00, 0x00}); // LJMP 0x0005; NOP; NOP; NOP
    // Rebuilds the listing from the new six bytes, so the three-byte jump at 0 hides addresses 1
    // and 2.
    window_->ViewCode();
    // PC 1 falls inside the jump. RunUpdate restarts the listing at 1 so that address gets its own
    // line, and leaves no start points queued.
    CpuState.Pc = 1;
    window_->RunUpdate();
    EXPECT_EQ(window_->Listing().LineAddress(PrgPcLine), 1u);
    EXPECT_TRUE(DasmStartPoints.empty());
}

TEST_F(PrgWindowTest, ABankSwitchRebuildsTheListingWithTheNewBank) {
    // Two banks of 0x100 and 0x80 bytes. Every per-bank table is sized to its own image, and
    // AllBanksFlags to the larger one.
    ProjectSettings.Banking = 1;
    BankTable.BankCount = 2;
    BankTable.BankSelectValues = {0, 1};
    BankTable.BankImages.resize(2);
    BankTable.BankImages[0].resize(0x100);
    BankTable.BankImages[1].resize(0x80);
    BankTable.BankExecutedMarks.resize(2);
    BankTable.BankSoftwareBreakpoints.resize(2);
    BankTable.BankLineMaps.resize(2);
    BankTable.BankLineRecords.resize(2);
    for (int b = 0; b < 2; ++b) {
        BankTable.BankExecutedMarks[b].resize(BankTable.BankImages[b].size());
        BankTable.BankSoftwareBreakpoints[b].resize(BankTable.BankImages[b].size());
    }
    BankTable.AllBanksFlags.resize(0x100);
    // Bank 0 is selected before Open, so the first listing is built from it and prefixed "B00:".
    SelectBank(0);
    Open();
    EXPECT_EQ(window_->Listing().LineText(0).substr(0, 4), "B00:");
    // After the bank switch, RunUpdate rebuilds from bank 1. The listing gets 0x80 lines, and PC
    // 0x7F is its last line.
    SelectBank(1);
    CpuState.CurrentBank = 1;
    CpuState.Pc = 0x7F;
    window_->RunUpdate();
    EXPECT_EQ(window_->Listing().LineText(0).substr(0, 4), "B01:");
    EXPECT_EQ(window_->Listing().LineCount(), 0x80);
    EXPECT_EQ(PrgPcLine, 0x7F);
    EXPECT_LE(window_->Memo()->TopLine(), 0x7F);
}

TEST_F(PrgWindowTest, HostileSourcesPaintWithoutHarm) {
    ScopedWorkFolder work;
    // A line of 100 000 characters with tabs, and a line of bytes that are no UTF-8.
    std::string longLine(100000, 'x');
    // Every seventh character is a tab.
    for (size_t i = 0; i < longLine.size(); i += 7)
        longLine[i] = '\t';
    std::ofstream(work.Path() + "/odd.c", std::ios::binary) << longLine << "\n\xff\xfe\x01\x80\n";
    ModuleTable.resize(1);
    ModuleTable[0].SourceFile = work.Path() + "/odd.c";
    // Line 0 and 10^9, and a module past the table, give no line.
    LineRecords.vec() = {{3, 0, 1000000000}, {3, 7, 1}, {2, 0, 0}, {1, 0, 2}, {0, 0, 1}};
    LoadCodeWithTables(std::vector<uint8_t>(4, 0x00));
    Open();
    EXPECT_EQ(window_->Listing().LineCount(), 6);
    EXPECT_TRUE(window_->Listing().IsComment(0));
    EXPECT_TRUE(window_->Listing().IsComment(2));
    // Painting the viewport with these lines must still produce an image.
    const QImage image = window_->Memo()->viewport()->grab().toImage();
    EXPECT_FALSE(image.isNull());
}

TEST_F(PrgWindowTest, ClosingClearsTheOpenFlagAndTheWindow) {
    LoadCodeWithTables(std::vector<uint8_t>(8, 0x00));
    Open();
    EXPECT_TRUE(PrgWinOpen);
    EXPECT_EQ(PrgWindow, window_.get());
    // Closing clears the open flag and the global pointer, but window_ still owns the object until
    // TearDown.
    window_->close();
    EXPECT_FALSE(PrgWinOpen);
    EXPECT_EQ(PrgWindow, nullptr);
}

} // namespace

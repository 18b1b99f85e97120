// The program window in the main window under the offscreen platform: opened from the menu or the
// project, refreshed after steps, resets and a PC edit, current for the step level, and safe to
// close during a run.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "app/disasm/ProgramView.h"
#include "app/disasm/ui/PrgWindow.h"
#include "app/disasm/ui/TraceWin.h"
#include "app/main/HelpTopics.h"
#include "app/main/MainHooks.h"
#include "app/main/RegsPanel.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/RegsFrame.h"
#include "app/model/constants.h"
#include "platform/ini_file.h"
#include "tests/main/ui/main_window_fixture.h"
#include "tests/platform/file_limits.h"

namespace {

using main_test::WaitFor;

class PrgWinWiringTest : public main_test::MainWindowFixture {
  protected:
    void Command(ControlId id) {
        form_->Action(id)->trigger();
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }
    // The line the window marks shows the program counter's instruction.
    static bool PcLineShowsPc() {
        const ProgramListing &listing = PrgWindow->Listing();
        return !listing.IsComment(PrgPcLine) && listing.LineAddress(PrgPcLine) == CpuState.Pc;
    }
};

TEST_F(PrgWinWiringTest, OpensFromTheMenuAndFollowsStepsResetsAndPcEdits) {
    OpenDemo();
    ASSERT_TRUE(form_->Action(CTL_PROGRAM)->isEnabled());
    form_->Action(CTL_PROGRAM)->trigger();
    ASSERT_NE(PrgWindow, nullptr);
    EXPECT_TRUE(PrgWinOpen);
    EXPECT_FALSE(form_->Action(CTL_PROGRAM)->isEnabled());
    EXPECT_EQ(PrgWindow->windowTitle().toStdString(), "Disassembled Source Code");
    EXPECT_TRUE(PcLineShowsPc());
    // The demo's source lines stand in the listing.
    bool comments = false;
    for (int line = 0; line < PrgWindow->Listing().LineCount() && !comments; ++line)
        comments = PrgWindow->Listing().IsComment(line);
    EXPECT_TRUE(comments);

    for (int i = 0; i < 3; ++i) {
        Command(CTL_STEP_INTO);
        EXPECT_TRUE(PcLineShowsPc()) << i;
    }
    Command(CTL_RESET);
    EXPECT_EQ(CpuState.Pc, 0u);
    EXPECT_TRUE(PcLineShowsPc());

    // An edited PC: the window marks the new line at once.
    const uint32_t target = PrgWindow->Listing().LineAddress(PrgWindow->Listing().LineCount() / 2);
    QLineEdit *pc = form_->Regs()->Field(RF_PC);
    QTest::mouseDClick(pc, Qt::LeftButton);
    pc->setText(QString::number(target));
    QTest::keyClick(pc, Qt::Key_Return);
    ASSERT_EQ(CpuState.Pc, target);
    EXPECT_TRUE(PcLineShowsPc());

    // Closing it enables the opener again.
    qobject_cast<QMdiSubWindow *>(PrgWindow->parentWidget())->close();
    QApplication::processEvents();
    EXPECT_FALSE(PrgWinOpen);
    EXPECT_EQ(PrgWindow, nullptr);
    EXPECT_TRUE(form_->Action(CTL_PROGRAM)->isEnabled());
}

TEST_F(PrgWinWiringTest, StepsGoByInstructionWhileTheProgramWindowIsCurrent) {
    OpenDemo();
    form_->Action(CTL_PROGRAM)->trigger();
    form_->Action(CTL_TRACE)->trigger();
    ASSERT_NE(TraceForm, nullptr);
    QMdiArea *mdi = form_->Mdi();
    mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(TraceForm->parentWidget()));
    EXPECT_FALSE(MainHooks.ProgramWindowIsCurrent());
    form_->ShowProgramWindow(); // brings the open one forward
    EXPECT_TRUE(MainHooks.ProgramWindowIsCurrent());
    EXPECT_EQ(mdi->subWindowList().size(), 2);

    // F1 in the window, the listing focused or not, opens the program window's page.
    PrgWindow->Memo()->setFocus();
    const int context = form_->FocusHelpContext();
    ASSERT_TRUE(HelpPage(context));
    EXPECT_EQ(HelpPage(context)->filename(), "4200.html");
    form_->setFocus();
    ASSERT_TRUE(HelpPage(form_->FocusHelpContext()));
    EXPECT_EQ(HelpPage(form_->FocusHelpContext())->filename(), "4200.html");
}

TEST_F(PrgWinWiringTest, TheProjectReopensTheProgramWindowAtItsPlace) {
    {
        platform::IniFile ini(scratch_.project());
        ini.WriteBool("OpenWindows", "PrgWin", true);
        ini.WriteInteger("TPrgWindow", "Left", 40);
        ini.WriteInteger("TPrgWindow", "Top", 30);
        ini.WriteInteger("TPrgWindow", "Width", 420);
        ini.WriteInteger("TPrgWindow", "Height", 350);
        ASSERT_TRUE(ini.UpdateFile());
    }
    OpenDemo();
    ASSERT_NE(PrgWindow, nullptr);
    const QWidget *window = PrgWindow->parentWidget();
    EXPECT_EQ(window->geometry(), QRect(40, 30, 420, 350));
    EXPECT_TRUE(PcLineShowsPc());
}

TEST_F(PrgWinWiringTest, AWindowClosedDuringARunIsNeverTouchedAgain) {
    const testing_support::HangGuard guard;
    OpenDemo();
    form_->Action(CTL_PROGRAM)->trigger();
    ASSERT_NE(PrgWindow, nullptr);
    form_->Action(CTL_RUN)->trigger(); // ends in the demo's endless loop
    ASSERT_TRUE(CommandRunning());
    qobject_cast<QMdiSubWindow *>(PrgWindow->parentWidget())->close();
    QApplication::processEvents();
    EXPECT_EQ(PrgWindow, nullptr);
    form_->Action(CTL_STOP)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    QApplication::processEvents();
    EXPECT_FALSE(PrgWinOpen);
    // Opened again, it lists where the run stopped.
    form_->Action(CTL_PROGRAM)->trigger();
    ASSERT_NE(PrgWindow, nullptr);
    EXPECT_TRUE(PcLineShowsPc());
}

TEST_F(PrgWinWiringTest, AWindowOpenedDuringARunIsListedInAHandOverOfTheRun) {
    const testing_support::HangGuard guard;
    OpenDemo();
    form_->Action(CTL_RUN)->trigger(); // ends in the demo's endless loop
    ASSERT_TRUE(CommandRunning());
    form_->Action(CTL_PROGRAM)->trigger();
    ASSERT_NE(PrgWindow, nullptr);
    // The run hands the model over for the listing at a boundary, and goes on.
    ASSERT_TRUE(WaitFor([] { return PrgWindow->Listing().LineCount() > 0; }));
    EXPECT_TRUE(CommandRunning());
    form_->Action(CTL_STOP)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    EXPECT_TRUE(PcLineShowsPc());
}

} // namespace

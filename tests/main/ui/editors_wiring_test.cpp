// The memory cell editors and the hardware breakpoint dialog in the main window: the dialog's
// opener, the target operations they reach through the link's table, and closing the project
// with them open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <string>
#include <vector>

#include "app/main/TargetOps.h"
#include "app/main/ui/MainForm.h"
#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/windows/ui/BreakForm.h"
#include "app/windows/ui/CellEditForm.h"
#include "tests/main/ui/main_window_fixture.h"
#include "tests/windows/ui/form_helpers.h"

namespace {

// Each recorder installed in SetUp appends its call here, with the value written, in call order;
// it is cleared in SetUp and again for each case, so a test compares only the calls since that
// point.
std::vector<std::string> LinkCalls;

using form_test::Flush;

// Opens the demo, replaces the link's operations in TargetOps with recorders and sets TargetType
// to 1; TearDown puts TargetType back to 0 before the base fixture tears down.
class EditorsWiringTest : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenDemo());
        // A hardware project's link, recording.
        LinkCalls.clear();
        TargetOps.SetHardBreakpoints = [] { LinkCalls.push_back("SetHardBreakpoints"); };
        TargetOps.ReadBreakStatus = [] { LinkCalls.push_back("ReadBreakStatus"); };
        TargetOps.WriteIdm = [](uint8_t a) { LinkCalls.push_back("WriteIdm " + std::to_string(a)); };
        TargetOps.WriteXdm = [](uint32_t a) { LinkCalls.push_back("WriteXdm " + std::to_string(a)); };
        TargetOps.WriteSfr = [](uint8_t a) { LinkCalls.push_back("WriteSfr " + std::to_string(a)); };
        ProjectSettings.TargetType = 1;
    }
    void TearDown() override {
        ProjectSettings.TargetType = 0;
        MainWindowFixture::TearDown();
        QApplication::processEvents(); // what the closed window left
    }
    // Counts only the MDI subwindows whose widget is a TBreakForm, so the count drops as soon as a
    // dialog's window leaves the area.
    int BreakForms() const {
        int count = 0;
        for (QMdiSubWindow *window : form_->Mdi()->subWindowList())
            count += qobject_cast<TBreakForm *>(window->widget()) != nullptr ? 1 : 0;
        return count;
    }
};

// Opening twice gives two dialogs rather than reusing one. OK on one closes only that one, and
// BreakWinOpen stays true until the last is closed with Cancel.
TEST_F(EditorsWiringTest, EachOpeningShowsADialogAndItsOkReachesTheLink) {
    form_->OpenWindow(WK_BREAK);
    form_->OpenWindow(WK_BREAK);
    EXPECT_EQ(BreakForms(), 2);
    EXPECT_TRUE(BreakWinOpen);
    const QList<TBreakForm *> dialogs = form_->Mdi()->findChildren<TBreakForm *>();
    ASSERT_EQ(dialogs.size(), 2);
    dialogs[0]->findChild<QCheckBox *>("IdmWrite")->click();
    dialogs[0]->findChild<QPushButton *>("OkButton")->click();
    Flush();
    // Each dialog read the target's settings back when it opened; the OK sent them.
    EXPECT_EQ(LinkCalls,
              (std::vector<std::string>{"ReadBreakStatus", "ReadBreakStatus", "SetHardBreakpoints"}));
    EXPECT_EQ(IdmHardBreakpoint.Write, 1);
    EXPECT_EQ(BreakForms(), 1);
    dialogs[1]->findChild<QPushButton *>("CancelButton")->click();
    Flush();
    EXPECT_EQ(BreakForms(), 0);
    EXPECT_FALSE(BreakWinOpen);
}

TEST_F(EditorsWiringTest, EditorsSendTheBreakpointsBeforeTheValue) {
    // The recorders print values with std::to_string, so each address appears in decimal: 0x30 is
    // "WriteIdm 48", and 0x90 is "WriteSfr 144".
    const struct {
        CellKind kind;
        uint32_t address;
        const char *write;
    } cases[] = {{CellKind::Ram, 0x30, "WriteIdm 48"},
                 {CellKind::Xram, 0x10, "WriteXdm 16"},
                 {CellKind::Sfr, 0x90, "WriteSfr 144"}};
    for (const auto &c : cases) {
        LinkCalls.clear();
        TCellEditForm *editor = OpenCellEditor(c.kind, c.address, form_.get());
        ASSERT_NE(editor, nullptr);
        editor->findChild<QPushButton *>("OkButton")->click();
        Flush();
        // The breakpoints go out first and the cell's value second, one call each.
        EXPECT_EQ(LinkCalls, (std::vector<std::string>{"SetHardBreakpoints", c.write}));
    }
}

TEST_F(EditorsWiringTest, ClosingTheProjectWithTheDialogAndEditorsOpenFreesThem) {
    form_->OpenWindow(WK_BREAK);
    // The editor's parent is the area's first subwindow. QList::value(0) gives null instead of
    // failing when the list is empty.
    QPointer<TCellEditForm> editor =
        OpenCellEditor(CellKind::Ram, 0x30, form_->Mdi()->subWindowList().value(0));
    ASSERT_FALSE(editor.isNull());
    CloseProject();
    // Flush lets the deferred deletions run; the QPointer becomes null only once the editor has
    // been destroyed.
    Flush();
    EXPECT_EQ(BreakForms(), 0);
    EXPECT_FALSE(BreakWinOpen);
    EXPECT_TRUE(editor.isNull());
    EXPECT_FALSE(RamEditOpen);
}

} // namespace

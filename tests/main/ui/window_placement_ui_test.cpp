// Windows of a fresh profile open wholly inside the main window's area, the source window large
// enough to show its lines, and the settings dialog and the wizard centred over the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <memory>

#include "app/main/ui/MainForm.h"
#include "app/main/ui/SettingsForm.h"
#include "app/main/ui/WizardForm.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

using main_test::WaitFor;

// Formats a rectangle for failure messages as "x,y wxh": QRect(10, 20, 300, 200) gives "10,20
// 300x200".
QString Describe(const QRect &r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class WindowPlacementTest : public main_test::MainWindowFixture {
  protected:
    // Does not run MainWindowFixture::SetUp; it builds the form itself and gives it the primary
    // screen's whole available area before showing it, so every placement below is measured
    // against a known size.
    void SetUp() override {
        form_ = std::make_unique<TMainForm>();
        form_->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        form_->show();
        QApplication::processEvents();
    }
    // Any settings dialog or wizard still open is closed, and its close events are run, before the
    // fixture's own teardown.
    void TearDown() override {
        if (QWidget *settings = SettingsForm()) settings->close();
        if (QWidget *wizard = WizardForm()) wizard->close();
        QApplication::processEvents();
        MainWindowFixture::TearDown();
    }
};

TEST_F(WindowPlacementTest, AFreshProfilesWindowsOpenInsideTheAreaAndTheSourceShowsItsLines) {
    ASSERT_NO_FATAL_FAILURE(OpenDemo());
    for (WindowKind kind :
         {WK_PROGRAM, WK_RAM, WK_XRAM, WK_SFR, WK_WATCH, WK_UART0_TERM, WK_TRACE, WK_SOURCE})
        form_->OpenWindow(kind);
    QApplication::processEvents();
    // The area in the viewport's coordinates, with its origin at 0,0, the same frame as each
    // subwindow's geometry.
    const QRect area(QPoint(0, 0), form_->Mdi()->viewport()->size());
    const QList<QMdiSubWindow *> windows = form_->Mdi()->subWindowList();
    EXPECT_GE(windows.size(), 7);
    QMdiSubWindow *source = nullptr;
    for (QMdiSubWindow *window : windows) {
        const QString name = window->widget()->metaObject()->className();
        EXPECT_TRUE(area.contains(window->geometry()))
            << name.toStdString() << " at " << Describe(window->geometry()).toStdString() << " in "
            << Describe(area).toStdString();
        // Windows are matched by the class of their widget, since the list is not in the order the
        // kinds were opened.
        if (name == "TSourceForm") source = window;
    }
    ASSERT_NE(source, nullptr);
    // The source window takes the area's full height and at least three fifths of its width; with
    // integer division, a 1000 px wide area needs at least 600.
    EXPECT_EQ(source->height(), area.height());
    EXPECT_GE(source->width(), area.width() * 3 / 5);
}

TEST_F(WindowPlacementTest, SettingsAndWizardOpenCentredOverTheMainWindow) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The main window is shifted 60,40 and shrunk by 100x60, so its centre lies about 10 px right
    // of and 10 px below the screen's: a dialog centred on the screen instead would be about 20 px
    // off and fail the tolerance of 8.
    form_->setGeometry(screen.left() + 60, screen.top() + 40, screen.width() - 100, screen.height() - 60);
    QApplication::processEvents();
    OpenProjectFile(scratch_.project());
    // The dialogs are shown only once the open has finished, so no running command is left over.
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    const QPoint centre = form_->frameGeometry().center();
    for (QWidget *dialog : {static_cast<QWidget *>(ShowSettingsForm(form_.get(), 0)),
                            static_cast<QWidget *>(ShowWizardForm(form_.get()))}) {
        QApplication::processEvents();
        const QRect frame = dialog->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << Describe(frame).toStdString();
        EXPECT_LE((frame.center() - centre).manhattanLength(), 8) // the frame is known only once shown
            << dialog->metaObject()->className() << " at " << Describe(frame).toStdString();
        dialog->close();
        QApplication::processEvents();
    }
}

// A window that a shrinking main window leaves partly outside its area can still be scrolled to,
// with its close button.
TEST_F(WindowPlacementTest, WindowsLeftOutsideAShrunkMainWindowStayReachable) {
    // The windows are placed in a large main window first; shrinking it to 900x560 afterwards is
    // what leaves some of them outside.
    form_->resize(1600, 1000);
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(OpenDemo());
    for (WindowKind kind : {WK_PROGRAM, WK_RAM, WK_SOURCE})
        form_->OpenWindow(kind);
    QApplication::processEvents();
    form_->resize(900, 560);
    QApplication::processEvents();
    QMdiArea *area = form_->Mdi();
    QScrollBar *across = area->horizontalScrollBar(), *down = area->verticalScrollBar();
    const QRect viewport(QPoint(0, 0), area->viewport()->size());
    bool outside = false;
    for (QMdiSubWindow *window : area->subWindowList()) {
        const std::string name = window->widget()->metaObject()->className();
        // Taken before any scrolling, because scrolling moves the windows within the viewport.
        outside = outside || !viewport.contains(window->geometry());
        // The far right of the window with its title bar, then its bottom.
        across->setValue(across->maximum());
        // After each scroll the window's geometry is read again, as scrolling the area shifts
        // every subwindow.
        down->setValue(down->minimum());
        EXPECT_LE(window->geometry().right(), area->viewport()->width() - 1) << name << " right edge";
        EXPECT_GE(window->geometry().top(), 0) << name << " title bar";
        down->setValue(down->maximum());
        EXPECT_LE(window->geometry().bottom(), area->viewport()->height() - 1) << name << " bottom edge";
        across->setValue(across->minimum());
        down->setValue(down->minimum());
        EXPECT_GE(window->geometry().left(), 0) << name << " left edge";
    }
    EXPECT_TRUE(outside) << "no window was left outside: the case is not shown";
}

// A top-level window shown with a part off the screen is moved, and if need be shrunk, onto it.
TEST_F(WindowPlacementTest, ADialogNeverOpensOffTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QRect Asked;
    };
    // Three requests: wholly above and left of the screen, overhanging its bottom-right corner,
    // and 500x400 larger than the screen, which cannot fit unless it is shrunk.
    const Case cases[] = {{QRect(-400, -300, 300, 200)},
                          {QRect(screen.right() - 50, screen.bottom() - 20, 300, 200)},
                          {QRect(100, 100, screen.width() + 500, screen.height() + 400)}};
    for (const Case &c : cases) {
        // A child with the Qt::Dialog flag is a top-level window over the main form; living on the
        // stack, it is destroyed at the end of each case.
        QWidget dialog(form_.get(), Qt::Dialog);
        dialog.setGeometry(c.Asked);
        dialog.show();
        QApplication::processEvents();
        EXPECT_TRUE(screen.contains(dialog.frameGeometry()))
            << Describe(c.Asked).toStdString() << " -> " << Describe(dialog.frameGeometry()).toStdString();
    }
}

} // namespace

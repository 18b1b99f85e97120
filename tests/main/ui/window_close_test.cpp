// Every debug window the main window opens gives its menu item and tool button back as soon as it is
// closed, however it is closed (its title bar's X, the Window menu's Close), with nothing else run
// afterwards: both watch windows (the legacy one of a CDB program, the default one of an OMF program)
// and every other window of the View and Peripherals menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>
#include <functional>
#include <string>

#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/main/MainHooks.h"
#include "app/main/ui/MainForm.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

using main_test::WaitFor;
namespace fs = std::filesystem;

struct Closing {
    const char *how;
    std::function<void(QMdiArea *, QMdiSubWindow *)> close;
};

const Closing Closings[] = {
    {"title bar's X", [](QMdiArea *, QMdiSubWindow *window) { window->close(); }},
    {"Window > Close",
     [](QMdiArea *area, QMdiSubWindow *window) {
         area->setActiveSubWindow(window);
         area->closeActiveSubWindow();
     }},
};

class WindowClose : public main_test::MainWindowFixture {
  protected:
    // The demo with every peripheral window of its core: the compare/capture timer 2, the CCU, UART 1
    // and the MDU too.
    std::string EveryWindowDemo() {
        platform::IniFile project(scratch_.project());
        for (const char *unit : {"TIMER2CC", "UART1", "MDU"})
            project.WriteTrueFalse("PERIPHERALS", unit, true);
        EXPECT_TRUE(project.UpdateFile());
        return scratch_.project();
    }
    // An OMF program: the default symbol model and its watch window.
    std::string OmfProject() {
        const fs::path fixtures = main_test::SourceDir() / "tests/debuginfo/fixtures/symboldebug";
        for (const char *name : {"explorer.omf", "explorer.vexo"})
            fs::copy_file(fixtures / name, scratch_.dir() / name);
        return (scratch_.dir() / "explorer.vexo").string();
    }
    // The tool button of `action`, nullptr for an item without one.
    QWidget *Button(QAction *action) const {
        for (int i = 0; i < ToolBarCount; ++i)
            if (QWidget *button = form_->ToolBar(i)->widgetForAction(action)) return button;
        return nullptr;
    }
    // Opens `kind` from its item, closes it as `closing` says and runs the event loop until the window
    // is freed and nothing is left to do; then its item and button must be enabled again.
    void OpenAndClose(WindowKind kind, const Closing &closing) {
        QAction *item = form_->Action(OpenerControl(kind));
        SCOPED_TRACE(item->objectName().toStdString() + " closed by its " + closing.how);
        ASSERT_TRUE(item->isEnabled());
        const int before = int(form_->Mdi()->subWindowList().size());
        item->trigger();
        ASSERT_TRUE(WindowOpenFlag(kind));
        EXPECT_FALSE(item->isEnabled());
        QWidget *button = Button(item);
        if (button != nullptr) {
            EXPECT_FALSE(button->isEnabled());
        }
        const QList<QMdiSubWindow *> windows = form_->Mdi()->subWindowList();
        ASSERT_EQ(int(windows.size()), before + 1);
        QPointer<QMdiSubWindow> window = windows.back();
        closing.close(form_->Mdi(), window);
        ASSERT_TRUE(WaitFor([&] { return window.isNull(); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(WindowOpenFlag(kind));
        EXPECT_TRUE(item->isEnabled());
        if (button != nullptr) {
            EXPECT_TRUE(button->isEnabled());
        }
    }
};

TEST_F(WindowClose, BothWatchWindowsGiveTheirItemAndButtonBack) {
    for (const Closing &closing : Closings) {
        OpenDemo(); // a CDB program: the legacy watch window
        ASSERT_TRUE(LegacySymbolMode);
        OpenAndClose(WK_WATCH, closing);
        EXPECT_EQ(WatchForm, nullptr);
        Open(OmfProject()); // the default one
        ASSERT_FALSE(LegacySymbolMode);
        OpenAndClose(WK_WATCH, closing);
        EXPECT_EQ(WatchDebugForm, nullptr);
        fs::remove(scratch_.dir() / "explorer.omf");
        fs::remove(scratch_.dir() / "explorer.vexo");
    }
}

TEST_F(WindowClose, EveryWindowOpenedFromItsItemGivesItBack) {
    Open(EveryWindowDemo());
    for (const Closing &closing : Closings)
        for (int k = 0; k < WK_COUNT; ++k) {
            const WindowKind kind = WindowKind(k);
            // The source item stays enabled while its window is open, the hardware breakpoints are a
            // board project's, and the settings dialog is no debug window.
            if (kind == WK_SOURCE || kind == WK_BREAK || kind == WK_SETTINGS) continue;
            OpenAndClose(kind, closing);
        }
}

} // namespace

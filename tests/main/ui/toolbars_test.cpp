// The main window's tool bars under the offscreen platform: their buttons, the check menu, the
// layout the one-second check stores and the next main window restores, and F1.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>
#include <memory>

#include "app/disasm/ui/TraceWin.h"
#include "app/main/ToolbarLayout.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/RegsFrame.h"
#include "platform/qt/qt_seams.h"
#include "tests/main/main_fixture.h"
#include "tests/main/ui/wait_for.h"

namespace {

using main_test::WaitFor;

// Each test gets its own message recorder and scratch project, and settings.ini lives in the
// scratch directory, so every test starts with no stored tool bar layout.
class ToolBarsTest : public ::testing::Test {
  protected:
    // A main window as the program starts one: the saved layout is read while it is built.
    std::unique_ptr<TMainForm> NewMainWindow() {
        // Building the form is where the saved layout is read, so anything a test writes to the
        // store must be written before this call.
        auto form = std::make_unique<TMainForm>();
        form->resize(1280, 800);
        form->show();
        // Lets the shown window lay out its tool bars, so the geometries the tests read are the
        // placed ones.
        QApplication::processEvents();
        return form;
    }
    // A new Settings object over the scratch directory's settings.ini on each call; the tests read
    // through it what CheckToolbarLayout wrote.
    platform::Settings Store() const { return platform::Settings(scratch_.dir() / "settings.ini"); }
    std::string StoreText() const { return main_test::ReadText(scratch_.dir() / "settings.ini"); }
    // Counts the Top, Left and Visible keys present across all bar keys: 0 before any check, and 3
    // × ToolBarCount once every bar is stored (30 for the ten bars).
    int StoredValues() const {
        int n = 0;
        for (int i = 0; i < ToolBarCount; ++i)
            for (const char *name : {"Top", "Left", "Visible"})
                n += Store().ValueExists(ToolBarKey(i), name) ? 1 : 0;
        return n;
    }
    // Looks the check item up by object name among the menu's children, not by caption.
    static QAction *CheckItem(QMenu *menu, const char *name) { return menu->findChild<QAction *>(name); }

    platform::MessageRecorder messages_;
    main_test::ScratchProject scratch_;
};

// Checks each bar's name, movability, area, button names in order and that every button has an
// image, then three hints.
TEST_F(ToolBarsTest, TenMovableBarsWithTheirButtonsHintsAndImages) {
    auto form = NewMainWindow();
    const struct {
        const char *Bar;
        std::vector<const char *> Buttons;
    } bars[] = {
        {"ProjectToolBar", {"NewProjectButton", "OpenProjectButton"}},
        {"ResetToolBar", {"ResetButton"}},
        {"ProgramToolBar",
         {"RunButton", "SkipButton", "StepIntoButton", "StepOutButton", "StepOverButton", "StopButton"}},
        {"ViewToolBar", {"SourceButton", "ProgramButton", "RamButton", "SfrButton", "XramButton"}},
        {"SymbolsToolBar", {"WatchButton", "SymbolButton"}},
        {"TraceToolBar", {"TraceEnableButton", "TraceButton"}},
        {"PortsToolBar", {"Port0Button", "Port1Button", "Port2Button", "Port3Button"}},
        {"TimersToolBar", {"Timer0Button", "Timer1Button", "Timer2Button", "CCUButton"}},
        {"UartToolBar", {"Uart0Button", "Uart0TermButton", "Uart1Button", "Uart1TermButton"}},
        {"MduToolBar", {"MduButton"}},
    };
    for (const auto &bar : bars) {
        SCOPED_TRACE(bar.Bar);
        auto *toolBar = form->findChild<QToolBar *>(bar.Bar);
        ASSERT_NE(toolBar, nullptr);
        EXPECT_TRUE(toolBar->isMovable());
        EXPECT_EQ(form->toolBarArea(toolBar), Qt::TopToolBarArea);
        // Only buttons the bar owns directly; the bar's own extension button is among them and is
        // skipped just below.
        const QList<QToolButton *> buttons = toolBar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
        std::vector<std::string> names;
        for (QToolButton *button : buttons) {
            if (button->objectName().startsWith("qt_")) continue; // the bar's own extension button
            names.push_back(button->objectName().toStdString());
            EXPECT_FALSE(button->icon().isNull()) << names.back();
        }
        // The order in which the bar's direct children are found must equal the listed order, so
        // this also checks the order of the buttons.
        EXPECT_EQ(names, std::vector<std::string>(bar.Buttons.begin(), bar.Buttons.end()));
    }
    EXPECT_EQ(form->findChild<QToolButton *>("StepOutButton")->toolTip(), "Step Out - F6");
    EXPECT_EQ(form->findChild<QToolButton *>("XramButton")->toolTip(), "External data memory");
    EXPECT_EQ(form->findChild<QToolButton *>("MduButton")->toolTip(), "Multiplication/division unit");
}

// The pop-up menu from createPopupMenu holds one check item per bar, in the order the bars were
// made, and each item's check follows the bar's visibility.
TEST_F(ToolBarsTest, CheckMenuListsTheBarsCheckedWhenVisible) {
    auto form = NewMainWindow();
    form->findChild<QToolBar *>("TimersToolBar")->hide();
    // The caller owns the menu createPopupMenu returns, so it is held in a unique_ptr.
    std::unique_ptr<QMenu> menu(form->createPopupMenu());
    std::vector<std::string> captions;
    for (QAction *item : menu->actions())
        captions.push_back(item->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"Project Control", "Reset", "Program Control", "View",
                                                  "Symbols", "Trace", "I/O Ports", "Timers", "UART", "MDU"}));
    EXPECT_TRUE(CheckItem(menu.get(), "ProjectCheck")->isChecked());
    EXPECT_FALSE(CheckItem(menu.get(), "TimersCheck")->isChecked());
    // Triggering the item of a hidden bar shows the bar; triggering the item of a visible bar (MDU
    // below) hides it.
    CheckItem(menu.get(), "TimersCheck")->trigger();
    EXPECT_FALSE(form->findChild<QToolBar *>("TimersToolBar")->isHidden());
    CheckItem(menu.get(), "MduCheck")->trigger();
    EXPECT_TRUE(form->findChild<QToolBar *>("MduToolBar")->isHidden());
}

// With an empty store the form keeps its own layout, and the first check writes every value.
TEST_F(ToolBarsTest, FirstStartKeepsTheFormsLayoutAndTheFirstCheckStoresIt) {
    auto form = NewMainWindow();
    EXPECT_EQ(StoredValues(), 0);
    // Nothing restored: one row in the order of creation.
    const int top = form->findChild<QToolBar *>("ProjectToolBar")->geometry().top();
    // Starts below any left edge, so the first bar's left of 0 passes the strictly-greater test
    // and each later bar must lie right of the one before.
    int left = -1;
    for (const char *name :
         {"ProjectToolBar", "ResetToolBar", "ProgramToolBar", "ViewToolBar", "SymbolsToolBar", "TraceToolBar",
          "PortsToolBar", "TimersToolBar", "UartToolBar", "MduToolBar"}) {
        const QRect place = form->findChild<QToolBar *>(name)->geometry();
        EXPECT_EQ(place.top(), top) << name;
        EXPECT_GT(place.left(), left) << name;
        left = place.left();
    }
    form->CheckToolbarLayout();
    EXPECT_EQ(StoredValues(), 30);
    EXPECT_EQ(Store().ReadInteger(ToolBarKey(3), "Left"), form->ToolBar(3)->geometry().left());
    // Key 8 belongs to the UART bar, as the next test shows by hiding that bar and reading 0 here.
    EXPECT_EQ(Store().ReadInteger(ToolBarKey(8), "Visible"), 1);
}

// Two main windows in turn over one store: the inner scope ends the first before the second is
// built, so the second can only learn of the hidden bar from settings.ini.
TEST_F(ToolBarsTest, HiddenBarIsStoredAndStaysHiddenInTheNextMainWindow) {
    {
        auto form = NewMainWindow();
        // The first check stores the layout with every bar visible; hiding UART and checking again
        // must turn only its Visible to 0.
        form->CheckToolbarLayout();
        std::unique_ptr<QMenu> menu(form->createPopupMenu());
        CheckItem(menu.get(), "UartCheck")->trigger();
        form->CheckToolbarLayout();
        EXPECT_EQ(Store().ReadInteger(ToolBarKey(8), "Visible"), 0);
        form->close();
    }
    auto form = NewMainWindow();
    EXPECT_TRUE(form->findChild<QToolBar *>("UartToolBar")->isHidden());
    EXPECT_FALSE(form->findChild<QToolBar *>("MduToolBar")->isHidden());
    std::unique_ptr<QMenu> menu(form->createPopupMenu());
    EXPECT_FALSE(CheckItem(menu.get(), "UartCheck")->isChecked());
    EXPECT_TRUE(CheckItem(menu.get(), "MduCheck")->isChecked());
}

// Writes a layout before the form exists: every bar first goes to row 60 at Left 500 + 10 × index
// (index 5 at 550, index 9 at 590), then four bars are moved to the front of rows 30 and 60, and
// index 4 is hidden.
TEST_F(ToolBarsTest, SavedRowsAndOrderAreRestored) {
    // Row 1: Program, Project; row 2: Mdu, Ports, the rest; Reset hidden.
    platform::Settings store = Store();
    for (int i = 0; i < ToolBarCount; ++i) {
        store.WriteInteger(ToolBarKey(i), "Top", 60);
        store.WriteInteger(ToolBarKey(i), "Left", 500 + 10 * i);
        store.WriteInteger(ToolBarKey(i), "Visible", 1);
    }
    // Overwrites only Top and Left for one bar key; Visible keeps the 1 written above.
    const auto place = [&](int index, int top, int left) {
        store.WriteInteger(ToolBarKey(index), "Top", top);
        store.WriteInteger(ToolBarKey(index), "Left", left);
    };
    place(2, 30, 0);   // Program
    place(3, 30, 100); // Project
    place(0, 60, 0);   // Mdu
    place(1, 60, 50);  // Ports
    store.WriteInteger(ToolBarKey(4), "Visible", 0);

    // Built only now, so the construction reads the layout just written.
    auto form = NewMainWindow();
    const auto at = [&](const char *name) { return form->findChild<QToolBar *>(name)->geometry(); };
    EXPECT_EQ(at("ProgramToolBar").top(), at("ProjectToolBar").top());
    EXPECT_LT(at("ProgramToolBar").left(), at("ProjectToolBar").left());
    EXPECT_GT(at("MduToolBar").top(), at("ProgramToolBar").top());
    EXPECT_EQ(at("MduToolBar").top(), at("PortsToolBar").top());
    EXPECT_EQ(at("MduToolBar").top(), at("ViewToolBar").top());
    EXPECT_LT(at("MduToolBar").left(), at("PortsToolBar").left());
    // Ports at Left 50 comes before the bars still at 550 and more, so Symbols must lie right of
    // it in the same row.
    EXPECT_LT(at("PortsToolBar").left(), at("SymbolsToolBar").left());
    EXPECT_TRUE(form->findChild<QToolBar *>("ResetToolBar")->isHidden());

    // The restored places are stored once; after that the layout stays put.
    form->CheckToolbarLayout();
    // The first check may rewrite places as the form actually laid them out; the second must then
    // find nothing changed and leave the file text as it was.
    const std::string settled = StoreText();
    form->CheckToolbarLayout();
    EXPECT_EQ(StoreText(), settled);
    // Index 4 stays hidden through both checks.
    EXPECT_EQ(Store().ReadInteger(ToolBarKey(4), "Visible"), 0);
}

// A check while the window is minimised or hidden writes nothing: the bars are not visible then,
// but that is not the user hiding them.
TEST_F(ToolBarsTest, AMinimisedMainWindowStoresNothingNew) {
    auto form = NewMainWindow();
    form->CheckToolbarLayout();
    const std::string before = StoreText();
    form->showMinimized();
    QApplication::processEvents();
    form->CheckToolbarLayout();
    EXPECT_EQ(StoreText(), before);
    // Nor one that is not shown at all: only what the user hid counts as hidden.
    form->hide();
    QApplication::processEvents();
    form->CheckToolbarLayout();
    EXPECT_EQ(StoreText(), before);
}

TEST_F(ToolBarsTest, F1OpensTheTopicOfWhatHasTheFocus) {
    // Cleared before the window is built, then replaced by a recorder once it exists; the recorder
    // keeps only the file name of each opened path.
    MainHooks.OpenDocument = nullptr;
    auto form = NewMainWindow();
    std::vector<std::string> shown;
    MainHooks.OpenDocument = [&](const std::string &path, std::function<void()>) {
        shown.push_back(std::filesystem::path(path).filename().string());
    };
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    // Focuses the widget, lets the focus change be processed, then presses F1; it returns the last
    // opened topic, or an empty string if none was opened.
    const auto pressF1 = [&](QWidget *target) {
        target->setFocus();
        QApplication::processEvents();
        QTest::keyClick(target, Qt::Key_F1);
        return shown.empty() ? std::string() : shown.back();
    };
    EXPECT_EQ(pressF1(form->Mdi()), "index.html");

    // Opening the project runs a command; the debug windows and the register frame are used only
    // after it has finished.
    OpenProjectFile(scratch_.project());
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    EXPECT_EQ(pressF1(form->Regs()->findChild<QLineEdit *>("PC_Edit")), "7300.html");
    form->Action(CTL_TRACE)->trigger();
    // Opening the trace window sets TraceForm, which the next press needs.
    ASSERT_NE(TraceForm, nullptr);
    EXPECT_EQ(pressF1(TraceForm->Grid()), "4800.html");
    // The debug window stays the current one while the focus is in the area around it.
    EXPECT_EQ(pressF1(form->Mdi()), "4800.html");
    // The menu item is Help Topics whatever has the focus.
    form->findChild<QAction *>("HelpTopicsItem")->trigger();
    EXPECT_EQ(shown.back(), "index.html");
    // None of these presses may have recorded a message.
    EXPECT_TRUE(messages_.Messages().empty());
}

// Each debug window carries the title-bar buttons of its kind; the help button's click on the window
// opens the window's topic.
TEST_F(ToolBarsTest, DebugWindowsCarryTheirBorderIconsAndTheHelpButtonOpensTheirTopic) {
    MainHooks.OpenDocument = nullptr;
    auto form = NewMainWindow();
    std::vector<std::string> shown;
    MainHooks.OpenDocument = [&](const std::string &path, std::function<void()>) {
        shown.push_back(std::filesystem::path(path).filename().string());
    };
    OpenProjectFile(scratch_.project());
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    // A debug window sits in an MDI subwindow that is its parent widget; this yields null for any
    // other parent.
    const auto frameOf = [&](QWidget *widget) {
        return qobject_cast<QMdiSubWindow *>(widget->parentWidget());
    };
    // Opens or activates the window of the action and returns its frame's flags; a disabled action
    // yields empty flags, so the terminal's checks below are skipped when its action is not
    // enabled.
    const auto flagsOf = [&](ControlId id) -> Qt::WindowFlags {
        if (!form->Action(id)->isEnabled()) return {};
        form->Action(id)->trigger();
        QMdiSubWindow *window = form->Mdi()->currentSubWindow();
        return window ? window->windowFlags() : Qt::WindowFlags();
    };
    // System menu, minimise and help, no maximise.
    for (ControlId id : {CTL_TRACE, CTL_RAM, CTL_SFR}) {
        SCOPED_TRACE(int(id));
        const Qt::WindowFlags flags = flagsOf(id);
        // An ASSERT here stops the test, since the later help-button steps need the help hint on
        // the trace window.
        ASSERT_TRUE(flags & Qt::WindowContextHelpButtonHint);
        EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    }
    // The terminals add maximise.
    const Qt::WindowFlags terminal = flagsOf(CTL_UART0_TERM);
    if (terminal) {
        EXPECT_TRUE(terminal & Qt::WindowContextHelpButtonHint);
        EXPECT_TRUE(terminal & Qt::WindowMaximizeButtonHint);
    }

    ASSERT_NE(TraceForm, nullptr);
    ASSERT_NE(frameOf(TraceForm), nullptr);
    // The What's This event goes both to the trace grid and to its frame; each must accept it and
    // open the trace window's topic.
    for (QWidget *clicked :
         {static_cast<QWidget *>(TraceForm->Grid()), static_cast<QWidget *>(frameOf(TraceForm))}) {
        shown.clear();
        QHelpEvent help(QEvent::WhatsThis, QPoint(5, 5), clicked->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(clicked, &help);
        EXPECT_TRUE(help.isAccepted());
        // Polls, so a topic opened later through the event loop still counts.
        ASSERT_TRUE(WaitFor([&] { return !shown.empty(); }));
        EXPECT_EQ(shown.back(), "4800.html");
    }
    // The title bar's help button itself: context help, then a click in the window opens its topic.
    QMdiSubWindow *frame = frameOf(TraceForm);
    form->Mdi()->setActiveSubWindow(frame);
    // Builds the title-bar style option from the frame's own flags, state and title, so the style
    // places the help button where the frame draws it.
    QStyleOptionTitleBar bar;
    bar.initFrom(frame);
    bar.titleBarFlags = frame->windowFlags();
    bar.titleBarState = frame->windowState();
    bar.text = frame->windowTitle();
    bar.rect =
        QRect(0, 0, frame->width(), frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, frame));
    const QRect button = frame->style()->subControlRect(QStyle::CC_TitleBar, &bar,
                                                        QStyle::SC_TitleBarContextHelpButton, frame);
    ASSERT_TRUE(button.isValid());
    // The frame acts on the button the mouse moved onto.
    QTest::mouseMove(frame, QPoint(frame->width() / 2, frame->height() / 2));
    QTest::mouseMove(frame, button.center());
    // This click puts the application in What's This mode; the next click, on the grid's viewport,
    // opens the topic and must end the mode.
    QTest::mouseClick(frame, Qt::LeftButton, {}, button.center());
    ASSERT_TRUE(QWhatsThis::inWhatsThisMode());
    shown.clear();
    QTest::mouseClick(TraceForm->Grid()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(WaitFor([&] { return !shown.empty(); }));
    EXPECT_EQ(shown.back(), "4800.html");
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
    EXPECT_TRUE(messages_.Messages().empty());
}

// The Trace Enable button's image and icon text change only when that action is triggered; a step
// leaves the image as it was.
TEST_F(ToolBarsTest, TheTraceEnableImageFollowsTheTraceAndNothingElse) {
    auto form = NewMainWindow();
    OpenProjectFile(scratch_.project());
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    QAction *enable = form->Action(CTL_TRACE_ENABLE);
    auto *button = form->findChild<QToolButton *>("TraceEnableButton");
    // Renders the icon at 16 × 16 so the comparisons below are of pixels, not of icon objects.
    const auto image = [&] { return button->icon().pixmap(16, 16).toImage(); };
    const QString firstText = enable->iconText();
    const QImage first = image();
    enable->trigger();
    QApplication::processEvents();
    EXPECT_NE(enable->iconText(), firstText);
    EXPECT_NE(image(), first);
    // A step changes the other buttons' states, not the trace's image.
    const QImage second = image();
    form->Action(CTL_STEP_INTO)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    EXPECT_EQ(image(), second);
    // A second trigger must bring back both the first icon text and the first image.
    enable->trigger();
    QApplication::processEvents();
    EXPECT_EQ(enable->iconText(), firstText);
    EXPECT_EQ(image(), first);
}

} // namespace

// Dragging a tool bar to a row of its own leaves the bars of the first row unfolded, and a bar dragged
// back into the first row stays there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <set>

#include "app/main/ToolbarLayout.h"
#include "app/main/ui/MainForm.h"
#include "app/model/vars.h"
#include "tests/main/main_fixture.h"
#include "tests/main/ui/wait_for.h"

namespace {

using main_test::WaitFor;

void Mouse(QWidget *target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, local, QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    QApplication::processEvents();
}

// Drags the tool bar by its handle, in small moves as a hand does, to `to` (main window pixels).
void Drag(QToolBar *bar, QMainWindow *window, QPoint to) {
    const QPoint handle = bar->mapToGlobal(QPoint(8, bar->height() / 2));
    const QPoint target = window->mapToGlobal(to);
    Mouse(bar, QEvent::MouseButtonPress, handle, Qt::LeftButton);
    // Down out of the bar's row first: a move along the row only shifts the bar within it.
    const QPoint below = handle + QPoint(0, bar->height());
    Mouse(bar, QEvent::MouseMove, below, Qt::LeftButton);
    const int steps = 20;
    for (int i = 1; i <= steps; ++i)
        Mouse(bar, QEvent::MouseMove, below + (target - below) * i / steps, Qt::LeftButton);
    Mouse(bar, QEvent::MouseButtonRelease, target, Qt::NoButton);
}

// Shifts the tool bar along its row by `dx`, as a drag that stays in the row does.
void Shift(QToolBar *bar, int dx) {
    const QPoint handle = bar->mapToGlobal(QPoint(8, bar->height() / 2));
    Mouse(bar, QEvent::MouseButtonPress, handle, Qt::LeftButton);
    const int steps = 20;
    for (int i = 1; i <= steps; ++i)
        Mouse(bar, QEvent::MouseMove, handle + QPoint(dx * i / steps, 0), Qt::LeftButton);
    Mouse(bar, QEvent::MouseButtonRelease, handle + QPoint(dx, 0), Qt::NoButton);
}

// Whether every button of the bar shows in the bar itself, none only behind its "»".
bool Unfolded(const QToolBar *bar) {
    for (QAction *action : bar->actions()) {
        const QWidget *button = bar->widgetForAction(action);
        if (button == nullptr || !button->isVisible()) return false;
    }
    const auto *extension = bar->findChild<QToolButton *>("qt_toolbar_ext_button");
    return extension == nullptr || !extension->isVisible();
}

// The tops of the rows that hold visible tool bars, top to bottom.
std::set<int> RowTops(const QList<QToolBar *> &bars) {
    std::set<int> tops;
    for (const QToolBar *bar : bars)
        if (bar->isVisible()) tops.insert(bar->geometry().top());
    return tops;
}

// Each of the ten bars in turn, on a fresh form whose first row was rearranged by hand: dragged to a
// row of its own, it leaves every bar unfolded.
TEST(ToolBarRows, ABarDraggedToASecondRowLeavesTheFirstRowUnfolded) {
    platform::MessageRecorder messages;
    for (const char *name : ToolBarNames) {
        const std::string dragged = name;
        main_test::ScratchProject scratch; // a fresh profile: the tool bars as the form makes them
        TMainForm form;
        form.resize(1600, 1000);
        form.show();
        QApplication::processEvents();
        const QList<QToolBar *> bars = form.findChildren<QToolBar *>();
        ASSERT_EQ(bars.size(), ToolBarCount);
        for (const QToolBar *bar : bars)
            ASSERT_TRUE(Unfolded(bar)) << bar->objectName().toStdString() << " folded at the start";
        Shift(form.findChild<QToolBar *>("ViewToolBar"), -150);
        Shift(form.findChild<QToolBar *>("UartToolBar"), 120);
        QToolBar *moved = form.findChild<QToolBar *>(name);
        ASSERT_NE(moved, nullptr) << dragged;
        const int firstRow = moved->geometry().top();
        Drag(moved, &form, QPoint(40, moved->geometry().bottom() + moved->height() / 2 + 4));
        ASSERT_TRUE(WaitFor([&] { return moved->geometry().top() > firstRow; }))
            << dragged << " did not move";
        QApplication::processEvents(); // the relay after the drop
        for (const QToolBar *bar : bars)
            EXPECT_TRUE(Unfolded(bar))
                << bar->objectName().toStdString() << " folded after " << dragged << " went to a second row";
    }
}

// A bar dragged into a second row and back into the first stays where it was dropped, also once it
// was hidden and shown again, and the layout the one-second check stores says so.
TEST(ToolBarRows, ABarDraggedBackIntoTheFirstRowStaysThere) {
    platform::MessageRecorder messages;
    main_test::ScratchProject scratch;
    TMainForm form;
    form.resize(1600, 1000);
    form.show();
    QApplication::processEvents();
    const QList<QToolBar *> bars = form.findChildren<QToolBar *>();
    QToolBar *program = form.findChild<QToolBar *>("ProgramToolBar");
    const QToolBar *view = form.findChild<QToolBar *>("ViewToolBar");
    const int firstRow = program->geometry().top();
    Drag(program, &form, QPoint(40, program->geometry().bottom() + program->height() / 2 + 4));
    QApplication::processEvents(); // the relay after the drop
    ASSERT_EQ(RowTops(bars).size(), 2u) << "the bar did not make a second row";
    ASSERT_GT(program->geometry().top(), firstRow);
    // Back into the first row, just after the View bar.
    Drag(program, &form, QPoint(view->geometry().right() + 12, firstRow + program->height() / 2));
    QApplication::processEvents();
    const auto oneRowWithTheBarAfterView = [&](const char *when) {
        EXPECT_EQ(RowTops(bars), std::set<int>{firstRow}) << when;
        EXPECT_EQ(program->geometry().top(), firstRow) << when;
        EXPECT_GT(program->geometry().left(), view->geometry().left()) << when;
        for (const QToolBar *bar : bars)
            EXPECT_TRUE(Unfolded(bar)) << bar->objectName().toStdString() << " folded " << when;
    };
    oneRowWithTheBarAfterView("after the drop");
    program->hide();
    QApplication::processEvents();
    program->show();
    QApplication::processEvents();
    oneRowWithTheBarAfterView("after hiding and showing it");
    form.CheckToolbarLayout();
    for (int i = 0; i < ToolBarCount; ++i) {
        if (ToolBarLayouts[i].Visible != 0) {
            EXPECT_EQ(ToolBarLayouts[i].Top, firstRow) << "stored row of " << ToolBarNames[i];
        }
    }
}

} // namespace

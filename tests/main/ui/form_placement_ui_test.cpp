// The trace window keeps its place in the project file from one opening to the next, and a
// section made by hand cannot put it outside the main window's area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "app/disasm/ui/TraceWin.h"
#include "app/main/ui/MainForm.h"
#include "platform/ini_file.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

class TracePlacementTest : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        QApplication::processEvents();
    }
    QMdiSubWindow *OpenTrace() {
        form_->Action(CTL_TRACE)->trigger();
        QApplication::processEvents();
        return form_->Mdi()->subWindowList().value(0);
    }
};

TEST_F(TracePlacementTest, PlaceIsWrittenOnCloseAndRestoredOnOpen) {
    OpenDemo();
    QMdiSubWindow *trace = OpenTrace();
    ASSERT_NE(trace, nullptr);
    // A place wider than the columns need (a narrower one grows to them when the window opens).
    const int width = trace->minimumSizeHint().width() + 20;
    trace->setGeometry(40, 30, width, 420);
    trace->close();
    QApplication::processEvents();
    platform::IniFile ini(scratch_.project());
    EXPECT_EQ(ini.ReadInteger("TTraceForm", "Left", -1), 40);
    EXPECT_EQ(ini.ReadInteger("TTraceForm", "Top", -1), 30);
    EXPECT_EQ(ini.ReadInteger("TTraceForm", "Width", -1), width);
    EXPECT_EQ(ini.ReadInteger("TTraceForm", "Height", -1), 420);
    EXPECT_EQ(ini.ReadInteger("TTraceForm", "State", -1), 0);

    trace = OpenTrace();
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->geometry(), QRect(40, 30, width, 420));

    // Closing the project writes the place too.
    trace->move(60, 70);
    CloseProject();
    QApplication::processEvents();
    ini.Load(scratch_.project());
    EXPECT_EQ(ini.ReadInteger("TTraceForm", "Left", -1), 60);
    EXPECT_EQ(ini.ReadInteger("TTraceForm", "Top", -1), 70);
}

TEST_F(TracePlacementTest, HostileSectionOpensTheWindowInsideTheArea) {
    platform::IniFile ini(scratch_.project());
    ini.WriteString("TTraceForm", "Left", "-99999");
    ini.WriteString("TTraceForm", "Top", "10000000000");
    ini.WriteString("TTraceForm", "Width", "2147483647");
    ini.WriteString("TTraceForm", "Height", "tall");
    ini.WriteString("TTraceForm", "State", "9");
    ASSERT_TRUE(ini.UpdateFile());
    OpenDemo();
    QMdiSubWindow *trace = OpenTrace();
    ASSERT_NE(trace, nullptr);
    const QRect area(QPoint(0, 0), form_->Mdi()->viewport()->size());
    EXPECT_TRUE(area.contains(trace->geometry()))
        << trace->geometry().x() << "," << trace->geometry().y() << " " << trace->geometry().width() << "x"
        << trace->geometry().height();
    EXPECT_GE(trace->height(), 60);
    EXPECT_FALSE(trace->isMinimized());
    EXPECT_TRUE(messages_.Messages().empty());
}

} // namespace

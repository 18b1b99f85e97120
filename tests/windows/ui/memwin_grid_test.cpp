// The memory grids as widgets, without the main window: one data column at any width, the scroll
// bar settled in one pass, the breakpoint corners as pixels, and the external window's reads of
// exactly the range it shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "app/main/AutoRefresh.h"
#include "app/main/TargetOps.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "app/windows/MemoryWindowHooks.h"
#include "app/windows/ui/RamForm.h"
#include "app/windows/ui/SfrForm.h"
#include "app/windows/ui/XramForm.h"
#include "tests/platform/file_limits.h"
#include "tests/support/refresh_clock.h"

namespace {

class MemWinGridTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
};

template <class Form> void ExpectOneDataColumnAtAnyWidth() {
    Form form;
    form.show();
    std::vector<int> widths;
    for (int w = 0; w <= 100; ++w)
        widths.push_back(w);
    widths.push_back(4000);
    for (int width : widths) {
        form.resize(width, 300);
        QApplication::processEvents();
        const GridGeometry settled = form.Presenter().Geometry();
        SCOPED_TRACE(width);
        EXPECT_GE(settled.DataColumns, 1);
        EXPECT_EQ(form.Grid()->Model()->columnCount(), settled.DataColumns);
        EXPECT_EQ(form.Grid()->Model()->rowCount(), settled.RowCount);
        // The scroll bar the presenter chose is the one shown, and a second pass changes nothing.
        EXPECT_EQ(form.Grid()->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, settled.VScroll);
        form.Grid()->Resize(width, form.height());
        EXPECT_EQ(form.Presenter().Geometry().DataColumns, settled.DataColumns);
        EXPECT_EQ(form.Presenter().Geometry().VScroll, settled.VScroll);
    }
}

TEST_F(MemWinGridTest, EveryGridKeepsOneDataColumnAtAnyWidth) {
    ExpectOneDataColumnAtAnyWidth<TRamForm>();
    ExpectOneDataColumnAtAnyWidth<TSfrForm>();
    ExpectOneDataColumnAtAnyWidth<TXramForm>();
}

// The pixel colour in the grid's viewport.
QColor PixelAt(TMemoryGridView *grid, QPoint point) {
    return grid->viewport()->grab().toImage().pixelColor(point);
}

TEST_F(MemWinGridTest, CornersArePaintedAsTrianglesInTheTopRightOfTheirCells) {
    RamBreakpointType soft;
    soft.Address = 2;
    soft.Write = 1;
    ASSERT_TRUE(SetRamBreakpoint(soft));
    IdmHardBreakpoint.Address = 4;
    IdmHardBreakpoint.Read = 1;
    TRamForm form;
    form.resize(300, 300);
    form.show();
    QApplication::processEvents();
    // Empty cells (zero bytes in ASCII), so that no glyph touches the corners.
    form.MenuClick("ASCIIMemFormat");
    QApplication::processEvents();
    TMemoryGridView *grid = form.Grid();
    const QColor teal(0, 128, 128), red(255, 0, 0), background(0xFF, 0xFF, 0xF8);
    struct Case {
        int Column; // model column of the address (row 0)
        QColor Corner;
    };
    for (const Case &c : {Case{2, teal}, Case{4, red}}) {
        SCOPED_TRACE(c.Column);
        const QRect cell = grid->visualRect(grid->Model()->index(0, c.Column));
        const int right = cell.right(), top = cell.top();
        // Row i of the triangle: 7 - i pixels at the right end.
        for (int i = 0; i < CornerMarkLegs; ++i) {
            EXPECT_EQ(PixelAt(grid, {right, top + i}), c.Corner) << "row " << i;
            EXPECT_EQ(PixelAt(grid, {right - (CornerMarkLegs - 1 - i), top + i}), c.Corner) << "row " << i;
            EXPECT_EQ(PixelAt(grid, {right - (CornerMarkLegs - i), top + i}), background) << "row " << i;
        }
        EXPECT_EQ(PixelAt(grid, {right, top + CornerMarkLegs}), background);
    }
    // A cell without a breakpoint has no corner.
    const QRect plain = grid->visualRect(grid->Model()->index(0, 3));
    EXPECT_EQ(PixelAt(grid, plain.topRight()), background);
}

// A hardware-like setup: the link records what the window asks it to read.
std::vector<std::pair<uint32_t, uint32_t>> Reads;

// Runs the event loop until the window's own timer has ticked `count` more times. Connected after the
// window's slot, the counter sees each tick done.
class Ticks {
  public:
    explicit Ticks(QTimer *timer) {
        QObject::connect(timer, &QTimer::timeout, timer, [this] { ++ticks_; });
    }
    void Wait(int count) {
        const int until = ticks_ + count;
        while (ticks_ < until)
            QTest::qWait(5);
    }

  private:
    int ticks_ = 0;
};

TEST_F(MemWinGridTest, ExternalWindowReadsExactlyThePublishedRangeWhenItChanges) {
    const testing_support::HangGuard guard(120);
    Reads.clear();
    ProjectSettings.TargetType = 1;
    TargetOps.ReadXdm = [](uint32_t address, uint32_t count) { Reads.emplace_back(address, count); };
    MemoryWindowHooks.TargetReadXdm = target::ReadXdmWindow;
    XdataMemory.Data.assign(0x10000, 0);
    auto form = std::make_unique<TXramForm>();
    ASSERT_TRUE(form->Timer()->isActive());
    EXPECT_EQ(form->Timer()->interval(), XramTimerInterval);
    Ticks ticks(form->Timer());
    form->resize(650, 310);
    form->show();
    ticks.Wait(3);
    // Read at opening and again by the first tick, which has seen no column count yet.
    ASSERT_EQ(Reads.size(), 2u);
    const XramRangeType shown = LoadXramRange();
    EXPECT_EQ(Reads.front(), Reads.back());
    EXPECT_EQ(Reads.back(), std::make_pair(shown.XramLowAddr, shown.XramHighAddr - shown.XramLowAddr));
    EXPECT_EQ(shown.XramLowAddr, 0u);
    const GridViewport viewport = form->Grid()->Viewport();
    const uint32_t n = uint32_t(form->Presenter().Geometry().DataColumns);
    EXPECT_GE(shown.XramHighAddr, n * uint32_t(viewport.VisibleRows)); // every visible byte

    // Nothing changed: no read.
    const size_t before = Reads.size();
    ticks.Wait(3);
    EXPECT_EQ(Reads.size(), before);

    // Scrolled far down: the next tick reads the new range only.
    form->Grid()->ScrollToRow(1000);
    ticks.Wait(2);
    ASSERT_EQ(Reads.size(), before + 1);
    const XramRangeType scrolled = LoadXramRange();
    EXPECT_EQ(Reads.back(),
              std::make_pair(scrolled.XramLowAddr, scrolled.XramHighAddr - scrolled.XramLowAddr));
    EXPECT_EQ(scrolled.XramLowAddr, (1000 * n) & ~0xFFu);

    // Closed: nothing is read any more.
    form->close();
    form.reset();
    target::ReadXdmWindow();
    EXPECT_EQ(Reads.size(), before + 1);
}

// A run refreshes the window from the command thread while the user scrolls: every read asks for a
// range the window published whole, never the low end of one and the high end of another.
TEST_F(MemWinGridTest, ARefreshingRunReadsOnlyPublishedRangesWhileTheWindowScrolls) {
    ProjectSettings.TargetType = 1;
    static std::mutex readsLock;
    static std::set<std::pair<uint32_t, uint32_t>> read;
    read.clear();
    TargetOps.ReadXdm = [](uint32_t address, uint32_t count) {
        std::lock_guard<std::mutex> lock(readsLock);
        read.emplace(address, address + count);
    };
    MemoryWindowHooks.TargetReadXdm = target::ReadXdmWindow;
    XdataMemory.Data.assign(0x10000, 0);
    auto form = std::make_unique<TXramForm>();
    form->resize(650, 310);
    form->show();
    QApplication::processEvents();
    std::set<std::pair<uint32_t, uint32_t>> published;
    const int rows[] = {0, 1000};
    for (int row : rows) {
        form->Grid()->ScrollToRow(row);
        const XramRangeType range = LoadXramRange();
        published.emplace(range.XramLowAddr, range.XramHighAddr);
    }
    ASSERT_EQ(published.size(), 2u);
    read.clear(); // the reads while the window opened

    // Every call finds a second gone: the window is refreshed at each call.
    SetRefreshClock(testing_support::SecondPerReading);
    AutoRefreshXdm = {true, 0.0};
    std::atomic<bool> stop{false}, stopped{false};
    std::atomic<int> refreshes{0};
    std::thread run([&] {
        while (!stop) {
            RunRefresh();
            ++refreshes;
        }
        stopped = true;
    });
    for (int i = 0; i < 400 || refreshes < 50; ++i) {
        form->Grid()->ScrollToRow(rows[i % 2]);
        QApplication::processEvents();
    }
    stop = true;
    while (!stopped)
        QApplication::processEvents(); // the last refresh hands its update over
    run.join();
    SetRefreshClock(nullptr);
    form->close();
    for (const auto &range : read)
        EXPECT_EQ(published.count(range), 1u) << range.first << ".." << range.second;
}

} // namespace

// The registers panel refreshed during a long run of the demo, and the main window closed while
// such a refresh waits for the main thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <functional>
#include <thread>

#include "app/main/AutoRefresh.h"
#include "app/main/RegsPanel.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/RegsFrame.h"
#include "app/model/vars.h"
#include "platform/main_thread.h"
#include "tests/main/ui/main_window_fixture.h"
#include "tests/platform/file_limits.h"
#include "tests/support/refresh_clock.h"
#include "tests/support/wait_for.h"

namespace {

using testing_support::SecondPerReading;

using main_test::WaitFor;

const QString Unseen = "--";

// Passes the hand-overs to the main thread on to the GUI's dispatcher, counting those from other threads
// that wait for the event loop now (not yet taken up).
class CountingDispatcher : public platform::MainThreadDispatcher {
  public:
    CountingDispatcher() : inner_(platform::SetMainThreadDispatcher(this)) {}
    ~CountingDispatcher() override { platform::SetMainThreadDispatcher(inner_); }
    void Run(const std::function<void()> &fn) override {
        if (inner_->OnMainThread()) {
            inner_->Run(fn);
            return;
        }
        // Counted off as the main thread takes it up, not when its caller wakes.
        ++Waiting;
        inner_->Run([this, &fn] {
            --Waiting;
            fn();
        });
    }
    void ServePending() override { inner_->ServePending(); }
    void Post(std::function<void()> fn) override { inner_->Post(std::move(fn)); }
    bool OnMainThread() const override { return inner_->OnMainThread(); }

    std::atomic<int> Waiting{0};

  private:
    platform::MainThreadDispatcher *inner_;
};

// Counts the paints of a widget while a command runs.
class PaintsDuringRun : public QObject {
  public:
    int Count = 0;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && CommandRunning()) ++Count;
        return QObject::eventFilter(watched, event);
    }
};

class AutoRefreshWindowTest : public main_test::MainWindowFixture {
  protected:
    // At the size it opens with, the demo open.
    void SetUp() override {
        form_ = std::make_unique<TMainForm>();
        form_->show();
        ASSERT_NO_FATAL_FAILURE(OpenDemo());
        SetRefreshClock(SecondPerReading);
        AutoRefreshBank0 = {true, 0.0};
    }
    QLineEdit *Field(int bank, int r) const { return form_->Regs()->Field(RegField(8 * bank + r)); }
};

TEST_F(AutoRefreshWindowTest, LongRunRepaintsBankZeroBeforeItEnds) {
    testing_support::HangGuard guard;
    // Texts the panel never shows: whatever replaces them came from a refresh.
    for (int bank : {0, 1}) {
        for (int r = 0; r < 8; ++r)
            Field(bank, r)->setText(Unseen);
    }
    PaintsDuringRun paints;
    Field(0, 0)->installEventFilter(&paints);
    form_->Action(CTL_RUN)->trigger();
    ASSERT_TRUE(CommandRunning());
    ASSERT_TRUE(WaitFor([&] { return Field(0, 0)->text() != Unseen && paints.Count > 0; }));
    // The demo ends in an endless loop: the run is still going.
    EXPECT_TRUE(CommandRunning());
    for (int r = 0; r < 8; ++r) {
        EXPECT_NE(Field(0, r)->text(), Unseen) << r;
        EXPECT_EQ(Field(1, r)->text(), Unseen) << r; // bank 1 waits for the end of the command
    }
    form_->Action(CTL_STOP)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    EXPECT_NE(Field(1, 0)->text(), Unseen);
    EXPECT_EQ(Field(0, 0)->text().toStdString(), CurrentFieldText(RegField(0)));
}

TEST_F(AutoRefreshWindowTest, ClosingTheWindowWhileARefreshWaitsEndsCleanly) {
    testing_support::HangGuard guard;
    static std::atomic<int> updates;
    updates = 0;
    const auto update = MainHooks.AutoRefreshViews[AR_BANK0];
    MainHooks.AutoRefreshViews[AR_BANK0] = [update] {
        ++updates;
        update();
    };
    CountingDispatcher handOvers;
    form_->Action(CTL_RUN)->trigger();
    ASSERT_TRUE(WaitFor([] { return updates > 0; }));
    // The event loop stands still until the next refresh waits for it.
    const int seen = updates;
    ASSERT_TRUE(
        testing_support::WaitFor([&handOvers] { return handOvers.Waiting != 0; }, testing_support::Nap));
    form_->close();
    EXPECT_GT(updates, seen); // the waiting refresh was served, the panel still there
    EXPECT_FALSE(CommandRunning());
    EXPECT_FALSE(ProjectReady());
    form_.reset();
    QApplication::processEvents();
    EXPECT_FALSE(CommandRunning());
}

} // namespace

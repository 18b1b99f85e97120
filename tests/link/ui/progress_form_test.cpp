// The progress box of a session start, and a worker's message box while the GUI thread waits for the
// target lock.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/link/TargetLock.h"
#include "app/link/ui/ProgressForm.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressForm, ShowsTheStepAndTheGauge) {
    std::unique_ptr<ProgressView> view = CreateProgressForm();
    auto *form = dynamic_cast<TProgressForm *>(view.get());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    view->SetCaption("Program memory upload. Please wait...");
    view->SetPercent(42);
    EXPECT_EQ(form->ProgressCaption->text(), "Program memory upload. Please wait...");
    EXPECT_EQ(form->ProgressBar->value(), 42);
    view->SetPercent(250);
    EXPECT_EQ(form->ProgressBar->value(), 100);
    if (const char *path = std::getenv("LINK_PROGRESS_PNG")) {
        view->SetPercent(37);
        form->grab().save(path);
    }
}

// The worker owns the lock and shows a connection message, which runs on the GUI thread; the GUI thread
// meanwhile waits for the lock. The message stays up a while, then is answered; nothing deadlocks.
TEST(ProgressForm, WorkerMessageWhileTheGuiThreadWaitsForTheLock) {
    std::atomic<bool> holding{false};
    platform::MessageAnswer answer = platform::MessageAnswer::Retry;
    std::thread worker([&] {
        TargetLock();
        holding = true;
        answer = platform::ShowMessage("Connection error", "No connection with Qelbrin.",
                                       platform::MessageKind::Error, platform::MessageButtons::RetryCancel);
        TargetUnlock();
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Answer the box once it has been up for a while.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                EXPECT_EQ(static_cast<QAbstractButton *>(box->defaultButton()),
                          box->button(QMessageBox::Cancel));
                QTimer::singleShot(300, box, [box] { box->button(QMessageBox::Retry)->click(); });
                poll.stop();
            }
        }
    });
    poll.start(10);
    TargetLock();
    TargetUnlock();
    worker.join();
    EXPECT_EQ(answer, platform::MessageAnswer::Retry);
}

} // namespace

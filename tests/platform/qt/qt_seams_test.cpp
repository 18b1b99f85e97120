#include "platform/main_thread.h"
#include "platform/messages.h"
#include "platform/qt/qt_seams.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

// Qt's font set-up keeps fontconfig's caches until the process ends.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace platform {
namespace {

class QtSeams : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "platform_qt_tests";
        static char *argv[] = {name, nullptr};
        // One application per process, whichever suite comes first.
        app = qobject_cast<QApplication *>(QCoreApplication::instance());
        if (app == nullptr) app = new QApplication(argc, argv);
        qt::InstallQtSeams();
    }

    // Keeps the GUI thread serving until `done`, as the event loop would.
    static void ServeUntil(const std::atomic<bool> &done) {
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Clicks `button` of the next message box that opens, remembering its caption and text.
    void ClickWhenShown(QMessageBox::StandardButton button) {
        auto *timer = new QTimer(app);
        QObject::connect(timer, &QTimer::timeout, [this, timer, button] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (!box || !box->isVisible()) continue;
                caption = box->windowTitle().toStdString();
                text = box->text().toStdString();
                defaultButton = box->standardButton(box->defaultButton());
                timer->deleteLater();
                box->button(button)->click();
                return;
            }
        });
        timer->start(5);
    }

    static inline QApplication *app = nullptr;
    std::string caption;
    std::string text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

TEST_F(QtSeams, HandOverRunsOnTheGuiThread) {
    std::atomic<bool> done{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        RunOnMainThread([&] { ranOn = std::this_thread::get_id(); });
        done = true;
    });
    ServeUntil(done);
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(QtSeams, WaitingGuiThreadServesOnlyHandOvers) {
    // Other work already waits in the GUI thread's queue: a queued call and a posted timer.
    bool queuedCallRan = false, timerRan = false;
    QMetaObject::invokeMethod(
        app, [&] { queuedCallRan = true; }, Qt::QueuedConnection);
    QTimer::singleShot(0, app, [&] { timerRan = true; });
    std::atomic<bool> handedOver{false}, done{false};
    std::thread worker([&] {
        RunOnMainThread([&] { handedOver = true; });
        done = true;
    });
    while (!done)
        ServeMainThreadRequests();
    worker.join();
    EXPECT_TRUE(handedOver);
    // The waiting loop ran the hand-over and nothing else ...
    EXPECT_FALSE(queuedCallRan);
    EXPECT_FALSE(timerRan);
    // ... which the event loop still runs afterwards.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(queuedCallRan);
    EXPECT_TRUE(timerRan);
}

TEST_F(QtSeams, MessageFromAWorkerIsABoxOnTheGuiThread) {
    ClickWhenShown(QMessageBox::No);
    std::atomic<bool> done{false};
    MessageAnswer answer = MessageAnswer::Ok;
    std::thread worker([&] {
        answer = ShowMessage("Flash", "Erase the chip ?", MessageKind::Warning, MessageButtons::YesNo);
        done = true;
    });
    ServeUntil(done);
    worker.join();
    EXPECT_EQ(answer, MessageAnswer::No);
    EXPECT_EQ(caption, "Flash");
    EXPECT_EQ(text, "Erase the chip ?");
    EXPECT_EQ(defaultButton, QMessageBox::Yes);
}

TEST_F(QtSeams, MessageOnTheGuiThread) {
    ClickWhenShown(QMessageBox::Retry);
    EXPECT_EQ(ShowMessage("Link", "lost", MessageKind::Error, MessageButtons::RetryCancel),
              MessageAnswer::Retry);
    EXPECT_EQ(text, "lost");
}

// The flash questions break their lines with LF CR: the box shows one break, not an empty line.
TEST_F(QtSeams, BoxDrawsLfCrAsOneLineBreak) {
    ClickWhenShown(QMessageBox::Yes);
    EXPECT_EQ(ShowMessage("Warning", "This device is not supported.\n\rDo you want continue ?",
                          MessageKind::Warning, MessageButtons::YesNo),
              MessageAnswer::Yes);
    EXPECT_EQ(text, "This device is not supported.\nDo you want continue ?");
}

} // namespace
} // namespace platform

// The progress box of a session start, painted as the steps advance and while the session waits for the
// board, and a worker's message box while the GUI thread waits for the target lock.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "app/link/FlashEngine.h"
#include "app/link/FlashProgramming.h"
#include "app/link/TargetLock.h"
#include "app/link/UsbTransfer.h"
#include "app/link/ui/ProgressForm.h"
#include "platform/messages.h"
#include "tests/link/LinkBench.h"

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

// What the box's caption and gauge showed each time they were painted, with the number of questions
// asked by then.
class PaintLog : public QObject {
  public:
    PaintLog(TProgressForm &form, const platform::MessageRecorder *messages = nullptr)
        : form_(form), messages_(messages) {
        form.ProgressCaption->installEventFilter(this);
        form.ProgressBar->installEventFilter(this);
    }
    struct Paint {
        bool OfCaption; // else of the gauge
        std::string Caption;
        int Percent;
        size_t Questions;
    };
    std::vector<Paint> paints;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            paints.push_back({watched == form_.ProgressCaption, form_.ProgressCaption->text().toStdString(),
                              form_.ProgressBar->value(),
                              messages_ != nullptr ? messages_->Texts().size() : 0});
        return false;
    }

  private:
    TProgressForm &form_;
    const platform::MessageRecorder *messages_;
};

// The session start keeps the main thread from the moment the box is created: the box is on the
// screen and painted then, and every step paints its caption and gauge at once, with no event loop
// turning in between.
TEST(ProgressForm, TheStepsPaintTheBoxAsTheyAdvance) {
    std::unique_ptr<ProgressView> view = CreateProgressForm();
    auto &form = dynamic_cast<TProgressForm &>(*view);
    PaintLog log(form);
    view->SetCaption("Flash Erase Chip. Please wait...");
    view->SetPercent(40);
    bool captionPainted = false, gaugePainted = false;
    for (const PaintLog::Paint &paint : log.paints) {
        captionPainted = captionPainted || paint.Caption == "Flash Erase Chip. Please wait...";
        gaugePainted = gaugePainted || paint.Percent == 40;
    }
    EXPECT_TRUE(captionPainted) << "the caption was never painted";
    EXPECT_TRUE(gaugePainted) << "the gauge was never painted";
}

// A step that waits on the board (a chip that never reports ready): what needs painting meanwhile (here
// the caption, marked as a display marks a window it uncovered) is painted during the wait, before the
// step gives up and asks its question.
TEST(ProgressForm, AWaitOnTheBoardLetsTheBoxPaint) {
    qlbsim::BoardConfig config;
    config.version = "3.05";
    config.flash = qlbsim::FlashChipConfig{0xBF, 0xB5, 17, {}, 3};
    config.flash->neverReady = true;
    linktest::BoardBench bench(config);
    board::LoadFlashDevices(FlashDevices, VEXO_SOURCE_DATA_DIR "/FLASH");
    ASSERT_TRUE(SelectFlashDevice("SST39SF010A"));
    FlashDevices[size_t(CurrentFlashDevice)].Timeout = 50;
    ProjectSettings.QlbVersion = "3.05";
    ProjectSettings.FlashEnable = 1;
    ProjectSettings.Architecture = ARCH_GARRET;
    ProjectSettings.FlashOptions[FO_ERASE_SECTOR] = 1;
    InstallFlashSteps();
    bench.Image(0x400, 0x5A);
    bench.messages.Answer(platform::MessageAnswer::No);

    // The session's box. The erase step paints its caption and its gauge at 0, then waits on the chip:
    // the caption is marked for painting once the step has painted, so that only the wait can paint it.
    class Box : public ProgressView {
      public:
        Box(const platform::MessageRecorder &messages)
            : view(CreateProgressForm()), form(dynamic_cast<TProgressForm &>(*view)), log(form, &messages) {}
        void SetCaption(const std::string &caption) override { view->SetCaption(caption); }
        void SetPercent(int percent) override {
            view->SetPercent(percent);
            if (form.ProgressCaption->text() != "Flash Erase Sectors. Please wait..." || markedAt != SIZE_MAX)
                return;
            markedAt = log.paints.size();
            form.ProgressCaption->update();
        }
        std::unique_ptr<ProgressView> view;
        TProgressForm &form;
        PaintLog log;
        size_t markedAt = SIZE_MAX;
    } box(bench.messages);
    ASSERT_TRUE(UsbConnect());
    UsbTransferProgram(&box);
    ASSERT_NE(box.markedAt, SIZE_MAX) << "the erase step did not run";
    ASSERT_EQ(bench.messages.Texts().size(), 1u);
    EXPECT_EQ(bench.messages.Texts()[0], "Flash timeout (0x000000).\n\rDo you want continue ?");
    bool paintedInTheWait = false;
    for (size_t i = box.markedAt; i < box.log.paints.size(); ++i)
        paintedInTheWait =
            paintedInTheWait || (box.log.paints[i].OfCaption && box.log.paints[i].Questions == 0);
    EXPECT_TRUE(paintedInTheWait) << "the box was not painted while the step waited on the chip";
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

#include "app/link/ui/ProgressForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include "app/link/LinkHooks.h"
#include "platform/qt/form_size.h"

namespace {

// The box on the screen now; the link's waits keep it drawn.
TProgressForm *ShownForm = nullptr;
// When the waits last let the windows paint; invalid: a step has advanced since.
QElapsedTimer LastPaint;

// Paints what waits to be painted (the box's own expose first of all) and nothing else: no input, no
// timer and no socket is served in the middle of a board exchange.
void PaintPending() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    LastPaint.start();
}

// Called by the link while it waits for the board on the main thread. A wait paints at once after a
// step advanced, and then every 20 ms, so that a transfer of many quick exchanges keeps its speed.
void KeepProgressDrawn() {
    if (ShownForm == nullptr) return;
    if (LastPaint.isValid() && LastPaint.elapsed() < 20) return;
    PaintPending();
}

} // namespace

TProgressForm::TProgressForm()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      ProgressCaption(new QLabel(this)), ProgressBar(new QProgressBar(this)) {
    setObjectName("ProgressForm");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ProgressCaption);
    layout->addWidget(ProgressBar);
    SetFormSize(this, {360, 80});
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    setStyleSheet("#ProgressForm { border: 1px solid palette(dark); }");
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ShownForm = this;
    LastPaint.invalidate();
    LinkHooks.KeepDrawn = KeepProgressDrawn;
}

TProgressForm::~TProgressForm() {
    if (ShownForm != this) return;
    ShownForm = nullptr;
    LinkHooks.KeepDrawn = nullptr;
}

void TProgressForm::SetCaption(const std::string &caption) {
    ProgressCaption->setText(QString::fromStdString(caption));
    repaint();
    LastPaint.invalidate();
}

void TProgressForm::SetPercent(int percent) {
    ProgressBar->setValue(std::min(percent, 100));
    ProgressBar->repaint();
    LastPaint.invalidate();
}

void TProgressForm::ShowAndPaint() {
    show();
    // A window paints only once the display has shown it (exposed it); the session start that
    // follows keeps the main thread, so the box waits for that here. The bound ends a display that
    // never answers.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() != nullptr && !windowHandle()->isExposed() && waited.elapsed() < 2000) {
        PaintPending();
        if (!windowHandle()->isExposed()) QThread::msleep(1);
    }
    repaint();
}

std::unique_ptr<ProgressView> CreateProgressForm() {
    auto form = std::make_unique<TProgressForm>();
    form->ShowAndPaint();
    return form;
}

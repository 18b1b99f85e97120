#include "app/link/ui/ProgressForm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

TProgressForm::TProgressForm()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      ProgressCaption(new QLabel(this)), ProgressBar(new QProgressBar(this)) {
    setObjectName("ProgressForm");
    setFixedSize(360, 80);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ProgressCaption);
    layout->addWidget(ProgressBar);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    setStyleSheet("#ProgressForm { border: 1px solid palette(dark); }");
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TProgressForm::SetCaption(const std::string &caption) {
    ProgressCaption->setText(QString::fromStdString(caption));
    repaint();
}

void TProgressForm::SetPercent(int percent) {
    ProgressBar->setValue(std::min(percent, 100));
    ProgressBar->repaint();
}

std::unique_ptr<ProgressView> CreateProgressForm() {
    auto form = std::make_unique<TProgressForm>();
    form->show();
    form->repaint();
    return form;
}

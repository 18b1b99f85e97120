#pragma once
// Answers the message boxes of the real message seam as they show, after a look at each. Whatever the
// look finds, the box closes: a failed check never leaves a modal box waiting for ever.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

namespace link_ui_test {

class BoxAnswerer {
  public:
    // `look` sees each shown box once and answers it (a click on one of its buttons); a box it leaves
    // open is cancelled.
    explicit BoxAnswerer(std::function<void(QMessageBox *)> look) : look_(std::move(look)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { LookAtShownBoxes(); });
        timer_.start(5);
    }
    int Seen() const { return seen_; }

  private:
    void LookAtShownBoxes() {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(window);
            if (box == nullptr || !box->isVisible()) continue;
            ++seen_;
            look_(box);
            if (box->isVisible()) box->done(QMessageBox::Cancel);
        }
    }
    std::function<void(QMessageBox *)> look_;
    QTimer timer_;
    int seen_ = 0;
};

} // namespace link_ui_test

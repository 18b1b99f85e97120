#pragma once
// Acts on the modal windows that open while a call runs: each action gets the next one that opens. A
// modal window that opens when no action is left, or stays open after its action, is a failure and is
// closed, so a test never hangs.

#include <deque>
#include <functional>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

class ModalDriver {
  public:
    using Action = std::function<void(QWidget *)>;

    explicit ModalDriver(std::deque<Action> actions) : actions_(std::move(actions)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    size_t Done() const { return done_; }

    // What a user does to one control, found by its objectName.
    template <class W = QWidget> static W *Control(QWidget *window, int id) {
        W *w = window->findChild<W *>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    static void Focus(QWidget *window, int id) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(Control(window, id), &in);
    }
    static void Type(QWidget *window, int id, const QString &text) {
        Focus(window, id);
        auto *edit = Control<QLineEdit>(window, id);
        edit->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }
    static void Choose(QWidget *window, int id, int index) {
        auto *combo = Control<QComboBox>(window, id);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    static QString Text(QWidget *window, int id) { return Control<QLineEdit>(window, id)->text(); }

  private:
    void Poll() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal == last_ && ++polls_ == kStalePolls) {
            ADD_FAILURE() << "a modal window left open: " << modal->windowTitle().toStdString();
            if (auto *dialog = qobject_cast<QDialog *>(modal)) dialog->reject();
        }
        if (!modal || modal == last_) return;
        last_ = modal;
        polls_ = 0;
        if (actions_.empty()) {
            ADD_FAILURE() << "an unexpected modal window: " << modal->windowTitle().toStdString();
            if (auto *dialog = qobject_cast<QDialog *>(modal)) dialog->reject();
            return;
        }
        Action action = std::move(actions_.front());
        actions_.pop_front();
        ++done_;
        action(modal);
    }

    static constexpr int kStalePolls = 2000; // ten seconds

    QTimer timer_;
    int polls_ = 0;
    std::deque<Action> actions_;
    QPointer<QWidget> last_;
    size_t done_ = 0;
};

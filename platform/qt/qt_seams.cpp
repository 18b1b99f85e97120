#include "platform/qt/qt_seams.h"

#include "platform/main_thread.h"
#include "platform/messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace platform::qt {

namespace {

// Receives the hand-overs, so that a waiting GUI thread can serve exactly these and no other event.
QPointer<QObject> receiver;
QPointer<QObject> postReceiver;

bool OnGuiThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The hand-overs waiting for the GUI thread. They are ordered by this mutex, not by Qt's queue, so every
// tool that checks threads sees the order; a queued call only wakes the GUI thread.
struct HandOver {
    const std::function<void()> *fn;
    std::exception_ptr error{};
    bool done = false;
};
std::mutex handOverMutex;
std::condition_variable handOverDone;
std::deque<HandOver *> handOvers;

// Ends hand-overs: runs them (on the GUI thread), or only releases their callers when the receiver is
// gone and nothing will run them any more.
void FinishHandOvers(bool run) {
    for (;;) {
        HandOver *handOver = nullptr;
        {
            std::lock_guard lock(handOverMutex);
            if (handOvers.empty()) return;
            handOver = handOvers.front();
            handOvers.pop_front();
        }
        if (run) {
            try {
                (*handOver->fn)();
            } catch (...) {
                handOver->error = std::current_exception();
            }
        }
        {
            std::lock_guard lock(handOverMutex);
            handOver->done = true;
        }
        handOverDone.notify_all();
    }
}

void RunHandOvers() {
    FinishHandOvers(true);
}

void ReleaseHandOvers() {
    FinishHandOvers(false);
}

class QtDispatcher : public MainThreadDispatcher {
  public:
    void Run(const std::function<void()> &fn) override {
        if (!QCoreApplication::instance() || !receiver || OnGuiThread()) {
            fn();
            return;
        }
        HandOver handOver{&fn};
        {
            std::lock_guard lock(handOverMutex);
            handOvers.push_back(&handOver);
        }
        QMetaObject::invokeMethod(receiver, &RunHandOvers, Qt::QueuedConnection);
        std::unique_lock lock(handOverMutex);
        handOverDone.wait(lock, [&] { return handOver.done; });
        if (handOver.error) std::rethrow_exception(handOver.error);
    }

    void ServePending() override {
        if (receiver && OnGuiThread()) QCoreApplication::sendPostedEvents(receiver, QEvent::MetaCall);
    }

    // Posted work goes to an object of its own: serving hand-overs must not run it.
    void Post(std::function<void()> fn) override {
        if (!QCoreApplication::instance() || !postReceiver) {
            fn();
            return;
        }
        QMetaObject::invokeMethod(postReceiver, std::move(fn), Qt::QueuedConnection);
    }

    bool OnMainThread() const override { return QCoreApplication::instance() && OnGuiThread(); }
};

QMessageBox::Icon IconOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Question:
        return QMessageBox::Question;
    case MessageKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case MessageButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton ButtonOf(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Yes:
        return QMessageBox::Yes;
    case MessageAnswer::No:
        return QMessageBox::No;
    case MessageAnswer::Retry:
        return QMessageBox::Retry;
    case MessageAnswer::Cancel:
        return QMessageBox::Cancel;
    case MessageAnswer::Ok:
        break;
    }
    return QMessageBox::Ok;
}

MessageAnswer AnswerOf(int button, MessageButtons buttons) {
    switch (button) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Retry:
        return MessageAnswer::Retry;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    default:
        break;
    }
    // Closed by Escape or the window's close button.
    return buttons == MessageButtons::Ok      ? MessageAnswer::Ok
           : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                              : MessageAnswer::Cancel;
}

// The windows that may own a box, in the order they were last shown: a modal window and a stay-on-top
// one (the settings dialog, the progress box of a session start).
class ShownWindows : public QObject {
  public:
    using QObject::QObject;

    // The one shown last that is still visible, else none.
    QWidget *Latest() const {
        for (auto window = order_.rbegin(); window != order_.rend(); ++window)
            if (*window != nullptr && (*window)->isVisible()) return *window;
        return nullptr;
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Show) return false;
        auto *window = qobject_cast<QWidget *>(watched);
        if (window == nullptr || !window->isWindow() || window->windowType() == Qt::ToolTip ||
            window->windowType() == Qt::Popup ||
            !(window->isModal() || (window->windowFlags() & Qt::WindowStaysOnTopHint)))
            return false;
        std::erase_if(order_, [window](const QPointer<QWidget> &w) { return w == nullptr || w == window; });
        order_.emplace_back(window);
        return false;
    }

  private:
    std::vector<QPointer<QWidget>> order_;
};
QPointer<ShownWindows> shownWindows;

// A box opened while a stay-on-top window is up (the progress box of a session start) would open
// behind it, and one opened under a modal window could not be reached: such a box is owned by the
// window of the two kinds shown last. A session start from the settings dialog shows its progress box
// while the dialog, also stay on top, is still up; the box then goes with the progress box.
QWidget *BoxOwner() {
    if (QWidget *latest = shownWindows ? shownWindows->Latest() : nullptr) return latest;
    return QApplication::activeWindow();
}

// Centres a box over its owner when it is shown: changing its flags took the dialog's own centring away.
class CentreOnShow : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *box = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && box != nullptr && box->parentWidget() != nullptr)
            box->move(box->parentWidget()->frameGeometry().center() - box->rect().center());
        return false;
    }
};

// A box owned by a stay-on-top window stays on top too, centred over its owner.
void KeepOverOwner(QMessageBox &box) {
    QWidget *owner = box.parentWidget();
    if (owner == nullptr || !(owner->windowFlags() & Qt::WindowStaysOnTopHint)) return;
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.installEventFilter(new CentreOnShow(&box));
}

QString BoxText(std::string_view text) {
    const std::string shown = ShownLineBreaks(text);
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

class QtMessages : public MessageHandler {
  public:
    MessageAnswer Show(std::string_view caption, std::string_view text, MessageKind kind,
                       MessageButtons buttons) override {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return ShowMessageOnStandardError(caption, text, kind, buttons);
        MessageAnswer answer = DefaultAnswer(buttons);
        RunOnMainThread([&] {
            QMessageBox box(IconOf(kind),
                            QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                            BoxText(text), ButtonsOf(buttons), BoxOwner());
            KeepOverOwner(box);
            box.setDefaultButton(ButtonOf(DefaultAnswer(buttons)));
            answer = AnswerOf(box.exec(), buttons);
        });
        return answer;
    }
    MessageAnswer ShowDetails(std::string_view caption, std::string_view text, std::string_view details,
                              MessageKind kind) override {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return MessageHandler::ShowDetails(caption, text, details, kind);
        RunOnMainThread([&] {
            QMessageBox box(IconOf(kind),
                            QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
                            BoxText(text), QMessageBox::Ok, BoxOwner());
            KeepOverOwner(box);
            box.setDetailedText(QString::fromUtf8(details.data(), static_cast<qsizetype>(details.size())));
            box.exec();
        });
        return MessageAnswer::Ok;
    }
};

} // namespace

void InstallQtSeams() {
    static QtDispatcher dispatcher;
    static QtMessages messages;
    if (!receiver) {
        receiver = new QObject(QCoreApplication::instance());
        // Its queued calls go with it: the callers still waiting must not wait for ever.
        QObject::connect(receiver, &QObject::destroyed, &ReleaseHandOvers);
    }
    if (!postReceiver) postReceiver = new QObject(QCoreApplication::instance());
    if (!shownWindows) {
        shownWindows = new ShownWindows(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(shownWindows);
    }
    SetMainThreadDispatcher(&dispatcher);
    SetMessageHandler(&messages);
}

} // namespace platform::qt

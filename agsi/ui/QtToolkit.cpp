#include "agsi/ui/QtToolkit.h"

#include "agsi/dialog/presenters.h"
#include "agsi/ui/DialogView.h"
#include "platform/qt/form_size.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

namespace agsi {

namespace {

bool OnApplicationThread() {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

class QtDialogWindow : public DialogWindow {
  public:
    explicit QtDialogWindow(DialogView *view) : view_(view) {}
    ~QtDialogWindow() override {
        if (!view_) return;
        view_->Detach();
        view_->hide();
        view_->deleteLater(); // the window may be inside one of its own handlers
    }
    AgsiWindow Handle() const override { return reinterpret_cast<AgsiWindow>(view_.data()); }
    void SetUp() override { view_->Presenter().SetUp(*view_); }
    // A place kept on a larger screen, or on one no longer there, is brought inside the screen.
    void MoveTo(int32_t left, int32_t top) override {
        view_->move(left, top);
        KeepOnScreen(view_);
    }
    void SetCaption(const std::string &caption) override {
        view_->setWindowTitle(QString::fromStdString(caption));
    }
    void Refresh() override {
        if (view_) view_->Presenter().Refresh(*view_);
    }
    void Show() override {
        if (view_) view_->show();
    }
    DialogRect Rect() const override {
        if (!view_) return {-1, -1, -1, -1};
        const QRect r = view_->frameGeometry();
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }

  private:
    QPointer<DialogView> view_;
};

// Dialogs still open when the application ends close while its widgets still work.
void CloseAllDialogs() {
    for (int c = 0; c < static_cast<int>(DialogClass::Count); ++c) {
        const DialogClass dialog = static_cast<DialogClass>(c);
        DlgKill(dialog, InfoOf(dialog).entry->state);
    }
}

std::unique_ptr<DialogWindow> CreateWindow(DialogClass dialog, const PeripheralMenuEntry &) {
    if (!OnApplicationThread()) return nullptr;
    std::unique_ptr<DialogPresenter> presenter = MakePresenter(dialog);
    if (!presenter) return nullptr;
    static bool cleanupAdded = false;
    if (!cleanupAdded) {
        qAddPostRoutine(CloseAllDialogs);
        cleanupAdded = true;
    }
    auto *view = new DialogView(dialog, std::move(presenter));
    // Qt creates a window before it sizes it to its content: a busy window manager's late word on that
    // first size (640 x 480) would otherwise be taken as the window's. The size its content asks for,
    // whole (adjustSize would cut it to two thirds of a small screen's width: at 192 dpi). The window is
    // made (not shown) at once, so that a kept place given before it shows is its frame's as Qt then knows
    // the frame.
    view->resize(view->sizeHint());
    view->winId();
    return std::make_unique<QtDialogWindow>(view);
}

void Beep() {
    if (OnApplicationThread()) QApplication::beep();
}

void ShowError(const char *caption, const char *text) {
    if (!OnApplicationThread()) return;
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(caption), QString::fromUtf8(text),
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

const DialogToolkit Toolkit = {CreateWindow, Beep, ShowError};

} // namespace

const DialogToolkit &QtDialogToolkit() {
    return Toolkit;
}

} // namespace agsi

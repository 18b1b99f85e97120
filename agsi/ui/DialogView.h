// A peripheral dialog as a Qt window, built from its presenter's control table: each widget's objectName
// is its control id. A parentless, modeless top-level window; the close box and Escape close it, Enter does
// nothing. It opens inside its screen's available area, its controls scrolling where they need more room.
#pragma once

#include "agsi/dialog/presenter.h"
#include "agsi/dialogs.h"

#include <QDialog>

#include <map>
#include <memory>

class QWidget;

namespace agsi {

class DialogView : public QDialog, public DialogSink {
  public:
    DialogView(DialogClass dialog, std::unique_ptr<DialogPresenter> presenter);

    DialogPresenter &Presenter() { return *presenter_; }
    // From now on the window calls nothing of the plug-in: the framework has closed the dialog.
    void Detach() { detached_ = true; }

    void SetText(int id, const std::string &text) override;
    std::string Text(int id) const override;
    void SetChecked(int id, bool checked) override;
    bool Checked(int id) const override;
    void SetIndex(int id, int index) override;
    void SetEnabled(int id, bool enabled) override;

    void accept() override {}
    void reject() override { close(); }

  protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Build();
    QWidget *Control(int id) const;

    DialogClass dialog_;
    std::unique_ptr<DialogPresenter> presenter_;
    std::map<int, QWidget *> controls_;
    bool detached_ = false;
};

} // namespace agsi

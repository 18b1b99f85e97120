#pragma once
// "Go to address..": a read-only address field that a double-click makes writable, and "Go to",
// which shows the address's page and row in the external data memory window when it is still open.

#include <QWidget>

#include "app/windows/XramDialogs.h"

class QLineEdit;
class QPushButton;

class TXRAMGotoForm : public QWidget {
    Q_OBJECT

  public:
    explicit TXRAMGotoForm(QWidget *owner);

    QLineEdit *Edit() const { return ViewAddrEdit; }
    QPushButton *Button() const { return OkButton; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void ViewAddrEditExit();
    void OkButtonClick();
    void ShowForm();

    XramGotoForm Form;
    QLineEdit *ViewAddrEdit;
    QPushButton *OkButton;
};

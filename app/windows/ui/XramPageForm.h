#pragma once
// "External Data Memory page": a spin edit of the page 0..255 and OK, which shows that page in the
// external data memory window when it is still open.

#include <QWidget>

#include "app/windows/XramDialogs.h"

class QPushButton;
class QSpinBox;

class TXramPageForm : public QWidget {
    Q_OBJECT

  public:
    explicit TXramPageForm(QWidget *owner);

    QSpinBox *Edit() const { return PageEdit; }
    QPushButton *Button() const { return OkButton; }

  private:
    void OkButtonClick();

    XramPageForm Form;
    QSpinBox *PageEdit;
    QPushButton *OkButton;
};

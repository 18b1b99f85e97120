#pragma once
// "External Data Memory page": a spin edit of the page 0..255 and OK, which shows that page in the
// external data memory window when it is still open. An MDI child with a fixed single border and no
// border icons.

#include <QWidget>

#include "app/windows/XramDialogs.h"

class QMdiArea;
class QPushButton;
class QSpinBox;

class TXramPageForm : public QWidget {
    Q_OBJECT

  public:
    TXramPageForm();

    QSpinBox *Edit() const { return PageEdit; }
    QPushButton *Button() const { return OkButton; }

  private:
    void OkButtonClick();

    XramPageForm Form;
    QSpinBox *PageEdit;
    QPushButton *OkButton;
};

// Opens the page dialog as a child of `area`, centred in it; without an area, as a window of its own.
TXramPageForm *ShowXramPageForm(QMdiArea *area);

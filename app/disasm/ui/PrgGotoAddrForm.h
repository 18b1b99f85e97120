#pragma once
// "Go to address..": a small tool window over the main window with the program counter as an
// address text; double-click the field to type another address, then Enter or "Ok" shows it in
// the program window and closes the dialog (a text that is no number is reported and stays). Every
// choice of the menu item opens a new one.

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/disasm/GotoAddress.h"

class QLineEdit;
class QPushButton;

class TPrgGotoAddrForm : public QWidget {
    Q_OBJECT

  public:
    // Centred on `mainWindow`, which it stays with when the program window closes. `pc` and
    // `codeLength`: the program counter and the code length the program window shows.
    TPrgGotoAddrForm(QWidget *mainWindow, uint32_t pc, size_t codeLength);

    QLineEdit *Edit() const { return GotoAddrEdit; }
    QPushButton *Button() const { return OkButton; }

  signals:
    // "Ok" with an address within code memory.
    void GotoAddress(uint32_t address);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void GotoAddrEditDblClick();
    void GotoAddrEditExit();
    void OkButtonClick();
    // The conversion error of a text that is no number; the field stays as it is.
    void ReportNotANumber(const std::string &typed);
    void SetEditing(bool editing);

    QLineEdit *GotoAddrEdit;
    QPushButton *OkButton;
    GotoAddressField Field;
};

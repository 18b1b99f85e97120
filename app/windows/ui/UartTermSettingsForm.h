#pragma once
// The settings dialog of a terminal's PC port: six combo boxes over the channel's six fields, OK
// and Cancel. New settings take effect at the next Connect.

#include <QDialog>
#include <array>
#include <functional>

#include "app/model/VexoTypes.h"

class QComboBox;
class QPushButton;

class TUartTermSettingsForm : public QDialog {
    Q_OBJECT

  public:
    void OkButtonClick();
    void CancelButtonClick();

    std::array<QComboBox *, 6> ComboBoxes; // in the dialog's order (TermSettingsBoxes)
    QPushButton *OkButton;
    QPushButton *CancelButton;
    // The terminal's status bar, refreshed after OK.
    std::function<void()> StatusBarChanged;

  protected:
    TUartTermSettingsForm(TerminalSettingsType &settings, const char *caption, QWidget *parent);

  private:
    void FormCreate();
    TerminalSettingsType &settings_;
};

class TUart0TermSettingsForm : public TUartTermSettingsForm {
    Q_OBJECT
  public:
    explicit TUart0TermSettingsForm(QWidget *parent = nullptr);
};

class TUart1TermSettingsForm : public TUartTermSettingsForm {
    Q_OBJECT
  public:
    explicit TUart1TermSettingsForm(QWidget *parent = nullptr);
};

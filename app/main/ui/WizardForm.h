#pragma once
// The new-project wizard: ten pages over a WizardModel and WizardSettings. Modeless, on top, one at a
// time.

#include <QWidget>
#include <array>

#include "app/main/ProjectWizard.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TFlashPanelView;
class TRomPanelView;

class TWizardForm : public QWidget {
  public:
    explicit TWizardForm(QWidget *parent);
    ~TWizardForm() override;

    WizardModel Model;
    QStackedWidget *Pages;
    QPushButton *BackButton, *NextButton, *CancelButton;
    // Type, Communication, Chain.
    QRadioButton *SimulatorRadio, *HardwareRadio;
    QCheckBox *DownloadCheck, *UploadCheck, *FlashUploadCheck;
    std::array<QRadioButton *, 3> InterfaceRadios;
    QRadioButton *WyrlRadio, *JtagRadio;
    QSpinBox *IrPrefixSpin, *IrPostfixSpin, *DrPrefixSpin, *DrPostfixSpin, *ClockSpin;
    // Architecture.
    QComboBox *CpuListComboBox;
    QLabel *ArchitectureValue, *CodeSpaceValue, *FeaturesValue, *PeripheralsValue;
    // Bank.
    QCheckBox *CodeBankingCheck;
    QComboBox *BankCountComboBox;
    QLineEdit *BankRegisterEdit, *BankSwitchEdit;
    QListWidget *BankList;
    // Name, Source.
    QLineEdit *ProjectNameEdit, *DirectoryEdit;
    QSpinBox *CodeSizeSpin;
    QCheckBox *UseCodeFileCheck, *RunToMainCheck;
    QLineEdit *CodeFileEdit;
    QButtonGroup *FileTypeGroup;
    TRomPanelView *RomView;
    TFlashPanelView *FlashView;

    void NextButtonClick();
    void BackButtonClick();
    // Leaves a bank field being edited (the register field when `registerField`).
    void LeaveBankField(bool registerField);

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void ShowPage();
    void TakePage();
    void ChainUpdate();
    void ArchChange();
    void RebuildBankList(int select);
    void SourceUpdate();
    void SourceFilterUpdate();
    int topic_ = 2000;
};

// The open wizard, nullptr when none.
TWizardForm *WizardForm();
// Creates the wizard, or raises the one that is open.
TWizardForm *ShowWizardForm(QWidget *parent);

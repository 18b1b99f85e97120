#pragma once
// The project settings dialog: six pages over a SettingsModel. Modeless, on top, one instance.

#include <QWidget>
#include <array>

#include "app/main/SettingsModel.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TFlashPanelView;
class TRomPanelView;

class TSettingsForm : public QWidget {
    Q_OBJECT

  public:
    explicit TSettingsForm(QWidget *parent);
    ~TSettingsForm() override;

    SettingsModel Model;
    QTabWidget *SettingsPages;
    QLineEdit *ProgramFilenameEdit;
    QButtonGroup *FileTypeRadioGroup;
    QCheckBox *RunToMainCheck;
    QComboBox *CpuListComboBox;
    QLabel *ArchitectureLabel, *SpeedLabel, *CodeSpaceLabel, *CpuLabel, *PerLabel;
    QListWidget *FeaturesCheckListBox, *PeripheralsCheckListBox;
    std::array<QCheckBox *, 18> AutoRefreshChecks;
    std::array<QSpinBox *, 18> AutoRefreshSpins;
    QCheckBox *FlashEnableCheckBox;
    TFlashPanelView *FlashView;
    TRomPanelView *RomView;
    QPushButton *OKButton, *CancelButton;

    void OKButtonClick();
    void CancelButtonClick();
    // The dialog is meant for an open project: a close from elsewhere ends it as Cancel does.
    void ProjectClosed();
    void Render();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void RenderGeneral();
    void RenderCpu();
    void RenderAutoRefresh();
    void TakeAutoRefresh();
    bool released_ = false;
    bool okRunning_ = false; // OK's own reload closes the project
};

// The open dialog, nullptr when none.
TSettingsForm *SettingsForm();
// Shows the dialog (creating it when none is open) on `page`: 0 from the Settings command, 3 from a
// window's auto-refresh command.
TSettingsForm *ShowSettingsForm(QWidget *parent, int page);
// The page help topics (0: Help Topics).
int SettingsPageTopic(int page);

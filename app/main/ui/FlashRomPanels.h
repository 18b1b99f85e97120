#pragma once
// The views of the shared flash and ROM panels (FlashRomPanel.h): they mirror a panel's state and
// hand every click and field edit to its rules.

#include <QWidget>
#include <array>
#include <functional>

#include "app/main/FlashRomPanel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFlashPanelView : public QWidget {
  public:
    TFlashPanelView(FlashPanel &panel, PanelOwner owner, QWidget *parent);
    // Whether the device choice may make its device current (settings: "Flash Enable" checked).
    std::function<bool()> Active = [] { return true; };
    // Around the device probe (the wizard puts its own link choices into the project settings), and
    // after the device editor's OK read the device table again.
    std::function<void()> BeforeAutodetect, AfterAutodetect, DevicesReloaded;
    // Builds the device list from FlashDevices.
    void FillDevices();
    void Render();
    // Takes an area field's typed text (as when it is left).
    void LeaveField(int index);

    QComboBox *DeviceComboBox;
    QPushButton *AutoDetectButton, *ViewButton;
    QCheckBox *ReadIdCheck, *ClrLockCheckBox, *EraseFlashCheckBox, *CheckBlankCheckBox, *ProgramCheckBox,
        *VerifyCheckBox, *SetLockCheckBox, *SpecifyAreasCheckBox;
    QRadioButton *EraseSectorCheck, *EraseChipCheck;
    std::array<QLineEdit *, kFlashFieldCount> Fields; // A0 A1 A2 S0 S1 S2
    QLabel *BusWidthLabel = nullptr, *SectorsLabel = nullptr;

  private:
    FlashPanel &panel_;
    PanelOwner owner_;
    std::array<QLabel *, 2> headings_;
};

class TRomPanelView : public QWidget {
  public:
    TRomPanelView(RomPanel &panel, PanelOwner owner, QWidget *parent);
    std::function<bool()> DownloadWhole = [] { return false; };
    void Render();
    void LeaveField(int index);

    QCheckBox *RomEnable_Check;
    std::array<QLineEdit *, 4> Fields; // Rom0_Addr_Edit Rom0_Size_Edit rom1_addr_edit rom1_size_edit
    std::array<QCheckBox *, 2> Download, Compare;

  private:
    RomPanel &panel_;
    PanelOwner owner_;
    std::array<QLabel *, 4> headings_;
};

// An area field: eight characters as typed, any text when set by the program.
QLineEdit *NewAreaField(QWidget *parent, const char *name);

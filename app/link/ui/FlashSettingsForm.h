#pragma once
// TFlashSettingsForm "FLASH Settings": the flash-device editor, a thin view over FlashSettingsPresenter.
// Filled once when shown; each field is taken when it is left after an edit.

#include <QDialog>
#include <filesystem>

#include "app/link/FlashSettings.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TFlashSettingsForm : public QDialog {
  public:
    // `folder`: the flash folder of the device table.
    TFlashSettingsForm(std::filesystem::path folder, QWidget *parent);

    FlashSettingsPresenter &Presenter() { return presenter_; }

    QLineEdit *Device_Byte_Edit, *Device_Name_Edit, *Address_Edit, *Blocks_Edit, *Count_Blocks_Edit,
        *Size_Block_Edit;
    QComboBox *Block_ComboBox;
    QTableWidget *FlashGrid;
    QPushButton *ButtonOk, *ButtonCancel;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void Render();
    void UpdateFlashGrid();
    // Connects a field's exit to the presenter.
    void OnExit(QLineEdit *field, void (FlashSettingsPresenter::*exit)(const std::string &));

    FlashSettingsPresenter presenter_;
};

// Shows the editor modally on FlashEditIndex; true when OK saved the device (the table is new then).
bool ShowFlashSettings(const std::filesystem::path &folder, QWidget *parent);

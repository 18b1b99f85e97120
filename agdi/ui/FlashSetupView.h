#pragma once
// "Flash Download Setup" as a modal Qt dialog over its model: each widget's objectName is its resource
// number (OK 1, Cancel 2). The window shows the model after every action and keeps nothing itself. It
// opens inside its screen's available area, its controls scrolling where they need more room.

#include <QDialog>

#include <map>

#include "agdi/flash_setup.h"

class QWidget;

namespace agdi {

class FlashSetupView : public QDialog {
  public:
    explicit FlashSetupView(FlashSetupModel &model, QWidget *parent = nullptr);

    void accept() override;

  private:
    QWidget *Add(const FlashSetupItem &item);
    void Refresh();

    FlashSetupModel &model_;
    std::map<int, QWidget *> controls_;
};

// The dialog of DllUv3Cap 110: shown only on the thread of a running QApplication; elsewhere false with
// nothing changed.
bool ShowFlashSetupDialog(DriverOptions &options);

} // namespace agdi

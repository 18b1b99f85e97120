#pragma once
// "Hardware Breakpoints": the four hardware breakpoints of the target's debug IP (code execution,
// internal data memory, SFRs, external data memory) over BreakDialog, as a child of the main
// window's MDI area. One at a time: opening it again brings the open one forward.

#include <QWidget>

#include "app/windows/BreakDialog.h"

class QCheckBox;
class QMdiArea;
class QPushButton;
class BreakpointGroupBox;
class ValueEditWidget;

class TBreakForm : public QWidget {
    Q_OBJECT

  public:
    TBreakForm();
    ~TBreakForm() override;

    BreakDialog &Core() { return Dialog; }
    // Sets every control from the four records, running the boxes' rules (setting a box raises
    // no click).
    void BreakRefresh();

  private:
    void Refresh();
    void OkButtonClick();

    BreakDialog Dialog;
    QCheckBox *CodeEnable;
    ValueEditWidget *CodeAddress;
    BreakpointGroupBox *Idm;
    BreakpointGroupBox *Sfr;
    BreakpointGroupBox *Xdm;
    QPushButton *OkButton;
    QPushButton *CancelButton;
};

// The opener: shows a new dialog in `mdi`, centred, also while another is open.
TBreakForm *ShowBreakForm(QMdiArea *mdi);

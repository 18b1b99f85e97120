#pragma once
// The memory cell editors "Internal Data Memory Properties" (TRamEditForm), "External Data Memory
// Properties" (TXramEditForm) and the SFR editor "Special Function Register Properties"
// (TSfrEditForm): one modeless dialog over CellEditor, staying on top of the debugger. Return in
// an edit validates it and never closes the dialog (neither button is a default button).

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>

#include "app/windows/CellEditor.h"

class QCheckBox;
class QLabel;
class QPushButton;
class BreakpointGroupBox;
class ValueEditWidget;

class TCellEditForm : public QDialog {
    Q_OBJECT

  public:
    ~TCellEditForm() override;

    CellKind Kind() const { return Editor->Kind(); }
    CellEditor &Core() const { return *Editor; }

  protected:
    // Opens on the address BeginCellEdit set for `kind`; freed when closed.
    TCellEditForm(CellKind kind, QWidget *parent);

  private:
    void Refresh();
    void OkButtonClick();

    std::unique_ptr<CellEditor> Editor;
    ValueEditWidget *ValueEdit;
    QLabel *SfrName;
    std::array<QCheckBox *, 8> Bits{};
    BreakpointGroupBox *Soft;
    BreakpointGroupBox *Hard;
    QPushButton *OkButton;
    QPushButton *CancelButton;
};

class TRamEditForm : public TCellEditForm {
    Q_OBJECT
  public:
    explicit TRamEditForm(QWidget *parent) : TCellEditForm(CellKind::Ram, parent) {}
};

class TXramEditForm : public TCellEditForm {
    Q_OBJECT
  public:
    explicit TXramEditForm(QWidget *parent) : TCellEditForm(CellKind::Xram, parent) {}
};

class TSfrEditForm : public TCellEditForm {
    Q_OBJECT
  public:
    explicit TSfrEditForm(QWidget *parent) : TCellEditForm(CellKind::Sfr, parent) {}
};

// A window's double-click on a cell: opens the editor of `kind` on `address` over `parent` (the
// window, which takes the editor with it when it closes). While that editor is open nothing
// happens. Returns the new editor, or nullptr when one was open or the address lies outside the
// memory.
TCellEditForm *OpenCellEditor(CellKind kind, uint32_t address, QWidget *parent);

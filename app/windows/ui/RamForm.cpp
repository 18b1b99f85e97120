#include "app/windows/ui/RamForm.h"

#include "app/model/constants.h"
#include "app/windows/EditorHooks.h"

TRamForm::TRamForm(QWidget *parent)
    : TMemoryForm(RamWindowCaption, CellKind::Ram, parent), presenter_(new RamWindow) {
    setObjectName("TRamForm");
    Build(PresenterOf(*presenter_), GridColumnWidth, 2);
    Grid()->setObjectName("RamGrid");
    presenter_->Repaint = [this] { Grid()->Refresh(); };
    presenter_->ScrollToRow = [this](int row) { Grid()->ScrollToRow(row); };
    resize(width(), RamWindowHeight);
    RamWinOpen = true;
    // The editors repaint this window on OK.
    EditorHooks.RamWindowResizeUpdate = [this] { presenter_->ResizeUpdate(); };
    EditorHooks.RamWindowBreakUpdate = [this] { presenter_->BreakUpdate(); };
}

TRamForm::~TRamForm() {
    // Closed by its parent rather than by the user: the presenter still lets go.
    if (RamWindow::Open() == presenter_.get()) FormClose();
    DestroyGrid();
}

void TRamForm::FormClose() {
    presenter_->FormClose();
    EditorHooks.RamWindowResizeUpdate = nullptr;
    EditorHooks.RamWindowBreakUpdate = nullptr;
}

void TRamForm::ShowSelection() {
    // The selection stays as row and column, as the user chose it.
    if (RamSelRow != 0 || RamSelCol != 0) Grid()->ShowSelection(RamSelRow, RamSelCol);
}

#include "app/windows/ui/RamForm.h"

#include "app/model/constants.h"

TRamForm::TRamForm(QWidget *parent)
    : TMemoryForm(RamWindowCaption, CellKind::Ram, parent), presenter_(new RamWindow) {
    setObjectName("TRamForm");
    Build(PresenterOf(*presenter_), GridColumnWidth);
    Grid()->setObjectName("RamGrid");
    presenter_->Repaint = [this] { Grid()->Refresh(); };
    presenter_->ScrollToRow = [this](int row) { Grid()->ScrollToRow(row); };
    resize(width(), RamWindowHeight);
    RamWinOpen = true;
}

TRamForm::~TRamForm() {
    // Closed by its parent rather than by the user: the presenter still lets go.
    if (RamWindow::Open() == presenter_.get()) presenter_->FormClose();
    DestroyGrid();
}

void TRamForm::ShowSelection() {
    // The selection stays as row and column, as the user chose it.
    if (RamSelRow != 0 || RamSelCol != 0) Grid()->ShowSelection(RamSelRow, RamSelCol);
}

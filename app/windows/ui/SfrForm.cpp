#include "app/windows/ui/SfrForm.h"

#include "app/model/constants.h"

TSfrForm::TSfrForm(QWidget *parent)
    : TMemoryForm(SfrWindowCaption, CellKind::Sfr, parent), presenter_(new SfrWindow) {
    setObjectName("TSfrForm");
    Build(PresenterOf(*presenter_), GridColumnWidth);
    Grid()->setObjectName("SfrGrid");
    presenter_->Repaint = [this] { Grid()->Refresh(); };
    presenter_->ScrollToRow = [this](int row) { Grid()->ScrollToRow(row); };
    resize(width(), SfrWindowHeight);
    SfrWinOpen = true;
}

TSfrForm::~TSfrForm() {
    // Closed by its parent rather than by the user: the presenter still lets go.
    if (SfrWindow::Open() == presenter_.get()) presenter_->FormClose();
    DestroyGrid();
}

void TSfrForm::ShowSelection() {
    // The selection stays as row and column, as the user chose it.
    if (SfrSelRow != 0 || SfrSelCol != 0) Grid()->ShowSelection(SfrSelRow, SfrSelCol);
}

#include "app/windows/ui/SfrForm.h"

#include "app/model/constants.h"
#include "app/windows/EditorHooks.h"

TSfrForm::TSfrForm(QWidget *parent)
    : TMemoryForm(SfrWindowCaption, CellKind::Sfr, parent), presenter_(new SfrWindow) {
    setObjectName("TSfrForm");
    Build(PresenterOf(*presenter_), GridColumnWidth, 2);
    Grid()->setObjectName("SfrGrid");
    presenter_->Repaint = [this] { Grid()->Refresh(); };
    presenter_->ScrollToRow = [this](int row) { Grid()->ScrollToRow(row); };
    resize(width(), SfrWindowHeight);
    SfrWinOpen = true;
    // The SFR editor and the hardware breakpoint dialog repaint this window on OK.
    EditorHooks.SfrWindowResizeUpdate = [this] { presenter_->ResizeUpdate(); };
    EditorHooks.SfrWindowBreakUpdate = [this] { presenter_->BreakUpdate(); };
}

TSfrForm::~TSfrForm() {
    // Closed by its parent rather than by the user: the presenter still lets go.
    if (SfrWindow::Open() == presenter_.get()) FormClose();
    DestroyGrid();
}

void TSfrForm::FormClose() {
    presenter_->FormClose();
    EditorHooks.SfrWindowResizeUpdate = nullptr;
    EditorHooks.SfrWindowBreakUpdate = nullptr;
}

void TSfrForm::ShowSelection() {
    // The selection stays as row and column, as the user chose it.
    if (SfrSelRow != 0 || SfrSelCol != 0) Grid()->ShowSelection(SfrSelRow, SfrSelCol);
}

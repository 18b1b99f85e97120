#include "app/windows/ui/XramForm.h"

#include <QMdiSubWindow>
#include <QTimer>

#include "app/model/constants.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/ui/XramGotoForm.h"
#include "app/windows/ui/XramPageForm.h"

TXramForm::TXramForm(QWidget *parent)
    : TMemoryForm(XramWindowCaption, CellKind::Xram, parent), presenter_(new XramWindow),
      XRamTimer(new QTimer(this)) {
    setObjectName("TXramForm");
    Build(PresenterOf(*presenter_), XramAddressColumnWidth, 6);
    Grid()->setObjectName("XRamGrid");
    Grid()->setProperty("vexoAddressDigits", 6); // 24-bit addresses
    Grid()->setMinimumSize(XramGridMinWidth, XramGridMinHeight);
    presenter_->Repaint = [this] {
        Grid()->Refresh();
        ShowSelection();
    };
    presenter_->ScrollToRow = [this](int row) { Grid()->ScrollToRow(row); };
    resize(XramWindowWidth, XramWindowHeight);
    XRamTimer->setObjectName("XRamTimer");
    XRamTimer->setInterval(XramTimerInterval);
    connect(XRamTimer, &QTimer::timeout, this, [this] { presenter_->TimerTick(); });
    XRamTimer->start();
    XramWinOpen = true;
    // The external memory editor and the hardware breakpoint dialog repaint this window on OK.
    EditorHooks.XramWindowResetUpdate = [this] { presenter_->ResetUpdate(); };
    EditorHooks.XramWindowBreakUpdate = [this] { presenter_->BreakUpdate(); };
}

TXramForm::~TXramForm() {
    if (XramWindow::Open() == presenter_.get()) FormClose();
    DestroyGrid();
}

void TXramForm::ShowSelection() {
    // The selection stays as row and column, as the user chose it, whatever the page.
    if (XramSelRow != 0 || XramSelCol != 0) Grid()->ShowSelection(XramSelRow, XramSelCol);
}

void TXramForm::Act(GridAction action) {
    // Owned by the main window (the page dialog by its MDI area): the dialogs outlive this window,
    // and then only set the page.
    QWidget *owner = window();
    const auto *frame = qobject_cast<const QMdiSubWindow *>(parentWidget());
    if (action == GridAction::OpenPageDialog)
        ShowXramPageForm(frame != nullptr ? frame->mdiArea() : nullptr);
    else if (action == GridAction::OpenGotoDialog)
        (new TXRAMGotoForm(owner))->show();
    else
        TMemoryForm::Act(action);
}

void TXramForm::showEvent(QShowEvent *event) {
    TMemoryForm::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // The grid has its size now: the opening read covers what the window shows.
    presenter_->Opened();
}

void TXramForm::FormClose() {
    XRamTimer->stop();
    presenter_->FormClose();
    EditorHooks.XramWindowResetUpdate = nullptr;
    EditorHooks.XramWindowBreakUpdate = nullptr;
}

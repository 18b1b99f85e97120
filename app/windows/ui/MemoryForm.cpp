/*
 * Holds one memory window's grid and links it to the subclass's presenter hooks. The subclass
 * constructs the form, then calls Build, which makes the grid view and routes its double-click to
 * OpenEditor and its context menu to PopupMenu. A menu click turns an item id into a GridAction
 * through Click, and Act carries it out. Resizes pass the outer width and height to the grid and
 * then restore the selection, and closing calls FormClose before the form is deleted.
 */
#include "app/windows/ui/MemoryForm.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVBoxLayout>

TMemoryForm::TMemoryForm(const char *caption, CellKind editor, QWidget *parent)
    : QWidget(parent), editor_(editor) {
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
}

void TMemoryForm::Build(GridPresenter presenter, int addressWidth, int addressDigits) {
    Grid_ = new TMemoryGridView(std::move(presenter), addressWidth, addressDigits, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid_);
    connect(Grid_, &TMemoryGridView::CellDoubleClicked, this, [this] { OpenEditor(); });
    connect(Grid_, &TMemoryGridView::PopupRequested, this, [this](QPoint at) { PopupMenu()->popup(at); });
}

void TMemoryForm::DestroyGrid() {
    delete Grid_;
    Grid_ = nullptr;
}

QMenu *TMemoryForm::PopupMenu() {
    // PopupMenuPopup runs before MenuItems is read, so the items show any state it updates.
    PopupMenuPopup();
    return Grid_->BuildMenu(MenuItems(), [this](const std::string &id) { MenuClick(id); });
}

void TMemoryForm::MenuClick(const std::string &id) {
    // Without an editor to open, the edit command must not mark one active.
    if (id == "EditItem" && !MemoryViewHooks.OpenCellEditor) return;
    Act(Click(id));
}

void TMemoryForm::OpenEditor() {
    if (!MemoryViewHooks.OpenCellEditor) return;
    // With no hook, or no address from EditorAddress, nothing opens.
    if (const std::optional<uint32_t> address = EditorAddress())
        MemoryViewHooks.OpenCellEditor(editor_, *address, this);
}

void TMemoryForm::Act(GridAction action) {
    switch (action) {
    case GridAction::OpenEditor: {
        // Any kind other than Ram and Xram takes the SFR address and flag.
        const uint32_t address = editor_ == CellKind::Ram    ? RamEditAddress
                                 : editor_ == CellKind::Xram ? XramEditAddress
                                                             : SfrEditAddress;
        // The menu command marked the editor active on its address; the editor opens it anew.
        bool &active = editor_ == CellKind::Ram    ? RamEditActive
                       : editor_ == CellKind::Xram ? XramEditActive
                                                   : SfrEditActive;
        active = false;
        MemoryViewHooks.OpenCellEditor(editor_, address, this);
        break;
    }
    case GridAction::OpenAutoRefresh:
        if (MemoryViewHooks.OpenAutoRefreshSettings) MemoryViewHooks.OpenAutoRefreshSettings();
        break;
    case GridAction::Repaint:
        Grid_->Refresh();
        break;
    // Other actions do nothing here and are left to overrides.
    default:
        break;
    }
}

int TMemoryForm::OuterWidth() const {
    // The geometry counts the window's frame, as the user sizes it.
    if (const auto *window = qobject_cast<const QMdiSubWindow *>(parentWidget())) return window->width();
    return width();
}

void TMemoryForm::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Resizes can arrive before Build or after DestroyGrid, when there is no grid.
    if (Grid_ == nullptr) return;
    Grid_->Resize(OuterWidth(), height());
    ShowSelection();
}

void TMemoryForm::closeEvent(QCloseEvent *event) {
    FormClose();
    event->accept();
}

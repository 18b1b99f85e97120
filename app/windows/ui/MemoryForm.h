#pragma once
// What the three memory windows share as widgets: the form around the grid, the geometry from the
// form's outer width, the popup built from the presenter's menu, the editor a double-click opens
// and the closing that frees the opener.

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/CellEditor.h"
#include "app/windows/ui/MemoryGridView.h"

class TMemoryForm : public QWidget {
    Q_OBJECT

  public:
    TMemoryGridView *Grid() const { return Grid_; }
    // The popup as it would show now (PopupMenuPopup first).
    QMenu *PopupMenu();
    // A click on the popup item with this component name.
    void MenuClick(const std::string &id);
    // The double-click and "Edit..": the editor of the selected cell.
    void OpenEditor();

  protected:
    TMemoryForm(const char *caption, CellKind editor, QWidget *parent);
    // Builds the grid over the presenter; `addressWidth`: the address column in pixels, for addresses
    // of `addressDigits` hex digits.
    void Build(GridPresenter presenter, int addressWidth, int addressDigits);
    // Before the presenter goes: the grid asks it for cells until it is destroyed.
    void DestroyGrid();
    // The presenter's side of the shared commands.
    virtual void PopupMenuPopup() = 0;
    virtual std::vector<MenuItemState> MenuItems() const = 0;
    virtual GridAction Click(const std::string &id) = 0;
    virtual std::optional<uint32_t> EditorAddress() = 0;
    // After a new geometry: the selected cell shown again.
    virtual void ShowSelection() = 0;
    // The form's own actions (page and go-to dialogs).
    virtual void Act(GridAction action);
    // FormClose of the presenter.
    virtual void FormClose() = 0;

    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    int OuterWidth() const;

    CellKind editor_;
    TMemoryGridView *Grid_ = nullptr;
};

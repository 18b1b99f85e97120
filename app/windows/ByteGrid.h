#pragma once
// The presenter of the internal RAM and SFR grids: every cell of a small memory in one grid, with
// per-address formats, changed values in red, breakpoint corners, the blue location of the watch
// window and the popup menu. The view draws what Cell() and AddressText() say and forwards the
// user's actions; the state that outlives the window lives in the unit globals it is given.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/CellEditor.h"
#include "app/windows/MemoryGrid.h"

// The unit globals one grid works on, and what differs between the two memories.
struct ByteGridKind {
    ByteSource Source;
    DisplayFormatType *Formats; // Source.Count() entries, by index
    uint8_t *Changed;           // painted red by the last RunUpdate, by index
    int *SelRow;
    int *SelCol;
    CellKind Editor; // the cell editor a double-click opens
    LocationMarkType *Location;
    BreakMark (*MarkAt)(uint32_t address);
    std::string (*HintAt)(uint32_t address);
    AddressAlign (*AlignFor)(bool hex);
    void (*ClearBreakpoints)(); // the software table and the hardware record of the memory
    // Component names: the three commands, the three submenus, then the items of each.
    std::array<const char *, 3> CommandIds; // edit, auto refresh, clear breakpoints
    std::array<const char *, 3> SubmenuIds; // address, field, memory format
    std::array<const char *, 2> AddressIds; // hex, decimal
    std::array<const char *, 4> FieldIds;   // in DisplayFormatType order
    std::array<const char *, 4> MemoryIds;
};

// While a command has the model the grid reads nothing: an update shows the cells as the last reading
// left them (none before the first: empty cells, no editor) and has the command hand the model over
// for it to run again.
class ByteGrid {
  public:
    // FormCreate: clears the changed flags and paints every cell from the model (ResetUpdate).
    explicit ByteGrid(const ByteGridKind &kind);
    ~ByteGrid();
    ByteGrid(const ByteGrid &) = delete;
    ByteGrid &operator=(const ByteGrid &) = delete;

    // What the view does for the presenter: repaint the grid after an update, scroll a row to
    // the top (ShowLocation).
    std::function<void()> Repaint;
    std::function<void(int row)> ScrollToRow;

    // FormResize: the geometry for the form's outer width and the grid's client height, then
    // ResizeUpdate.
    void FormResize(int outerWidth, int clientHeight);
    const GridGeometry &Geometry() const { return geometry_; }
    void SetViewport(const GridViewport &viewport) { viewport_ = viewport; }
    const GridViewport &Viewport() const { return viewport_; }

    void ResetUpdate();  // nothing marked
    void RunUpdate();    // changed values red
    void ResizeUpdate(); // every cell anew, the location blue
    void BreakUpdate();  // the corners only

    CellView Cell(int row, int col) const;
    std::string AddressText(int row) const;
    AddressAlign AddressAlignment() const { return kind_.AlignFor(addressHex_); }
    std::string Hint(int row, int col) const; // empty for a cell past the end

    void SelectCell(int row, int col);
    // The address of the selected cell; nothing before a selection or on a cell past the end.
    std::optional<uint32_t> SelectedAddress() const;

    // ShowLocation: marks the range blue; the row to scroll to the top when the range starts past
    // the first screen, or within it while the grid is scrolled down past it (the viewport is
    // taken as scrolled there).
    std::optional<int> ShowLocation(uint32_t address, uint32_t length);

    // The double-click and "Edit..": the address for a new editor, unless one is open or the
    // selected cell holds none.
    std::optional<uint32_t> OpenEditor();

    // PopupMenuPopup: the field submenu follows the selected cell. Then the menu as shown.
    void PopupMenuPopup();
    std::vector<MenuItemState> PopupMenu() const;
    // A click on the item with this component name.
    GridAction MenuClick(const std::string &id);

    // SetRamDefaultDisplay / SetSfrDefaultDisplay on the open window: "Hex" for the memory, then
    // ResetUpdate (the formats are set by the caller).
    void DefaultDisplay();

  private:
    // True when the main thread has the model; otherwise `update` runs again in a hand-over.
    bool ModelHeld(std::function<void(ByteGrid &)> update);
    void WriteCell(uint32_t index);
    // The texts of `count` cells from `first` in their formats, then the repaint.
    void FormatCells(uint32_t first, uint32_t count);
    void Marks(); // then Repaint

    ByteGridKind kind_;
    GridGeometry geometry_;
    GridViewport viewport_;
    std::vector<uint8_t> shown_; // the value each cell shows
    bool read_ = false;          // shown_ holds a reading of the model
    // This grid while it lives, for the updates a hand-over runs later.
    std::shared_ptr<ByteGrid *> self_ = std::make_shared<ByteGrid *>(this);
    std::vector<BreakMark> marks_;
    bool paintLocation_ = false;
    bool addressHex_ = true;
    DisplayFormatType fieldChecked_ = DF_HEX;
    DisplayFormatType memoryChecked_ = DF_HEX;
    bool fieldEnabled_ = false;
};

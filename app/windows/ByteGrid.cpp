/*
 * Keeps a small memory's grid in step with the model and with the unit globals it was given. Each
 * update reads every cell into shown_ when the main thread holds the model; otherwise it queues
 * itself for a later hand-over and keeps the cells' last values. Marks then refreshes the
 * breakpoint corners and asks the view to repaint. Cell, AddressText and Hint answer the view's
 * drawing queries from shown_, the formats, the changed flags and the geometry.
 */
#include "app/windows/ByteGrid.h"

#include <algorithm>

#include "app/model/ModelAccess.h"
#include "app/model/ModelEdits.h"
#include "app/windows/MemoryWindowHooks.h"

ByteGrid::ByteGrid(const ByteGridKind &kind)
    : kind_(kind), shown_(kind.Source.Count()), marks_(kind.Source.Count()) {
    // A first geometry for width zero; FormResize replaces it with one for the form's real size.
    geometry_ = GridGeometryFor(0, false, kind_.Source.Count(), SmallGridFixedWidth);
    for (uint32_t i = 0; i < kind_.Source.Count(); ++i)
        kind_.Changed[i] = 0;
    ResetUpdate();
}

// Queued hand-overs hold self_; clearing it makes any update still queued for this grid do
// nothing.
ByteGrid::~ByteGrid() {
    *self_ = nullptr;
}

bool ByteGrid::ModelHeld(std::function<void(ByteGrid &)> update) {
    if (ModelAccessAllowed()) return true;
    // The lambda captures the shared self_, not this, and runs the update only while the grid
    // still lives.
    ReadModelInHandOver([self = self_, update = std::move(update)] {
        if (*self) update(**self);
    });
    return false;
}

void ByteGrid::FormResize(int outerWidth, int clientHeight) {
    geometry_ = SettleGridGeometry(outerWidth, clientHeight, kind_.Source.Count(), SmallGridFixedWidth);
    ResizeUpdate();
}

void ByteGrid::WriteCell(uint32_t index) {
    // Without the model the cell keeps the value of the last reading, in its new format.
    if (ModelAccessAllowed()) shown_[index] = kind_.Source.Read(index);
}

void ByteGrid::Marks() {
    for (uint32_t i = 0; i < kind_.Source.Count(); ++i)
        marks_[i] = kind_.MarkAt(kind_.Source.Address(i));
    if (Repaint) Repaint();
}

void ByteGrid::ResetUpdate() {
    // Without the model the loop keeps the shown values but still clears every changed flag; read_
    // becomes true only once a reading has been taken.
    const bool held = ModelHeld(&ByteGrid::ResetUpdate);
    for (uint32_t i = 0; i < kind_.Source.Count(); ++i) {
        WriteCell(i);
        kind_.Changed[i] = 0;
    }
    read_ = read_ || held;
    paintLocation_ = false;
    Marks();
}

void ByteGrid::RunUpdate() {
    // Without the model nothing changes, so the red cells of the last run stay until the queued
    // rerun.
    if (!ModelHeld(&ByteGrid::RunUpdate)) return;
    for (uint32_t i = 0; i < kind_.Source.Count(); ++i) {
        const uint8_t value = kind_.Source.Read(i);
        // A cell that showed 0x12 and now reads 0x34 turns red; on the next run, still 0x34, it
        // turns back.
        kind_.Changed[i] = value != shown_[i];
        shown_[i] = value;
    }
    read_ = true;
    paintLocation_ = false;
    Marks();
}

void ByteGrid::ResizeUpdate() {
    const bool held = ModelHeld(&ByteGrid::ResizeUpdate);
    for (uint32_t i = 0; i < kind_.Source.Count(); ++i)
        WriteCell(i);
    read_ = read_ || held;
    // Only this update sets paintLocation_, so the blue range appears after a resize or
    // ShowLocation, and a reset or run update hides it.
    paintLocation_ = true;
    Marks();
}

void ByteGrid::BreakUpdate() {
    Marks();
}

void ByteGrid::FormatCells(uint32_t first, uint32_t count) {
    // During a command the cells show the last reading in their new format, and the values of the
    // command's next hand-over from then on.
    ModelHeld([first, count](ByteGrid &grid) { grid.FormatCells(first, count); });
    for (uint32_t i = first; i < first + count; ++i)
        WriteCell(i);
    if (Repaint) Repaint();
}

CellView ByteGrid::Cell(int row, int col) const {
    CellView cell;
    const std::optional<uint32_t> index = IndexOfCell(row, col, geometry_.DataColumns, kind_.Source.Count());
    if (!index) return cell;
    cell.HasAddress = true;
    cell.Address = kind_.Source.Address(*index);
    if (read_) cell.Text = FormatCellValue(shown_[*index], kind_.Formats[*index], false);
    cell.Color = CellColorFor(paintLocation_, *kind_.Location, cell.Address, kind_.Changed[*index] != 0);
    cell.Mark = marks_[*index];
    return cell;
}

std::string ByteGrid::AddressText(int row) const {
    // Each row starts DataColumns bytes after the one before: with base 0x80 and 8 columns, row 2
    // starts at 0x90.
    return FormatAddressText(kind_.Source.Base() + uint32_t(row * geometry_.DataColumns), addressHex_, 2);
}

std::string ByteGrid::Hint(int row, int col) const {
    const std::optional<uint32_t> index = IndexOfCell(row, col, geometry_.DataColumns, kind_.Source.Count());
    return index ? kind_.HintAt(kind_.Source.Address(*index)) : std::string();
}

// The selection goes into the unit globals, so it outlives this window.
void ByteGrid::SelectCell(int row, int col) {
    *kind_.SelRow = row;
    *kind_.SelCol = col;
}

std::optional<uint32_t> ByteGrid::SelectedAddress() const {
    // Row 0 with column 0 counts as no selection.
    if (*kind_.SelRow == 0 && *kind_.SelCol == 0) return std::nullopt;
    const std::optional<uint32_t> index =
        IndexOfCell(*kind_.SelRow, *kind_.SelCol, geometry_.DataColumns, kind_.Source.Count());
    if (!index) return std::nullopt;
    return kind_.Source.Address(*index);
}

std::optional<int> ByteGrid::ShowLocation(uint32_t address, uint32_t length) {
    const int n = geometry_.DataColumns;
    const int k = viewport_.VisibleDataColumns * viewport_.VisibleRows;
    // A byte address below the SFRs (a bit variable's) lies past the SFR window's end: its last row.
    const uint32_t offset = address - kind_.Source.Base();
    // The offset wraps for an address below the base: with base 0x80 and 128 cells, address 0x20
    // gives 0xFFFFFFA0, masked to 160, capped to 127, the last cell.
    const uint32_t first = std::min(offset & 0xFF, kind_.Source.Count() - 1);
    const int row = RowOfIndex(first, n);
    std::optional<int> scroll;
    // k counts the visible cells; while it is 0 nothing scrolls. A wrapped offset is always past
    // the first screen.
    if (k > 0 && offset >= uint32_t(k)) scroll = row;
    // A range within the first screen is brought back into view when the grid is scrolled down past
    // it: otherwise the blue range would be out of sight.
    if (k > 0 && row < viewport_.TopRow) scroll = row;
    if (scroll) {
        viewport_.TopRow = *scroll;
        if (ScrollToRow) ScrollToRow(*scroll);
    }
    *kind_.Location = {true, address, length};
    ResizeUpdate();
    return scroll;
}

std::optional<uint32_t> ByteGrid::OpenEditor() {
    // A cell that shows nothing yet (the grid has not read the model) opens no editor.
    if (!read_) return std::nullopt;
    const std::optional<uint32_t> address = SelectedAddress();
    // When BeginCellEdit refuses, no address is handed out.
    if (!address || !BeginCellEdit(kind_.Editor, *address)) return std::nullopt;
    return address;
}

void ByteGrid::PopupMenuPopup() {
    // With no selection the field submenu is disabled, and fieldChecked_ keeps its last value.
    fieldEnabled_ = !(*kind_.SelRow == 0 && *kind_.SelCol == 0);
    if (!fieldEnabled_) return;
    if (const std::optional<uint32_t> address = SelectedAddress())
        fieldChecked_ = kind_.Formats[*address - kind_.Source.Base()];
}

std::vector<MenuItemState> ByteGrid::PopupMenu() const {
    return {
        {kind_.CommandIds[0], "Edit..", true, false, {}},
        {kind_.CommandIds[1], "Auto refresh...", MemoryWindowHooks.AutoRefreshPage, false, {}},
        {kind_.CommandIds[2], "Clear all Breakpoints..", true, false, {}},
        AddressFormatMenu(kind_.SubmenuIds[0], kind_.AddressIds[0], kind_.AddressIds[1], addressHex_),
        FormatMenu(kind_.SubmenuIds[1], "Field display format", kind_.FieldIds, fieldChecked_, fieldEnabled_),
        FormatMenu(kind_.SubmenuIds[2], "Memory display format", kind_.MemoryIds, memoryChecked_, true),
    };
}

GridAction ByteGrid::MenuClick(const std::string &id) {
    if (id == kind_.CommandIds[0]) return OpenEditor() ? GridAction::OpenEditor : GridAction::None;
    if (id == kind_.CommandIds[1])
        return MemoryWindowHooks.AutoRefreshPage ? GridAction::OpenAutoRefresh : GridAction::None;
    if (id == kind_.CommandIds[2]) {
        kind_.ClearBreakpoints();
        BreakUpdate();
        return GridAction::Repaint;
    }
    for (int hex = 0; hex < 2; ++hex) {
        if (id != kind_.AddressIds[hex]) continue;
        const bool wantHex = hex == 0;
        if (addressHex_ == wantHex) return GridAction::None;
        addressHex_ = wantHex;
        ResizeUpdate();
        return GridAction::Repaint;
    }
    for (int f = 0; f < 4; ++f) {
        const auto format = DisplayFormatType(f);
        if (id == kind_.FieldIds[f]) {
            const std::optional<uint32_t> address = SelectedAddress();
            // The field format changes only the selected cell; with no selection, or the same
            // format again, nothing changes.
            if (fieldChecked_ == format || !address) return GridAction::None;
            fieldChecked_ = format;
            const uint32_t index = *address - kind_.Source.Base();
            kind_.Formats[index] = format;
            FormatCells(index, 1);
            return GridAction::Repaint;
        }
        if (id == kind_.MemoryIds[f]) {
            memoryChecked_ = format;
            // Overwrites every per-cell format, including those set from the field submenu, then
            // rewrites every cell's text.
            std::fill_n(kind_.Formats, kind_.Source.Count(), format);
            FormatCells(0, kind_.Source.Count());
            return GridAction::Repaint;
        }
    }
    return GridAction::None;
}

void ByteGrid::DefaultDisplay() {
    // Only the memory submenu's check is reset here; the next popup refreshes fieldChecked_.
    memoryChecked_ = DF_HEX;
    ResetUpdate();
}

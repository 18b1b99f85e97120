/*
 * Helpers the memory grids share, kept apart from any widget. A ByteSource maps a cell index to a
 * model byte and to the address the user sees. The geometry functions turn a form's width and
 * height into column and row counts. The formatters build cell and address texts, and the colour,
 * corner and menu helpers turn model state into paint and popup data. The view calls Prepare
 * before it reads an external page, settles the geometry on each resize, and moves between grid
 * positions and indices with IndexOfCell and RowOfIndex.
 */
#include "app/windows/MemoryGrid.h"

#include <algorithm>
#include <cstdio>

#include "app/model/vars.h"
#include "app/windows/MemoryWindowHooks.h"

// Address of index 0: the SFRs start at 0x80, external page p at p * 65536 (page 2 gives 0x20000),
// and internal RAM at 0.
uint32_t ByteSource::Base() const {
    switch (kind) {
    case Sfr:
        return 0x80;
    case XramPage:
        return uint32_t(page) << 16;
    default:
        return 0;
    }
}

// Matches Base, so Address(Count() - 1) is 0xFF for the SFRs and p * 65536 + 0xFFFF for an
// external page.
uint32_t ByteSource::Count() const {
    switch (kind) {
    case Sfr:
        return 128;
    case XramPage:
        return 0x10000;
    default:
        return 256;
    }
}

// Only an external page grows, and only while no command may touch the model. New bytes are 0. For
// page 1 the end is 0x20000, so a shorter buffer grows to exactly that size.
void ByteSource::Prepare() const {
    if (kind != XramPage || ModelInUse()) return;
    const std::size_t end = (std::size_t(page) + 1) << 16;
    if (XdataMemory.Data.size() < end) XdataMemory.Data.resize(end, 0);
}

uint8_t ByteSource::Read(uint32_t index) const {
    switch (kind) {
    // Index 5 reads SFR 0x85.
    case Sfr:
        return SfrAt(uint8_t(0x80 + index)).Value;
    case XramPage: {
        // The bound check matters when Prepare left the buffer short because the model was in use.
        const std::size_t at = std::size_t(Base()) + index;
        return at < XdataMemory.Data.size() ? XdataMemory.Data[at] : 0;
    }
    default:
        // The mask keeps any index inside the 256 bytes.
        return CpuState.Iram[index & 0xFF].Value;
    }
}

GridGeometry GridGeometryFor(int outerWidth, bool vScroll, uint32_t cellCount, int fixedWidth) {
    GridGeometry g;
    // Without a scroll bar, its 16 pixels go to the columns. Example: outerWidth 300 with no bar
    // and fixedWidth 25 gives w 316. Then (316 - 25) / 32 gives 9 columns, so 8 data columns.
    const int w = outerWidth + (vScroll ? 0 : 16);
    // A grid keeps one data column at any width.
    g.ColCount = std::max(2, (w - fixedWidth) / GridColumnWidth);
    g.DataColumns = g.ColCount - 1;
    // Ceiling division: 256 cells over 8 data columns give (256 + 7) / 8 = 32 rows.
    g.RowCount = int((cellCount + uint32_t(g.DataColumns) - 1) / uint32_t(g.DataColumns));
    g.VScroll = vScroll;
    return g;
}

GridGeometry SettleGridGeometry(int outerWidth, int clientHeight, uint32_t cellCount, int fixedWidth) {
    const GridGeometry without = GridGeometryFor(outerWidth, false, cellCount, fixedWidth);
    // The rows are first tried without a bar, and a negative client height counts as 0. The
    // product is widened to 64 bits. Example: 32 rows * 18 = 576 pixels do not fit in 300, so the
    // geometry is computed again with the bar.
    if (int64_t(without.RowCount) * GridRowHeight <= int64_t(std::max(0, clientHeight))) return without;
    return GridGeometryFor(outerWidth, true, cellCount, fixedWidth);
}

std::string FormatCellValue(uint8_t value, DisplayFormatType format, bool bullet) {
    // Eight bytes hold the longest text, "-128" or "0x%02X" of a byte.
    char text[8];
    switch (format) {
    case DF_SIGNED:
        // The byte is reinterpreted as two's complement, so 0xFF shows -1.
        std::snprintf(text, sizeof text, "%d", int(int8_t(value)));
        return text;
    case DF_UNSIGNED:
        std::snprintf(text, sizeof text, "%u", unsigned(value));
        return text;
    case DF_ASCII:
        // The space (0x20) and 0x7F fall outside the printable range.
        if (value > 0x20 && value < 0x7F) return std::string(1, char(value));
        return bullet ? "\u2022" : "";
    default:
        std::snprintf(text, sizeof text, "0x%02X", unsigned(value));
        return text;
    }
}

std::string FormatAddressText(uint32_t address, bool hex, int digits) {
    char text[24];
    // The width comes from `digits`: address 0x1F with 4 digits gives "0x001F".
    if (hex)
        std::snprintf(text, sizeof text, "0x%0*X", digits, unsigned(address));
    else
        std::snprintf(text, sizeof text, "%u", unsigned(address));
    return text;
}

std::string AddressHint(uint32_t address) {
    char text[40];
    std::snprintf(text, sizeof text, "Addr : 0x%02X (%u)", unsigned(address), unsigned(address));
    return text;
}

RgbColor CellRgb(CellColor color) {
    switch (color) {
    case CellColor::Red:
        return {0xFF, 0x00, 0x00};
    case CellColor::Blue:
        return {0x00, 0x00, 0xFF};
    default:
        return {0x00, 0x00, 0x00};
    }
}

RgbColor CornerRgb(BreakMark mark) {
    return mark == BreakMark::Hard ? RgbColor{0xFF, 0x00, 0x00} : RgbColor{0x00, 0x80, 0x80};
}

CellColor CellColorFor(bool paintLocation, const LocationMarkType &location, uint32_t address, bool changed) {
    // Blue wins over red: a changed byte inside the location still paints blue.
    if (paintLocation && location.Contains(address)) return CellColor::Blue;
    return changed ? CellColor::Red : CellColor::Black;
}

BreakMark BreakMarkFor(bool softEntry, uint8_t targetType, bool softwareTrace, bool hardHit) {
    // Example: a hardware project (targetType 1) with a software entry and no trace gives None.
    if (hardHit) return BreakMark::Hard;
    return softEntry && (targetType == 0 || softwareTrace) ? BreakMark::Soft : BreakMark::None;
}

MenuItemState FormatMenu(const char *id, const char *caption, const std::array<const char *, 4> &ids,
                         DisplayFormatType checked, bool enabled) {
    static const char *const captions[4] = {"Hex", "Signed Decimal", "Unsigned Decimal", "ASCII"};
    MenuItemState menu{id, caption, enabled, false, {}};
    for (int f = 0; f < 4; ++f)
        menu.Items.push_back({ids[f], captions[f], true, checked == f, {}});
    return menu;
}

MenuItemState AddressFormatMenu(const char *id, const char *hexId, const char *decimalId, bool hex) {
    return {id,
            "Address display format",
            true,
            false,
            {{hexId, "Hex", true, hex, {}}, {decimalId, "Decimal", true, !hex, {}}}};
}

// Depth first, a parent before its children; the first match wins.
const MenuItemState *FindMenuItem(const std::vector<MenuItemState> &menu, const std::string &id) {
    for (const MenuItemState &item : menu) {
        if (item.Id == id) return &item;
        if (const MenuItemState *inner = FindMenuItem(item.Items, id)) return inner;
    }
    return nullptr;
}

std::string MenuItemIdByCaption(const std::vector<MenuItemState> &menu, const std::string &path) {
    // Splits at the first '>' only, so "A>B>C" recurses with "B>C". The first item whose caption
    // matches decides alone: if its sub-path finds nothing, the result is empty and later items
    // with the same caption are not tried.
    const std::size_t split = path.find('>');
    const std::string head = path.substr(0, split);
    for (const MenuItemState &item : menu) {
        if (item.Caption != head) continue;
        if (split == std::string::npos) return item.Id;
        return MenuItemIdByCaption(item.Items, path.substr(split + 1));
    }
    return {};
}

std::optional<uint32_t> IndexOfCell(int row, int col, int dataColumns, uint32_t count) {
    // Column 0 is the address column.
    if (row < 0 || col < 1 || col > dataColumns) return std::nullopt;
    // Example: row 2, column 3 with 8 data columns gives 2 * 8 + 2 = 18. The 64-bit product cannot
    // overflow.
    const uint64_t index = uint64_t(row) * uint64_t(dataColumns) + uint64_t(col - 1);
    if (index >= count) return std::nullopt;
    return uint32_t(index);
}

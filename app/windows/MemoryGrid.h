#pragma once
// What the three memory grids (internal RAM, external RAM, SFRs) share, without any widget: the
// byte source a grid shows, its geometry, the cell texts in the four display formats, the colour
// and corner mark of a cell, and the popup menu's items as data.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/constants.h"

enum DisplayFormatType : uint8_t { DF_HEX = 0, DF_SIGNED = 1, DF_UNSIGNED = 2, DF_ASCII = 3 };

// An address range painted blue for the watch window.
struct LocationMarkType {
    bool Active = false;
    uint32_t Start = 0;
    uint32_t Length = 0;
    bool Contains(uint32_t address) const { return Active && address >= Start && address - Start < Length; }
};

enum class CellColor : uint8_t { Black, Red, Blue };
// The corner of a cell: teal for a software data breakpoint, red for the hardware record.
enum class BreakMark : uint8_t { None, Soft, Hard };

// How the view paints them: the font of a cell, and a filled right-angled triangle in the cell's
// top-right corner whose two legs are CornerMarkLegs pixels long (the top pixel row holds 7
// pixels, each row below one fewer). The grid's background is MemoryGridColor.
RgbColor CellRgb(CellColor color);
RgbColor CornerRgb(BreakMark mark); // Soft or Hard
inline constexpr int CornerMarkLegs = 7;
// The selected cell: white with a blue font.
inline constexpr RgbColor SelectedCellRgb{0xFF, 0xFF, 0xFF};
inline constexpr RgbColor SelectedFontRgb{0x00, 0x00, 0xFF};
// How the view aligns the address column ("none" keeps the grid's default).
enum class AddressAlign : uint8_t { None, Left, Right };

// The memory a grid shows: internal RAM (256 bytes), the SFRs 0x80..0xFF, or one 64 KB page of
// XdataMemory. Index i is the i-th cell; Address(i) is what the user sees.
struct ByteSource {
    enum Kind : uint8_t { InternalRam, Sfr, XramPage };
    Kind kind = InternalRam;
    uint8_t page = 0; // XramPage only

    uint32_t Base() const;
    uint32_t Count() const;
    uint32_t Address(uint32_t index) const { return Base() + index; }
    // The byte now in the model; external memory past its end reads as 0.
    uint8_t Read(uint32_t index) const;
    // Lengthens XdataMemory so that the whole page can be read (external page only), unless a command
    // holds the model: a reallocation beside a Run would pull the memory from under its step.
    void Prepare() const;
};

// Column and row counts of a grid. DataColumns (n) is at least 1 at any width.
struct GridGeometry {
    int ColCount = 2; // the address column and n data columns
    int DataColumns = 1;
    int RowCount = 0;
    bool VScroll = false; // the vertical scroll bar shows
};

// Geometry for a form `outerWidth` pixels wide whose grid area is `clientHeight` high: with a
// scroll bar w = outerWidth, without one w = outerWidth + 16; ColCount = (w - fixedWidth) div 32.
// The scroll bar shows when the rows do not fit; fewer columns only add rows, so the answer is
// final in one pass (a resize never toggles the bar back and forth).
GridGeometry SettleGridGeometry(int outerWidth, int clientHeight, uint32_t cellCount, int fixedWidth);
// The same for a known scroll-bar state.
GridGeometry GridGeometryFor(int outerWidth, bool vScroll, uint32_t cellCount, int fixedWidth);

constexpr int GridRowHeight = 18;
constexpr int GridColumnWidth = 32;
constexpr int SmallGridFixedWidth = 25; // internal RAM and SFR grids
constexpr int XramGridFixedWidth = 57;  // the external grid's 64-pixel address column

// What the view reports of its scroll position.
struct GridViewport {
    int TopRow = 0;
    int VisibleRows = 0;
    int VisibleDataColumns = 0;
};

// Cell text of a byte. ASCII shows the character when 0x20 < v < 0x7F; otherwise the bullet
// (U+2022) when `bullet` is set, else the empty text.
std::string FormatCellValue(uint8_t value, DisplayFormatType format, bool bullet);
// "0x" + at least `digits` upper-case hex digits, or decimal.
std::string FormatAddressText(uint32_t address, bool hex, int digits);
// "Addr : 0x1F (31)": at least two hex digits, then the decimal address.
std::string AddressHint(uint32_t address);

// Blue while the update paints the location and the address lies in it, else red when changed.
CellColor CellColorFor(bool paintLocation, const LocationMarkType &location, uint32_t address, bool changed);
// The corner: the software entry counts in simulator projects and while the software trace runs;
// the hardware record (Read or Write set) counts always and wins.
BreakMark BreakMarkFor(bool softEntry, uint8_t targetType, bool softwareTrace, bool hardHit);

// A popup menu item; sub-items are radio items.
struct MenuItemState {
    std::string Id; // the component name
    std::string Caption;
    bool Enabled = true;
    bool Checked = false;
    std::vector<MenuItemState> Items;
};
// A submenu of the four formats ("Hex", "Signed Decimal", "Unsigned Decimal", "ASCII"), the
// item of `checked` checked; `ids` in DisplayFormatType order.
MenuItemState FormatMenu(const char *id, const char *caption, const std::array<const char *, 4> &ids,
                         DisplayFormatType checked, bool enabled);
// "Address display format" with "Hex" and "Decimal".
MenuItemState AddressFormatMenu(const char *id, const char *hexId, const char *decimalId, bool hex);
// The item with this component name, searched in depth; nullptr when there is none.
const MenuItemState *FindMenuItem(const std::vector<MenuItemState> &menu, const std::string &id);
// The component name of the item reached by "Caption" or "Parent>Item"; empty when none.
std::string MenuItemIdByCaption(const std::vector<MenuItemState> &menu, const std::string &path);

// What a menu command asks the view to do after the presenter ran it.
enum class GridAction : uint8_t {
    None,
    Repaint,
    OpenEditor,
    OpenAutoRefresh,
    OpenPageDialog,
    OpenGotoDialog,
};

// The text of one cell as the view shows it.
struct CellView {
    bool HasAddress = false; // false: an empty cell past the end
    uint32_t Address = 0;
    std::string Text;
    CellColor Color = CellColor::Black;
    BreakMark Mark = BreakMark::None;
};

// Row of the cell holding `index` with n data columns.
inline int RowOfIndex(uint32_t index, int dataColumns) {
    return int(index / uint32_t(dataColumns));
}
// Index shown in (row, col), col >= 1; nothing past `count`.
std::optional<uint32_t> IndexOfCell(int row, int col, int dataColumns, uint32_t count);

#pragma once
// The external data memory window without its widgets: one 64 KB page of XdataMemory, the unit's
// globals (they outlive the window), the address range the target link reads for the window and
// the presenter of the open window.
//
// Threads: everything here runs on the GUI thread, except LoadXramRange and XramReadRange, which
// any thread may call: GetLowHighAddr publishes both ends of the range in one atomic store. While a
// command runs, the command thread may lengthen XdataMemory (a MOVX past its end, a waiting edit), so
// the window reads it only while it holds the model: RunUpdate in a command's hand-over, or with no
// command. A page wanted meanwhile (opening, Go to, a page change, ShowLocation, a menu command) is
// read by the command through the edit queue at its next boundary, and the timer shows it; until then
// the cells of a page not read yet are empty and open no editor.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/CellEditor.h"
#include "app/windows/MemoryGrid.h"

struct XramFieldFormatType {
    uint32_t Address = 0; // the full 24-bit address
    DisplayFormatType Format = DF_HEX;
};

struct XramRangeType {
    uint32_t XramLowAddr = 0;
    uint32_t XramHighAddr = 0; // past the end; may reach 256 bytes into the next page
};

struct XramWinGlobalsType {
    uint8_t XramPage = 0;                       // address bits 23..16 of the shown page
    std::atomic<uint64_t> XramRange{0};         // XramLowAddr in the high half, XramHighAddr in the low
    std::array<uint8_t, 0x10000> XramShadow{};  // the page's bytes at the last compare, by offset
    std::array<uint8_t, 0x10000> XramChanged{}; // changed at a compare, by offset
    DisplayFormatType XramDefaultFormat = DF_HEX;
    std::vector<XramFieldFormatType> XramFieldFormats; // override the default; the last one counts
    int XramSelRow = 0;                                // the last selected cell; 0, 0 before any
    int XramSelCol = 0;
    LocationMarkType XramLocation;
    uint16_t XramColCountSeen = 0; // column count at the last timer reload; 0 after opening
};
extern XramWinGlobalsType XramWinGlobals;

inline uint8_t &XramPage = XramWinGlobals.XramPage;
inline std::array<uint8_t, 0x10000> &XramShadow = XramWinGlobals.XramShadow;
inline std::array<uint8_t, 0x10000> &XramChanged = XramWinGlobals.XramChanged;
inline DisplayFormatType &XramDefaultFormat = XramWinGlobals.XramDefaultFormat;
inline std::vector<XramFieldFormatType> &XramFieldFormats = XramWinGlobals.XramFieldFormats;
inline int &XramSelRow = XramWinGlobals.XramSelRow;
inline int &XramSelCol = XramWinGlobals.XramSelCol;
inline LocationMarkType &XramLocation = XramWinGlobals.XramLocation;
inline uint16_t &XramColCountSeen = XramWinGlobals.XramColCountSeen;

inline constexpr const char *XramWindowCaption = "External Data Memory";
inline constexpr int XramWindowHelpContext = 4400;
inline constexpr const char *XramWindowSection = "XramWin";
inline constexpr int XramWindowWidth = 650;
inline constexpr int XramWindowHeight = 310;
inline constexpr int XramTimerInterval = 100; // ms
inline constexpr int XramGridMinWidth = 145;
inline constexpr int XramGridMinHeight = 18;
inline constexpr int XramAddressColumnWidth = 64;

// The range last published, both ends from one store.
XramRangeType LoadXramRange();
// What TargetReadXdm reads: the published range while the window is open, else nothing.
std::optional<XramRangeType> XramReadRange();
// The range for a page, a row count n and a viewport: from the top row's address rounded down to
// 256 bytes, to the 256-byte boundary above the row after the last visible one, at most 16 MB.
XramRangeType XramRangeFor(uint8_t page, int dataColumns, int topRow, int visibleRows);

// The format of an address: its last field format, else the default.
DisplayFormatType XramFormatOf(uint32_t address);

// The presenter of the open window (one at a time); the view creates it in FormCreate, calls
// TimerTick from its 100 ms timer and destroys it after FormClose.
class XramWindow {
  public:
    // FormCreate without its target read: ResetUpdate. Opened reads once the view has its size.
    XramWindow();
    ~XramWindow();
    XramWindow(const XramWindow &) = delete;
    XramWindow &operator=(const XramWindow &) = delete;

    // What the view does for the presenter: repaint the grid, scroll a row to the top.
    std::function<void()> Repaint;
    std::function<void(int row)> ScrollToRow;

    // FormResize: the geometry; the timer repaints once it sees the new column count.
    void FormResize(int outerWidth, int clientHeight);
    const GridGeometry &Geometry() const { return geometry_; }
    // The view reports its scroll position after every scroll and resize; the range follows.
    void SetViewport(const GridViewport &viewport);
    const GridViewport &Viewport() const { return viewport_; }

    void ResetUpdate();  // shadow := page, nothing changed
    void RunUpdate();    // changed := differs from the shadow; shadow := page. Holds the model.
    void ReloadUpdate(); // as RunUpdate, but a changed flag stays set, and the location is blue
    void BreakUpdate();  // the corners only

    // FormCreate's read, once the view is shown with its size: publishes the range and, in a
    // hardware project, reads it from the target; no column count is seen yet, so the first tick
    // reads again and reloads, painting red what differs from the image the window opened with.
    // While a command thread has the model, the first tick after it reads instead.
    void Opened();
    // GetLowHighAddr: computes and publishes the range (GUI thread only). Resizes, scrolls, page
    // changes and ShowLocation publish at once, so the link reads what is shown.
    void GetLowHighAddr();
    // XRamTimerTimer: shows a page the running command has read for the window; publishes the
    // range; when it differs from the range of the last reload or the column count changed, reads the
    // target (hardware project) and reloads, unless a command thread has the model (then a later tick
    // does). True when it reloaded or showed a page read.
    bool TimerTick();

    CellView Cell(int row, int col) const;
    std::string AddressText(int row) const;
    AddressAlign AddressAlignment() const { return addressHex_ ? AddressAlign::Left : AddressAlign::Right; }
    std::string Hint(int row, int col) const;

    void SelectCell(int row, int col);
    // The address of the selected cell on the shown page; nothing before a selection or on a cell
    // past the page's end.
    std::optional<uint32_t> SelectedAddress() const;
    // The cell the editor opens on (double-click, "Edit.."): the selected one, but none while a
    // command runs and the page shown has not been read.
    std::optional<uint32_t> EditorAddress() const;

    // ShowLocation: the page and row of the address (always scrolled to the top), the range
    // blue. Returns the top row.
    int ShowLocation(uint32_t address, uint32_t length);
    // The go-to dialog's OK: the page of the address, ResetUpdate, its row at the top.
    int GoTo(uint32_t address);

    std::optional<uint32_t> OpenEditor();
    void PopupMenuPopup();
    std::vector<MenuItemState> PopupMenu() const;
    GridAction MenuClick(const std::string &id);

    // SetXramDefaultDisplay on the open window.
    void DefaultDisplay() { ResetUpdate(); }
    // FormClose: the open flag and the location go.
    void FormClose();
    static XramWindow *Open();

  private:
    // How a reading of the page meets the shadow: the three updates' first steps.
    enum class LoadKind : uint8_t { Reset, Run, Reload };
    struct PageRead;

    ByteSource Source() const { return {ByteSource::XramPage, XramPage}; }
    // Reads the page into the shadow by `kind`, now when the caller holds the model (`modelHeld`) or
    // no command runs, else through the running command.
    void Load(LoadKind kind, bool modelHeld);
    // Load, then the location's paint (Reload only) and the repaint.
    void Update(LoadKind kind, bool modelHeld);
    template <class ByteAt> void Compare(LoadKind kind, uint8_t page, ByteAt byteAt);
    bool ShowPageRead();
    void Marks();
    void Changed();
    int ScrollTo(int row);

    GridGeometry geometry_;
    GridViewport viewport_;
    bool paintLocation_ = false;
    bool addressHex_ = true;
    DisplayFormatType fieldChecked_ = DF_HEX;
    bool selectionEnabled_ = false;
    // The cell a field-format command just wrote: its ASCII text is empty, not the bullet, until
    // the next repaint.
    std::optional<uint32_t> freshField_;
    XramRangeType reloaded_; // the range at the last timer reload
    // The breakpoints as the last repaint saw them.
    std::vector<uint32_t> softMarks_; // sorted
    std::optional<uint32_t> hardMark_;
    uint8_t targetType_ = 0;
    bool softwareTrace_ = false;
    // The page XramShadow holds; none before the first reading.
    std::optional<uint8_t> shadowPage_;
    // A reading of the page that the running command makes for the window, and how it meets the
    // shadow when it arrives.
    std::shared_ptr<PageRead> pageRead_;
    LoadKind owed_ = LoadKind::Run;
};

// SetXramDefaultDisplay: the open window repaints with nothing marked; the formats stay.
void SetXramDefaultDisplay();
// CloseProject's part: the next window starts on page 0.
void XramProjectClosed();

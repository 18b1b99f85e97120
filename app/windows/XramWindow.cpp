/*
 * Shows one 64 KiB page of external data memory as a grid. Load copies the page into XramShadow,
 * and Compare marks the bytes that differ from the previous copy in XramChanged. Marks collects
 * breakpoint addresses, and Cell combines shadow, change flags and marks into what each cell
 * shows. The visible byte range is packed into one atomic in XramWinGlobals, so another thread can
 * read it whole. While edits must wait for a running command, the page is read through EditModel
 * into a PageRead, which ShowPageRead takes over on a later timer tick.
 */
#include "app/windows/XramWindow.h"

#include <algorithm>
#include <utility>

#include "app/model/BreakPoints.h"
#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "app/windows/MemoryWindowHooks.h"

XramWinGlobalsType XramWinGlobals;

namespace {

// The window that Open returns. It is cleared by FormClose or by the destructor of that same
// window.
XramWindow *OpenXramWindow = nullptr;
// The display formats outlive a project: an opening resets them only for another project.
const GlobalResetEntry Reset{[] { RestoreStart(XramWinGlobals); }, GlobalResetKind::Program};

void PublishXramRange(const XramRangeType &range) {
    // The low address goes in the upper 32 bits and the high address in the lower, so both change
    // together. The release store pairs with the acquire load in LoadXramRange.
    XramWinGlobals.XramRange.store(uint64_t(range.XramLowAddr) << 32 | range.XramHighAddr,
                                   std::memory_order_release);
}

// Index f in both arrays stands for DisplayFormatType(f); MenuClick matches menu ids by this
// index.
const std::array<const char *, 4> MemIds = {"MemHex", "MemSigDec", "MemUnSigDec", "MemASCII"};
const std::array<const char *, 4> FieldIds = {"FieldHex", "FieldSigDec", "FieldUnSigDec", "FieldASCII"};

} // namespace

XramRangeType LoadXramRange() {
    const uint64_t packed = XramWinGlobals.XramRange.load(std::memory_order_acquire);
    return {uint32_t(packed >> 32), uint32_t(packed)};
}

std::optional<XramRangeType> XramReadRange() {
    if (!XramWinOpen) return std::nullopt;
    const XramRangeType range = LoadXramRange();
    // An empty or inverted range means there is nothing to read.
    if (range.XramHighAddr <= range.XramLowAddr) return std::nullopt;
    return range;
}

// Example: page 1, 16 columns, top row 10, 20 rows. low = 0x100A0 rounded down to 0x10000; end =
// 0x10000 + 16*31 = 0x101F0; high = (0x101 + 1) * 256 = 0x10200. The range always reaches at least
// one row past the visible rows, and high is capped at 0x1000000.
XramRangeType XramRangeFor(uint8_t page, int dataColumns, int topRow, int visibleRows) {
    const uint64_t base = uint64_t(page) << 16;
    const uint64_t n = uint64_t(std::max(1, dataColumns));
    const uint64_t low = (base + n * uint64_t(std::max(0, topRow))) & ~uint64_t(0xFF);
    const uint64_t end = base + n * uint64_t(std::max(0, topRow) + std::max(0, visibleRows) + 1);
    const uint64_t high = std::min<uint64_t>((end / 256 + 1) * 256, 0x1000000);
    return {uint32_t(std::min<uint64_t>(low, 0xFFFF00)), uint32_t(high)};
}

DisplayFormatType XramFormatOf(uint32_t address) {
    // Searches from the back, so when an address has several records, the last one pushed wins.
    for (auto it = XramFieldFormats.rbegin(); it != XramFieldFormats.rend(); ++it)
        if (it->Address == address) return it->Format;
    return XramDefaultFormat;
}

// The window and the EditModel job share ownership, so the buffer lives until whichever of them
// lets go last.
struct XramWindow::PageRead {
    uint8_t Page = 0;
    std::array<uint8_t, 0x10000> Bytes{};
    std::atomic<bool> Done{false}; // set by whoever holds the model when it has read the page
};

XramWindow::XramWindow() {
    // Registers itself as the open window. ResetUpdate then loads the current page with no byte
    // marked as changed.
    OpenXramWindow = this;
    geometry_ = GridGeometryFor(XramWindowWidth, true, 0x10000, XramGridFixedWidth);
    ResetUpdate();
    // A zero here differs from any nonzero ColCount, so the next TimerTick reloads.
    XramColCountSeen = 0;
}

XramWindow::~XramWindow() {
    // Another window may have been registered since; only the registered one clears the pointer.
    if (OpenXramWindow != this) return;
    OpenXramWindow = nullptr;
}

XramWindow *XramWindow::Open() {
    return OpenXramWindow;
}

void XramWindow::FormClose() {
    XramWinOpen = false;
    // Also drops the location highlight that ShowLocation set.
    XramLocation = {};
    if (OpenXramWindow == this) OpenXramWindow = nullptr;
}

void XramWindow::FormResize(int outerWidth, int clientHeight) {
    // A resize changes rows and columns, so the readable range is published again.
    geometry_ = SettleGridGeometry(outerWidth, clientHeight, 0x10000, XramGridFixedWidth);
    GetLowHighAddr();
}

void XramWindow::Changed() {
    if (Repaint) Repaint();
}

void XramWindow::Marks() {
    softMarks_.clear();
    hardMark_.reset();
    // The main thread is the only writer of the tables, so it may read them without their lock.
    for (const XramBreakpointType &entry : XramBreakpoints)
        softMarks_.push_back(entry.Address);
    targetType_ = ProjectSettings.TargetType;
    softwareTrace_ = SoftwareTraceEnabled;
    // Sorted so that Cell can binary_search each address.
    std::sort(softMarks_.begin(), softMarks_.end());
    // A hard breakpoint is shown only while it is armed for read or write.
    if (XdmHardBreakpoint.Read || XdmHardBreakpoint.Write) hardMark_ = XdmHardBreakpoint.Address;
}

template <class ByteAt> void XramWindow::Compare(LoadKind kind, uint8_t page, ByteAt byteAt) {
    // Reset takes the page as it is and marks nothing changed. Run marks only the bytes that
    // differ from the previous shadow, and Reload also keeps the marks already set.
    if (kind == LoadKind::Reset) {
        for (uint32_t i = 0; i < 0x10000; ++i)
            XramShadow[i] = byteAt(i);
        XramChanged.fill(0);
    } else {
        const bool keepChanged = kind == LoadKind::Reload;
        for (uint32_t i = 0; i < 0x10000; ++i) {
            const uint8_t value = byteAt(i);
            XramChanged[i] = uint8_t((keepChanged && XramChanged[i]) || value != XramShadow[i]);
            XramShadow[i] = value;
        }
    }
    // Cell and EditorAddress compare shadowPage_ with XramPage to tell whether the shadow holds
    // the page now shown.
    shadowPage_ = page;
}

void XramWindow::Load(LoadKind kind, bool modelHeld) {
    // This reading takes the place of one still owed; a reset among them leaves nothing changed.
    if (pageRead_ && owed_ == LoadKind::Reset) kind = LoadKind::Reset;
    // Any pending read is dropped. Its job still fills its own PageRead, but nothing takes that
    // buffer over.
    pageRead_.reset();
    // When the caller holds the model, or edits need not wait (EditsWaitForCommand false), the
    // page is read at once.
    if (modelHeld || !EditsWaitForCommand()) {
        const ByteSource source = Source();
        source.Prepare();
        Compare(kind, XramPage, [&source](uint32_t i) { return source.Read(i); });
        return;
    }
    // The command may be lengthening the memory: it reads the page itself, at its next boundary.
    auto read = std::make_shared<PageRead>();
    // The page is fixed now, so a page change before the job runs does not alter what the job
    // reads.
    read->Page = XramPage;
    pageRead_ = read;
    owed_ = kind;
    EditModel([read] {
        const ByteSource source{ByteSource::XramPage, read->Page};
        for (uint32_t i = 0; i < 0x10000; ++i)
            read->Bytes[i] = source.Read(i);
        // Set only after every byte is stored; the acquire load in ShowPageRead then sees the
        // whole page.
        read->Done.store(true, std::memory_order_release);
    });
}

bool XramWindow::ShowPageRead() {
    if (!pageRead_ || !pageRead_->Done.load(std::memory_order_acquire)) return false;
    // Taking the pointer out first makes sure a finished read is applied only once.
    const std::shared_ptr<PageRead> read = std::exchange(pageRead_, nullptr);
    Compare(owed_, read->Page, [&read](uint32_t i) { return read->Bytes[i]; });
    Marks();
    Changed();
    return true;
}

void XramWindow::Update(LoadKind kind, bool modelHeld) {
    Load(kind, modelHeld);
    // Only a reload paints the XramLocation highlight.
    paintLocation_ = kind == LoadKind::Reload;
    freshField_.reset();
    Marks();
    Changed();
}

void XramWindow::ResetUpdate() {
    Update(LoadKind::Reset, false);
}

// The only update here that passes modelHeld true, so it always reads directly.
void XramWindow::RunUpdate() {
    Update(LoadKind::Run, true);
}

void XramWindow::ReloadUpdate() {
    Update(LoadKind::Reload, false);
}

// For breakpoint changes alone: the marks are rebuilt and nothing is reloaded.
void XramWindow::BreakUpdate() {
    Marks();
    Changed();
}

void XramWindow::GetLowHighAddr() {
    PublishXramRange(XramRangeFor(XramPage, geometry_.DataColumns, viewport_.TopRow, viewport_.VisibleRows));
}

void XramWindow::SetViewport(const GridViewport &viewport) {
    viewport_ = viewport;
    GetLowHighAddr();
}

void XramWindow::Opened() {
    GetLowHighAddr();
    // Returns before zeroing XramColCountSeen, so a later TimerTick decides about the reload.
    if (ModelInUse()) return;
    // After ResetUpdate (the constructor's): the first tick compares what the target holds with
    // the image shown before and paints what differs red.
    if (ProjectSettings.TargetType == 1) CallTargetReadXdm();
    XramColCountSeen = 0;
}

// Returns true when something new was shown, either a finished deferred read or a reload.
bool XramWindow::TimerTick() {
    const bool shown = ShowPageRead();
    GetLowHighAddr();
    const XramRangeType range = LoadXramRange();
    // Skips the reload while the published range and the column count both match the last reload.
    if (range.XramLowAddr == reloaded_.XramLowAddr && range.XramHighAddr == reloaded_.XramHighAddr &&
        geometry_.ColCount == XramColCountSeen)
        return shown;
    // A later tick reloads once the run has handed the model back.
    if (ModelInUse()) return shown;
    // Recorded before reading, so the next tick compares against this range.
    reloaded_ = range;
    XramColCountSeen = uint16_t(geometry_.ColCount);
    // A hardware target first has its external data memory read, then ReloadUpdate compares it
    // with the shadow.
    if (ProjectSettings.TargetType == 1) CallTargetReadXdm();
    ReloadUpdate();
    return true;
}

CellView XramWindow::Cell(int row, int col) const {
    CellView cell;
    // Gives no offset for a cell outside the page's data columns; such a cell stays empty.
    const std::optional<uint32_t> offset = IndexOfCell(row, col, geometry_.DataColumns, 0x10000);
    if (!offset) return cell;
    cell.HasAddress = true;
    cell.Address = Source().Address(*offset);
    // While a command runs, a page it has not read for the window yet shows nothing.
    if (shadowPage_ == XramPage || !EditsWaitForCommand())
        cell.Text =
            FormatCellValue(XramShadow[*offset], XramFormatOf(cell.Address), freshField_ != cell.Address);
    // Combines the location highlight (only when paintLocation_ is set) with the changed flag of
    // the byte.
    cell.Color = CellColorFor(paintLocation_, XramLocation, cell.Address, XramChanged[*offset] != 0);
    cell.Mark = BreakMarkFor(std::binary_search(softMarks_.begin(), softMarks_.end(), cell.Address),
                             targetType_, softwareTrace_, hardMark_ == cell.Address);
    return cell;
}

std::string XramWindow::AddressText(int row) const {
    // The row's first address is Source().Base() plus the row times the data columns, printed with
    // six digits.
    return FormatAddressText(Source().Base() + uint32_t(row) * uint32_t(geometry_.DataColumns), addressHex_,
                             6);
}

std::string XramWindow::Hint(int row, int col) const {
    const std::optional<uint32_t> offset = IndexOfCell(row, col, geometry_.DataColumns, 0x10000);
    return offset ? AddressHint(Source().Address(*offset)) : std::string();
}

void XramWindow::SelectCell(int row, int col) {
    XramSelRow = row;
    XramSelCol = col;
}

std::optional<uint32_t> XramWindow::SelectedAddress() const {
    const std::optional<uint32_t> offset =
        IndexOfCell(XramSelRow, XramSelCol, geometry_.DataColumns, 0x10000);
    if (!offset) return std::nullopt;
    return Source().Address(*offset);
}

int XramWindow::ScrollTo(int row) {
    // The top row is stored and the range republished before the widget is asked to scroll.
    viewport_.TopRow = row;
    GetLowHighAddr();
    if (ScrollToRow) ScrollToRow(row);
    return row;
}

int XramWindow::ShowLocation(uint32_t address, uint32_t length) {
    // The upper byte of the address selects the page, and the lower 16 bits select the row.
    XramPage = uint8_t(address >> 16);
    const int row = ScrollTo(RowOfIndex(address & 0xFFFF, geometry_.DataColumns));
    XramLocation = {true, address, length};
    ReloadUpdate();
    return row;
}

int XramWindow::GoTo(uint32_t address) {
    XramPage = uint8_t(address >> 16);
    // Unlike ShowLocation, the page is reset, so bytes of the old page are not shown as changed,
    // and nothing is highlighted.
    ResetUpdate();
    return ScrollTo(RowOfIndex(address & 0xFFFF, geometry_.DataColumns));
}

std::optional<uint32_t> XramWindow::EditorAddress() const {
    // A cell that shows nothing yet (a running command has not read the page) opens no editor.
    if (EditsWaitForCommand() && shadowPage_ != XramPage) return std::nullopt;
    return SelectedAddress();
}

std::optional<uint32_t> XramWindow::OpenEditor() {
    const std::optional<uint32_t> address = EditorAddress();
    if (!address || !BeginCellEdit(CellKind::Xram, *address)) return std::nullopt;
    return address;
}

void XramWindow::PopupMenuPopup() {
    // The selection counts only if its row is within RowCount and its column within 1..ColCount.
    selectionEnabled_ = XramSelRow >= 0 && XramSelRow <= geometry_.RowCount && XramSelCol >= 1 &&
                        XramSelCol <= geometry_.ColCount;
    if (!selectionEnabled_) return;
    // The field format menu then shows the current format of the selected address.
    if (const std::optional<uint32_t> address = SelectedAddress()) fieldChecked_ = XramFormatOf(*address);
}

std::vector<MenuItemState> XramWindow::PopupMenu() const {
    return {
        {"EditItem", "Edit..", selectionEnabled_, false, {}},
        {"RefreshItem", "Refresh..", true, false, {}},
        {"AutoRefreshItem", "Auto refresh..", MemoryWindowHooks.AutoRefreshPage, false, {}},
        {"ClearBreakItem", "Clear all breakpoints", true, false, {}},
        {"SetPageItem", "Change page..", true, false, {}},
        {"ViewXRAMat1", "Go to address..", true, false, {}},
        AddressFormatMenu("AddressFormat", "AddrHex", "AddrDec", addressHex_),
        FormatMenu("MemoryDefaultFormat", "Memory default display format", MemIds, XramDefaultFormat, true),
        FormatMenu("FieldFormat", "Field display format", FieldIds, fieldChecked_, selectionEnabled_),
        {"SetDefaultFormat", "Set default display format for all fields", true, false, {}},
    };
}

GridAction XramWindow::MenuClick(const std::string &id) {
    if (id == "EditItem") return OpenEditor() ? GridAction::OpenEditor : GridAction::None;
    if (id == "RefreshItem") {
        // A hardware target has its memory read first, then Update compares it with the shadow.
        if (ProjectSettings.TargetType == 1) CallTargetReadXdm();
        // Not in a hand-over: a command that runs reads the page for it.
        Update(LoadKind::Run, false);
        return GridAction::Repaint;
    }
    if (id == "AutoRefreshItem")
        return MemoryWindowHooks.AutoRefreshPage ? GridAction::OpenAutoRefresh : GridAction::None;
    if (id == "ClearBreakItem") {
        ClearXramBreakpoints();
        // Also in simulator projects, so that every red corner shown can be removed.
        XdmHardBreakpoint.Read = XdmHardBreakpoint.Write = 0;
        if (ProjectSettings.TargetType == 1) CallTargetSetHardBreakpoints();
        BreakUpdate();
        return GridAction::Repaint;
    }
    if (id == "SetPageItem") return GridAction::OpenPageDialog;
    if (id == "ViewXRAMat1") return GridAction::OpenGotoDialog;
    if (id == "AddrHex" || id == "AddrDec") {
        // Choosing the address format already in use does nothing.
        if (addressHex_ == (id == "AddrHex")) return GridAction::None;
        addressHex_ = id == "AddrHex";
        ReloadUpdate();
        return GridAction::Repaint;
    }
    if (id == "SetDefaultFormat") {
        XramFieldFormats.clear();
        ResetUpdate();
        return GridAction::Repaint;
    }
    // A MemIds id sets the default format for every cell, and a FieldIds id sets the format of the
    // selected address only.
    for (int f = 0; f < 4; ++f) {
        const auto format = DisplayFormatType(f);
        if (id == MemIds[f]) {
            XramDefaultFormat = format;
            ResetUpdate();
            return GridAction::Repaint;
        }
        if (id != FieldIds[f]) continue;
        const std::optional<uint32_t> address = SelectedAddress();
        // Nothing changes when the field already has this format or no cell is selected.
        if (fieldChecked_ == format || !address) return GridAction::None;
        fieldChecked_ = format;
        bool found = false;
        // Every record for the address is updated; a new record is appended only when none exists.
        for (XramFieldFormatType &record : XramFieldFormats) {
            if (record.Address != *address) continue;
            record.Format = format;
            found = true;
        }
        if (!found) XramFieldFormats.push_back({*address, format});
        // freshField_ is kept for Cell until the next Update clears it.
        freshField_ = *address;
        Changed();
        return GridAction::Repaint;
    }
    return GridAction::None;
}

void SetXramDefaultDisplay() {
    // Both XramWinOpen and a registered window are needed before the default display is applied.
    if (XramWinOpen && OpenXramWindow) OpenXramWindow->DefaultDisplay();
}

void XramProjectClosed() {
    // The next project's window starts at page 0.
    XramPage = 0;
}

/*
 * Keeps the internal RAM window's globals and the pointer to its single open presenter. It gives
 * ByteGrid a RamKind that ties the grid to internal RAM, to those globals, to the break mark, hint
 * and clearing action, and to the menu's component names. The constructor registers the presenter,
 * and FormClose or the destructor unregisters it, so Open returns nullptr once the form is gone.
 */
#include "app/windows/RamWindow.h"

#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "app/windows/MemoryWindowHooks.h"

RamWinGlobalsType RamWinGlobals;

namespace {

RamWindow *OpenRamWindow = nullptr;
// The display formats outlive a project: an opening resets them only for another project.
const GlobalResetEntry Reset{[] { RestoreStart(RamWinGlobals); }, GlobalResetKind::Program};

// Removes the software breakpoints and the hardware record. The records go to the target only in
// hardware projects (TargetType 1).
void ClearRam() {
    ClearRamBreakpoints();
    // Also in simulator projects, so that every red corner shown can be removed.
    IdmHardBreakpoint.Read = IdmHardBreakpoint.Write = 0;
    if (ProjectSettings.TargetType == 1) CallTargetSetHardBreakpoints();
}

const ByteGridKind RamKind{
    {ByteSource::InternalRam, 0},
    RamFormats.data(),
    RamChanged.data(),
    &RamSelRow,
    &RamSelCol,
    CellKind::Ram,
    &RamLocation,
    RamBreakMark,
    AddressHint,
    [](bool) { return AddressAlign::None; },
    ClearRam,
    {"EditItem", "AutoRefreshItem", "ClearBreakItem"},
    {"AddressFormat", "FieldFormat", "MemoryFormat"},
    {"HexFormat", "DecimalFormat"},
    {"HexVarFormat", "SigDecVarFormat", "UnsigDecVarFormat", "ASCIIVarFormat"},
    {"HexMemFormat", "SigDecMemFormat", "UnsigDecMemFormat", "ASCIIMemFormat"},
};

} // namespace

BreakMark RamBreakMark(uint32_t address) {
    RamBreakpointType record;
    // The software lookup uses the low byte of the address; the hardware check compares the full
    // address.
    record.Address = uint8_t(address);
    const bool soft = FindRamBreakpoint(record);
    const bool hard =
        IdmHardBreakpoint.Address == address && (IdmHardBreakpoint.Read || IdmHardBreakpoint.Write);
    return BreakMarkFor(soft, ProjectSettings.TargetType, SoftwareTraceEnabled, hard);
}

RamWindow::RamWindow() : ByteGrid(RamKind) {
    OpenRamWindow = this;
}

RamWindow::~RamWindow() {
    // A window created later may hold the slot; it is left to that window.
    if (OpenRamWindow != this) return;
    OpenRamWindow = nullptr;
}

void RamWindow::FormClose() {
    RamWinOpen = false;
    RamLocation = {};
    if (OpenRamWindow == this) OpenRamWindow = nullptr;
}

RamWindow *RamWindow::Open() {
    return OpenRamWindow;
}

void SetRamDefaultDisplay() {
    // The formats reset even while the window is closed. The repaint needs both the open flag and
    // a presenter.
    RamFormats.fill(DF_HEX);
    if (RamWinOpen && OpenRamWindow) OpenRamWindow->DefaultDisplay();
}

/*
 * Binds the SFR map to the generic byte grid. One ByteGridKind table gives the grid the SFR arrays
 * of SfrWinGlobals, the break corner, hint and clear callbacks, the address alignment and the
 * names of its menu items. A file-local pointer tracks the open window, so SetSfrDefaultDisplay
 * can reach it. The globals outlive the window, and a program reset restores them to their start
 * values.
 */
#include "app/windows/SfrWindow.h"

#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "app/windows/MemoryWindowHooks.h"

SfrWinGlobalsType SfrWinGlobals;

namespace {

// Set by the constructor. FormClose and the destructor clear it only while it still points at
// their own window, so a window that has since replaced it stays reachable.
SfrWindow *OpenSfrWindow = nullptr;
// The display formats outlive a project: an opening resets them only for another project.
const GlobalResetEntry Reset{[] { RestoreStart(SfrWinGlobals); }, GlobalResetKind::Program};

void ClearSfr() {
    ClearSfrBreakpoints();
    // Also in simulator projects, so that every red corner shown can be removed.
    SfrHardBreakpoint.Read = SfrHardBreakpoint.Write = 0;
    // Only a hardware target (TargetType 1) is told, so that its hardware breakpoints are set
    // again without the cleared one.
    if (ProjectSettings.TargetType == 1) CallTargetSetHardBreakpoints();
}

const ByteGridKind SfrKind{
    {ByteSource::Sfr, 0},
    SfrFormats.data(),
    SfrChanged.data(),
    &SfrSelRow,
    &SfrSelCol,
    CellKind::Sfr,
    &SfrLocation,
    SfrBreakMark,
    SfrHint,
    [](bool hex) { return hex ? AddressAlign::Left : AddressAlign::Right; },
    ClearSfr,
    {"EditItem", "AutoRefreshItem", "ClearBreakItem"},
    {"AddressFormat", "Fielddispalyformat", "Memorydisplayformat"},
    {"HexFormat", "DecimalFormat"},
    {"FieldHex", "FieldSigDec", "FieldUnSigDec", "FieldASCII"},
    {"MemHex", "MemSigDec", "MemUnsigDec", "MemASCII"},
};

} // namespace

BreakMark SfrBreakMark(uint32_t address) {
    SfrBreakpointType record;
    record.Address = address;
    const bool soft = FindSfrBreakpoint(record);
    const bool hard =
        SfrHardBreakpoint.Address == address && (SfrHardBreakpoint.Read || SfrHardBreakpoint.Write);
    return BreakMarkFor(soft, ProjectSettings.TargetType, SoftwareTraceEnabled, hard);
}

std::string SfrHint(uint32_t address) {
    const CpuSfrType &sfr = SfrAt(uint8_t(address));
    std::string hint;
    if (!sfr.Name.empty()) hint = "Name : " + sfr.Name + "\r\n";
    hint += AddressHint(address);
    if (!sfr.Note.empty()) hint += "\r\nNote : " + sfr.Note;
    return hint;
}

SfrWindow::SfrWindow() : ByteGrid(SfrKind) {
    OpenSfrWindow = this;
}

SfrWindow::~SfrWindow() {
    if (OpenSfrWindow == this) OpenSfrWindow = nullptr;
}

void SfrWindow::FormClose() {
    SfrWinOpen = false;
    SfrLocation = {};
    if (OpenSfrWindow == this) OpenSfrWindow = nullptr;
}

SfrWindow *SfrWindow::Open() {
    return OpenSfrWindow;
}

void SetSfrDefaultDisplay() {
    SfrFormats.fill(DF_HEX);
    if (SfrWinOpen && OpenSfrWindow) OpenSfrWindow->DefaultDisplay();
}

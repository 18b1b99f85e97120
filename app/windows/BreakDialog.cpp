/*
 * Keeps the working copies and the global breakpoint records apart until OK. The constructor marks
 * the dialog open, has the target's settings read back and fills the controls; the handlers change
 * only code_ and the three groups' records; Ok copies all four back, sends them to the target and
 * repaints each open view that shows breakpoints. The internal RAM and SFR records hold byte
 * addresses, so they pass through Widen on the way in and Narrow on the way out.
 */
#include "app/windows/BreakDialog.h"

#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"

namespace {

// The code address edit follows the project's program counter: up to 0xFFFF in four digits on the
// 16-bit cores, up to 0xFFFFFF in six on the others.
ValueEdit CodeAddressEdit() {
    return IsPc16Bit() ? ValueEdit(0xFFFF, 4, 6) : ValueEdit(0xFFFFFF, 6, 8);
}

constexpr GroupAddress ByteAddress{0xFF, 2, 4};
constexpr GroupAddress XdmAddressRange{0xFFFFFF, 6, 8};

} // namespace

BreakDialog::BreakDialog()
    : CodeAddress(CodeAddressEdit()), Idm(HardReadWriteExclusive(), ByteAddress),
      Sfr(HardReadWriteExclusive(), ByteAddress), Xdm(HardReadWriteExclusive(), XdmAddressRange) {
    BreakWinOpen = true;
    // The read-back runs before BreakRefresh, so the controls are filled from the records as the
    // target reported them.
    RunEditorHook(EditorHooks.TargetReadBreakStatus);
    BreakRefresh();
    // These three start editable; each keeps the value it shows now as its last valid entry.
    Sfr.Mask.StartEditable();
    Xdm.Address->StartEditable();
    Xdm.Mask.StartEditable();
}

BreakDialog::~BreakDialog() {
    BreakWinOpen = false;
}

void BreakDialog::BreakRefresh() {
    code_ = PcBreakpoint;
    CodeEnable.Checked = code_.Enabled == 1;
    CodeAddressUpdate();
    Idm.Load(Widen(IdmHardBreakpoint));
    Sfr.Load(Widen(SfrHardBreakpoint));
    Xdm.Load(XdmHardBreakpoint);
}

void BreakDialog::ClickCodeEnable(bool checked) {
    CodeEnable.Checked = checked;
    code_.Enabled = checked;
    CodeAddressUpdate();
}

void BreakDialog::LeaveCodeAddress() {
    if (CodeAddress.Leave()) code_.Address = CodeAddress.Value();
}

void BreakDialog::CodeAddressUpdate() {
    // The address edit is enabled only while the code breakpoint is, but it shows the stored
    // address either way.
    CodeAddress.SetEnabled(code_.Enabled == 1);
    CodeAddress.Show(code_.Address);
}

void BreakDialog::Ok() {
    PcBreakpoint = code_;
    // Narrow keeps only the address's low byte; the IDM and SFR address edits stop at 0xFF, so
    // nothing entered is cut.
    IdmHardBreakpoint = Narrow(Idm.Record());
    XdmHardBreakpoint = Xdm.Record();
    SfrHardBreakpoint = Narrow(Sfr.Record());
    RunEditorHook(EditorHooks.TargetSetHardBreakpoints);
    if (PrgWinOpen) RunEditorHook(EditorHooks.ProgramRepaint);
    if (SourceWinOpen) RunEditorHook(EditorHooks.SourceRepaint);
    if (SfrWinOpen) RunEditorHook(EditorHooks.SfrWindowBreakUpdate);
    if (RamWinOpen) RunEditorHook(EditorHooks.RamWindowBreakUpdate);
    if (XramWinOpen) RunEditorHook(EditorHooks.XramWindowBreakUpdate);
}

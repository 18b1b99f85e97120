#include "app/windows/CellEditor.h"

#include <atomic>
#include <string>

#include "app/model/BreakPoints.h"
#include "app/model/ModelAccess.h"
#include "app/model/ModelEdits.h"
#include "app/model/RestoreStart.h"
#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/SfrEditor.h"
#include "platform/messages.h"

CellEditorGlobalsType CellEditorGlobals;

namespace {

const GlobalResetEntry Reset{[] { RestoreStart(CellEditorGlobals); }};

bool &ActiveFlag(CellKind kind) {
    switch (kind) {
    case CellKind::Ram:
        return RamEditActive;
    case CellKind::Xram:
        return XramEditActive;
    default:
        return SfrEditActive;
    }
}

std::atomic<bool> &OpenFlag(CellKind kind) {
    switch (kind) {
    case CellKind::Ram:
        return RamEditOpen;
    case CellKind::Xram:
        return XramEditOpen;
    default:
        return SfrEditOpen;
    }
}

uint32_t EditAddress(CellKind kind) {
    switch (kind) {
    case CellKind::Ram:
        return RamEditAddress;
    case CellKind::Xram:
        return XramEditAddress;
    default:
        return SfrEditAddress;
    }
}

std::string MakeCaption(CellKind kind, uint32_t address) {
    const char *title = kind == CellKind::Ram    ? "Internal Data Memory - "
                        : kind == CellKind::Xram ? "External Data Memory - "
                                                 : "Special Function Register - ";
    return title + HexText(address, kind == CellKind::Xram ? 6 : 2) + " (" + std::to_string(address) + ")";
}

bool Hardware() {
    return ProjectSettings.TargetType == 1;
}

void WriteCell(CellKind kind, uint32_t address, uint8_t value) {
    switch (kind) {
    case CellKind::Ram:
        CpuState.Iram[address & 0xFF].Value = value;
        break;
    case CellKind::Xram:
        // The window normally holds the page already; the editor does not rely on it.
        if (XdataMemory.Data.size() <= address) XdataMemory.Data.resize(std::size_t(address) + 1);
        XdataMemory.Data[address] = value;
        break;
    default:
        SfrAt(uint8_t(address)).Value = value;
    }
}

void WriteCellToTarget(CellKind kind, uint32_t address) {
    if (kind == CellKind::Ram) RunEditorHook(EditorHooks.TargetWriteIdm, uint8_t(address));
    if (kind == CellKind::Xram) RunEditorHook(EditorHooks.TargetWriteXdm, address);
    if (kind == CellKind::Sfr) RunEditorHook(EditorHooks.TargetWriteSfr, uint8_t(address));
}

// The byte in the model; only while the main thread has the model.
uint8_t ReadCell(CellKind kind, uint32_t address) {
    switch (kind) {
    case CellKind::Ram:
        return CpuState.Iram[address & 0xFF].Value;
    case CellKind::Xram:
        // A cell behind the memory grown so far reads as the 0 that growing it would give: reading
        // does not grow the memory.
        return address < XdataMemory.Data.size() ? XdataMemory.Data[address] : 0;
    default:
        return SfrAt(uint8_t(address)).Value;
    }
}

} // namespace

bool BeginCellEdit(CellKind kind, uint32_t address) {
    const uint32_t limit = kind == CellKind::Xram ? 0xFFFFFF : 0xFF;
    if (ActiveFlag(kind) || address > limit || (kind == CellKind::Sfr && address < 0x80)) return false;
    ActiveFlag(kind) = true;
    switch (kind) {
    case CellKind::Ram:
        RamEditAddress = uint8_t(address);
        break;
    case CellKind::Xram:
        XramEditAddress = address;
        break;
    default:
        SfrEditAddress = uint8_t(address);
    }
    return true;
}

CellEditor::CellEditor(CellKind kind)
    : kind_(kind), address_(EditAddress(kind)), caption_(MakeCaption(kind, address_)) {
    OpenFlag(kind) = true;
    if (ModelAccessAllowed()) {
        ShowValue(ReadCell(kind, address_));
    } else {
        // The command is changing the memory: the byte comes at its next hand-over. Until then the
        // editor shows none, rather than a copy the program may have changed since.
        Value.ShowNothing();
        Value.SetEnabled(false);
        for (CheckBoxState &bit : Bits)
            bit.Enabled = false;
        ReadModelInHandOver([self = self_, kind, address = address_] {
            const uint8_t value = ReadCell(kind, address);
            if (*self == nullptr) return;
            (*self)->ShowValue(value);
            if ((*self)->ValueRead) (*self)->ValueRead();
        });
    }
    if (kind == CellKind::Sfr) {
        const CpuSfrType &sfr = SfrAt(uint8_t(address_));
        SfrName = sfr.Name;
        ValueHint = SfrHint(sfr.Name, sfr.Note);
        for (int bit = 0; bit < 8; ++bit)
            BitHints[bit] = SfrHint(sfr.Bits[bit].Name, sfr.Bits[bit].Note);
    }
    CheckUpdate();

    // Software group: in hardware projects only the write conditions count, and only while the
    // software trace single-steps the run.
    XramBreakpointType soft{address_, 0, 0, 0, 0, 0};
    if (kind == CellKind::Ram) {
        RamBreakpointType narrow = Narrow(soft);
        FindRamBreakpoint(narrow);
        soft = Widen(narrow);
    } else if (kind == CellKind::Xram) {
        FindXramBreakpoint(soft);
    } else {
        FindSfrBreakpoint(soft);
    }
    if (!Hardware() || SoftwareTraceEnabled)
        Soft.Load(soft);
    else
        Soft.LoadUnusable(soft);
    Soft.ReadBox.Visible = Soft.ReadMaskBox.Visible = !Hardware();
    SoftMaskLabelVisible = !Hardware();
    SoftWriteCaption = Hardware() ? "Change" : "Write";
    SoftWriteMaskCaption = Hardware() ? "Change to:" : "Write Mask";

    // Hardware group: the target's one record of this memory, when it is on this address.
    const XramBreakpointType empty{address_, 0, 0, 0, 0, 0};
    if (!Hardware()) {
        Hard.LoadUnusable(empty);
        return;
    }
    const XramBreakpointType hard = kind == CellKind::Ram    ? Widen(IdmHardBreakpoint)
                                    : kind == CellKind::Xram ? XdmHardBreakpoint
                                                             : Widen(SfrHardBreakpoint);
    Hard.Load(hard.Address == address_ ? hard : empty);
}

CellEditor::~CellEditor() {
    *self_ = nullptr;
    ActiveFlag(kind_) = false;
    OpenFlag(kind_) = false;
}

void CellEditor::ShowValue(uint8_t value) {
    shown_ = value;
    Value.Show(value);
    Value.SetEnabled(true);
    for (CheckBoxState &bit : Bits)
        bit.Enabled = true;
    CheckUpdate();
}

void CellEditor::CheckUpdate() {
    for (int bit = 0; bit < 8; ++bit)
        Bits[bit].Checked = (Value.Value() >> bit & 1) != 0;
}

void CellEditor::ClickBit(int bit, bool checked) {
    if (bit < 0 || bit > 7) return;
    const uint32_t mask = 1u << bit;
    Value.Show(checked ? Value.Value() | mask : Value.Value() & ~mask);
    Bits[bit].Checked = checked;
}

void CellEditor::LeaveValue() {
    if (Value.Leave()) CheckUpdate();
}

bool CellEditor::StoreSoftBreakpoint() const {
    switch (kind_) {
    case CellKind::Ram:
        return SetRamBreakpoint(Narrow(Soft.Record()));
    case CellKind::Xram:
        return SetXramBreakpoint(Soft.Record());
    default:
        return SetSfrBreakpoint(Soft.Record());
    }
}

void CellEditor::StoreHardBreakpoint() const {
    // Unchecking both boxes switches the record off only on the address that holds it.
    const XramBreakpointType &edited = Hard.Record();
    const bool active = edited.Read == 1 || edited.Write == 1;
    switch (kind_) {
    case CellKind::Ram:
        if (active || IdmHardBreakpoint.Address == address_) IdmHardBreakpoint = Narrow(edited);
        break;
    case CellKind::Xram:
        if (active || XdmHardBreakpoint.Address == address_) XdmHardBreakpoint = edited;
        break;
    default:
        if (active || SfrHardBreakpoint.Address == address_) SfrHardBreakpoint = Narrow(edited);
    }
}

bool CellEditor::Ok() {
    // The software breakpoint goes first, though the value comes first to the user: it is the one
    // step a full table refuses, and a refused OK must store nothing.
    if (!StoreSoftBreakpoint()) {
        // Said, not dropped: a breakpoint silently left out would be taken for one that is set.
        platform::ShowMessage("Data breakpoint",
                              "The table of data breakpoints of this memory is full (" +
                                  std::to_string(MaxDataBreakpoints) + " entries). Remove one first.",
                              platform::MessageKind::Warning);
        return false;
    }
    if (Hardware()) {
        StoreHardBreakpoint();
        // The breakpoints reach the target before the value.
        RunEditorHook(EditorHooks.TargetSetHardBreakpoints);
    }
    // The value, with its write to the target, is written at once, or by the command that runs. The
    // command's program may have changed the byte since the editor read it: a value the user left as it
    // was would put the old byte back under the program, so only a change is written then.
    const bool later = EditsWaitForCommand();
    if (!shown_ || (later && Value.Value() == *shown_)) {
        BreakUpdate();
        return true;
    }
    const bool written = EditModel(
        [kind = kind_, address = address_, value = uint8_t(Value.Value()), hardware = Hardware(), later] {
            WriteCell(kind, address, value);
            if (hardware) WriteCellToTarget(kind, address);
            if (later && kind == CellKind::Sfr && IsBankSelectSfr(uint8_t(address))) CheckBankSwitch();
        });
    // A command runs: its refresh shows the value once the command has written it.
    if (!written) {
        BreakUpdate();
        return true;
    }
    if (kind_ == CellKind::Ram && RamWinOpen) RunEditorHook(EditorHooks.RamWindowResizeUpdate);
    if (kind_ == CellKind::Sfr && SfrWinOpen) RunEditorHook(EditorHooks.SfrWindowResizeUpdate);
    if (kind_ == CellKind::Xram && XramWinOpen) {
        RunEditorHook(EditorHooks.XramWindowResetUpdate);
        RunEditorHook(EditorHooks.XramWindowBreakUpdate);
    }
    if (kind_ != CellKind::Xram) RunEditorHook(EditorHooks.RegsValueUpdate);
    if (WatchWinOpen) RunEditorHook(EditorHooks.WatchRunUpdate);
    if (kind_ == CellKind::Sfr) {
        if (IsBankSelectSfr(uint8_t(address_))) FollowBankSelect();
        RunEditorHook(EditorHooks.RefreshRegisterViews);
    }
    return true;
}

void CellEditor::BreakUpdate() const {
    // The corners only: the window reads no memory for them.
    if (kind_ == CellKind::Ram && RamWinOpen) RunEditorHook(EditorHooks.RamWindowBreakUpdate);
    if (kind_ == CellKind::Sfr && SfrWinOpen) RunEditorHook(EditorHooks.SfrWindowBreakUpdate);
    if (kind_ == CellKind::Xram && XramWinOpen) RunEditorHook(EditorHooks.XramWindowBreakUpdate);
}

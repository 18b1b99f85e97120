/*
 * Keeps a group's boxes, edits and working record in step: each click handler sets its box and the
 * matching record field together, and Update derives the edits' enabled states and texts from
 * both. Load replays a record through ClickRead and ClickWrite, so the exclusive rule applies on
 * opening as it does on a user's click.
 */
#include "app/windows/BreakpointGroup.h"

#include "app/model/vars.h"

XramBreakpointType Widen(const RamBreakpointType &r) {
    return {r.Address, r.Data, r.Read, r.Write, r.DataRead, r.DataWrite};
}

RamBreakpointType Narrow(const XramBreakpointType &r) {
    // The address is cut to its low byte: 0x1A5 would be stored as 0xA5.
    return {uint8_t(r.Address), r.Data, r.Read, r.Write, r.DataRead, r.DataWrite};
}

bool HardReadWriteExclusive() {
    // Exclusive only when the version is known (flag exactly 1) and its major part is below 4:
    // version 3 gives true, version 4 or a clear flag gives false.
    return ProjectSettings.IpVersionValid == 1 && ProjectSettings.IpVersion[0] < 4;
}

BreakpointGroup::BreakpointGroup(bool exclusive, std::optional<GroupAddress> address)
    : exclusive_(exclusive) {
    if (address) Address.emplace(address->Max, address->Digits, address->MaxLength);
    // The mask boxes start disabled; only checking Read or Write enables them.
    ReadMaskBox.Enabled = WriteMaskBox.Enabled = false;
    Update();
}

void BreakpointGroup::Load(const XramBreakpointType &record) {
    record_ = record;
    // Every box goes back to its default state first, so checks from the previous record don't
    // linger.
    ReadBox = WriteBox = CheckBoxState{};
    // A box set by the program runs its click handler when its state changes; the Read box's
    // handler may have cleared Write before the Write box is set.
    if (record_.Read) ClickRead(true);
    if (record_.Write) ClickWrite(true);
    // Set after the replay, so a Write cleared by an exclusive Read also leaves its mask box
    // disabled.
    ReadMaskBox = {true, record_.Read == 1, record_.DataRead == 1};
    WriteMaskBox = {true, record_.Write == 1, record_.DataWrite == 1};
    Update();
}

void BreakpointGroup::LoadUnusable(const XramBreakpointType &record) {
    record_ = record;
    for (CheckBoxState *box : {&ReadBox, &WriteBox, &ReadMaskBox, &WriteMaskBox}) {
        box->Enabled = false;
        box->Checked = false;
    }
    Update();
}

void BreakpointGroup::ClickRead(bool checked) {
    ReadBox.Checked = checked;
    record_.Read = checked;
    if (exclusive_ && checked) {
        WriteBox.Checked = false;
        record_.Write = 0;
        WriteMaskBox.Enabled = false;
    }
    // Unchecking Read disables its mask box but keeps its check and DataRead, so Update disables
    // the mask edit unless the Write mask is still active.
    ReadMaskBox.Enabled = checked;
    Update();
}

void BreakpointGroup::ClickWrite(bool checked) {
    WriteBox.Checked = checked;
    record_.Write = checked;
    if (exclusive_ && checked) {
        ReadBox.Checked = false;
        record_.Read = 0;
        ReadMaskBox.Enabled = false;
    }
    WriteMaskBox.Enabled = checked;
    Update();
}

void BreakpointGroup::ClickReadMask(bool checked) {
    ReadMaskBox.Checked = checked;
    record_.DataRead = checked;
    Update();
}

void BreakpointGroup::ClickWriteMask(bool checked) {
    WriteMaskBox.Checked = checked;
    record_.DataWrite = checked;
    Update();
}

void BreakpointGroup::LeaveMask() {
    // The mask edit stops at 0xFF, so the byte cast loses nothing.
    if (Mask.Leave()) record_.Data = uint8_t(Mask.Value());
}

void BreakpointGroup::LeaveAddress() {
    // A group without an address edit ignores this.
    if (Address && Address->Leave()) record_.Address = Address->Value();
}

void BreakpointGroup::Update() {
    Mask.SetEnabled((ReadMaskBox.Enabled && ReadMaskBox.Checked) ||
                    (WriteMaskBox.Enabled && WriteMaskBox.Checked));
    Mask.Show(record_.Data);
    if (Address) {
        Address->SetEnabled(record_.Read == 1 || record_.Write == 1);
        Address->Show(record_.Address);
    }
}

#pragma once
// One group of breakpoint controls without its widgets: the Read and Write boxes, the Read Mask
// and Write Mask boxes, the mask edit and, in the hardware breakpoint dialog, the address edit.
// The group edits a working record; the dialogs store it on OK. The memory cell editors, the SFR
// editor and the hardware breakpoint dialog share it.

#include <cstdint>
#include <optional>

#include "app/model/VexoTypes.h"
#include "app/windows/ValueEdit.h"

struct CheckBoxState {
    bool Visible = true;
    bool Enabled = true;
    bool Checked = false;
};

// The record of the group in the widest layout (the SFR and external records use it as is).
XramBreakpointType Widen(const RamBreakpointType &record);
RamBreakpointType Narrow(const XramBreakpointType &record);

// Debug IPs below major version 4 watch one access direction at a time; an unknown version
// (IpVersionValid clear) does not restrict.
bool HardReadWriteExclusive();

// The address edit of a group: its range and digits.
struct GroupAddress {
    uint32_t Max;
    int Digits;
    int MaxLength;
};

class BreakpointGroup {
  public:
    // exclusive: Read and Write exclude each other. address: the group has an address edit.
    explicit BreakpointGroup(bool exclusive, std::optional<GroupAddress> address = std::nullopt);

    // Takes the record and sets the boxes from it through the click handlers, as the dialogs do
    // when they open: with exclusive Read and Write, a record with both opens with Read only.
    void Load(const XramBreakpointType &record);
    // Takes the record but leaves every control disabled and unchecked (a group not usable in
    // the project); the record is stored unchanged on OK.
    void LoadUnusable(const XramBreakpointType &record);

    void ClickRead(bool checked);
    void ClickWrite(bool checked);
    void ClickReadMask(bool checked);
    void ClickWriteMask(bool checked);
    // The focus left the mask or the address edit: a valid entry goes into the record.
    void LeaveMask();
    void LeaveAddress();

    const XramBreakpointType &Record() const { return record_; }

    CheckBoxState ReadBox, WriteBox, ReadMaskBox, WriteMaskBox;
    ValueEdit Mask{0xFF, 2, 4};
    std::optional<ValueEdit> Address;

  private:
    // The enabled states and texts of the edits, from the boxes and the record.
    void Update();

    bool exclusive_;
    XramBreakpointType record_;
};

#pragma once
// The dialog "Hardware Breakpoints" without its widgets: working copies of the target's four
// hardware breakpoints (code execution, internal data memory, SFRs, external data memory), edited
// through one box and address edit for the code breakpoint and one breakpoint group per memory.
// Only OK stores them and sends them to the target.
//
// Each opening makes a new dialog with working copies of its own; BreakWinOpen tells that one lives.

#include "app/windows/BreakpointGroup.h"
#include "app/windows/ValueEdit.h"

// The dialog's help topic (F1).
inline constexpr int BreakHelpContext = 5700;

class BreakDialog {
  public:
    // Opening: sets BreakWinOpen, reads the target's settings back (RS-232 links) and fills the
    // controls (BreakRefresh).
    BreakDialog();
    // Closing (OK, Cancel or the close box) clears BreakWinOpen.
    ~BreakDialog();
    BreakDialog(const BreakDialog &) = delete;
    BreakDialog &operator=(const BreakDialog &) = delete;

    // Copies the four records into the working copies and sets every control from them, running
    // the boxes' click rules as a user's click would.
    void BreakRefresh();

    void ClickCodeEnable(bool checked);
    void LeaveCodeAddress();
    // Enter in any edit: the focus goes to OK, which validates the edit.
    static EnterFocus Enter() { return EnterFocus::Ok; }

    // Stores the working copies, sends them to the target and repaints the views that show them;
    // the view then closes the dialog.
    void Ok();

    CheckBoxState CodeEnable;
    // Each edit keeps its own last valid entry: with one shared entry, an edit that starts editable
    // could bring back the value of another edit.
    ValueEdit CodeAddress;
    BreakpointGroup Idm;
    BreakpointGroup Sfr;
    BreakpointGroup Xdm;

  private:
    void CodeAddressUpdate();

    PcBreakpointType code_;
};

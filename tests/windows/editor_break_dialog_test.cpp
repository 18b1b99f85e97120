// The hardware breakpoint dialog: the fields as they open per architecture and record, the box
// rules (debug IP versions below 4), each edit's own fallback, OK and Cancel.
#include <string>
#include <vector>

#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/BreakDialog.h"
#include "tests/windows/editor_fixture.h"

namespace {

using BreakDialogTest = EditorTest;

// Edits open read-only until double-clicked, so the helper double-clicks first where needed. A
// failed ASSERT here ends only this helper, not the calling test.
void Type(ValueEdit &edit, const std::string &text) {
    if (edit.IsReadOnly()) {
        ASSERT_TRUE(edit.DoubleClick());
    }
    edit.Type(text);
}

// Arvel and Garret show four hex digits up to 0xFFFF, and Fenwick and Hollin show six up to
// 0xFFFFFF. Each rejected entry is one past its range (70000, $10000, 16777216 = 0x1000000) and
// returns the edit to 0x1234. 65535 is read as decimal and shown as 0xFFFF.
TEST_F(BreakDialogTest, CodeAddressDigitsAndRangeFollowTheArchitecture) {
    struct Case {
        uint8_t architecture;
        const char *shown;
        const char *typed;
        const char *after;
    } cases[] = {
        {ARCH_ARVEL, "0x1234", "70000", "0x1234"},         {ARCH_ARVEL, "0x1234", "65535", "0xFFFF"},
        {ARCH_GARRET, "0x1234", "$10000", "0x1234"},       {ARCH_FENWICK, "0x001234", "0xFFFFFF", "0xFFFFFF"},
        {ARCH_HOLLIN, "0x001234", "16777216", "0x001234"},
    };
    for (const Case &c : cases) {
        // Runs the fixture's set-up again, so a case does not start from what the previous case's
        // OK stored.
        SetUp();
        ProjectSettings.Architecture = c.architecture;
        PcBreakpoint = {1, 0x1234};
        BreakDialog dialog;
        EXPECT_EQ(dialog.CodeAddress.Text(), c.shown);
        // The limit equals the shown text's length: "0x1234" has 6 characters and "0x001234" has
        // 8.
        EXPECT_EQ(dialog.CodeAddress.MaxLength(), std::string(c.shown).size() == 6 ? 6 : 8);
        Type(dialog.CodeAddress, c.typed);
        dialog.LeaveCodeAddress();
        EXPECT_EQ(dialog.CodeAddress.Text(), c.after) << c.typed;
        dialog.Ok();
        // OK must store exactly what the edit shows, parsed back from the expected text.
        EXPECT_EQ(PcBreakpoint.Address, ValueInRange(c.after, 0xFFFFFF).value());
    }
}

TEST_F(BreakDialogTest, OpensFromTheRecordsAfterReadingTheTargetBack) {
    ProjectSettings.IpVersionValid = 1;
    ProjectSettings.IpVersion[0] = 3;
    // The dialog runs this hook while it is built and reads the records afterwards, so it shows
    // the IDM record the hook writes.
    EditorHooks.TargetReadBreakStatus = [this] {
        Calls.push_back("ReadBreakStatus");
        IdmHardBreakpoint = {0x40, 0x11, 1, 1, 1, 1}; // as the target reports it
    };
    SfrHardBreakpoint = {0x05, 0x22, 0, 1, 0, 1};
    XdmHardBreakpoint = {0x12345, 0x33, 0, 0, 1, 0};
    BreakDialog dialog;
    EXPECT_TRUE(BreakWinOpen);
    EXPECT_EQ(Calls, std::vector<std::string>{"ReadBreakStatus"});
    // Read and Write on an IP below version 4 open as Read only.
    EXPECT_TRUE(dialog.Idm.ReadBox.Checked);
    EXPECT_FALSE(dialog.Idm.WriteBox.Checked);
    // Write Mask keeps its tick but is disabled, since Write was cleared.
    EXPECT_FALSE(dialog.Idm.WriteMaskBox.Enabled);
    EXPECT_TRUE(dialog.Idm.WriteMaskBox.Checked);
    EXPECT_EQ(dialog.Idm.Address->Text(), "0x40");
    EXPECT_TRUE(dialog.Idm.Address->IsEnabled());
    EXPECT_TRUE(dialog.Idm.Mask.IsEnabled());
    EXPECT_EQ(dialog.Sfr.Address->Text(), "0x05");
    EXPECT_EQ(dialog.Sfr.Mask.Text(), "0x22");
    EXPECT_EQ(dialog.Xdm.Address->Text(), "0x012345");
    EXPECT_FALSE(dialog.Xdm.Address->IsEnabled());
    EXPECT_FALSE(dialog.Xdm.Mask.IsEnabled()) << "Read Mask ticked but disabled";
    EXPECT_FALSE(dialog.CodeAddress.IsEnabled());
    // Read-only until a double-click, except the three that start editable.
    EXPECT_TRUE(dialog.CodeAddress.IsReadOnly());
    EXPECT_TRUE(dialog.Idm.Address->IsReadOnly());
    EXPECT_TRUE(dialog.Idm.Mask.IsReadOnly());
    EXPECT_TRUE(dialog.Sfr.Address->IsReadOnly());
    EXPECT_FALSE(dialog.Sfr.Mask.IsReadOnly());
    EXPECT_FALSE(dialog.Xdm.Address->IsReadOnly());
    EXPECT_FALSE(dialog.Xdm.Mask.IsReadOnly());
    // Enter in this dialog goes to OK.
    EXPECT_EQ(BreakDialog::Enter(), EnterFocus::Ok);
}

// Only a valid version below 4 makes ticking Write untick Read and disable Read Mask. An invalid
// version, 4 and 0xFF keep both ticked. Write, the later click, stays ticked in every case.
TEST_F(BreakDialogTest, ReadAndWriteBoxesFollowTheIpVersion) {
    struct Case {
        bool valid;
        uint8_t major;
        bool bothStay;
    } cases[] = {{true, 3, false}, {true, 4, true}, {false, 3, true}, {true, 0xFF, true}};
    for (const Case &c : cases) {
        SetUp();
        ProjectSettings.IpVersionValid = c.valid;
        ProjectSettings.IpVersion[0] = c.major;
        BreakDialog dialog;
        dialog.Idm.ClickRead(true);
        dialog.Idm.ClickWrite(true);
        EXPECT_EQ(dialog.Idm.ReadBox.Checked, c.bothStay) << int(c.major);
        EXPECT_EQ(dialog.Idm.ReadMaskBox.Enabled, c.bothStay);
        EXPECT_TRUE(dialog.Idm.WriteBox.Checked);
    }
}

// The Idm mask edit serves both Read Mask and Write Mask: unticking Read disables it, and Write
// with Write Mask enables it again.
TEST_F(BreakDialogTest, UntickingReadKeepsItsValueConditionAndDisablesTheMask) {
    BreakDialog dialog;
    dialog.Idm.ClickRead(true);
    dialog.Idm.ClickReadMask(true);
    EXPECT_TRUE(dialog.Idm.Mask.IsEnabled());
    dialog.Idm.ClickRead(false);
    EXPECT_FALSE(dialog.Idm.ReadMaskBox.Enabled);
    EXPECT_TRUE(dialog.Idm.ReadMaskBox.Checked);
    EXPECT_FALSE(dialog.Idm.Mask.IsEnabled());
    EXPECT_EQ(dialog.Idm.Record().DataRead, 1);
    dialog.Idm.ClickWrite(true);
    dialog.Idm.ClickWriteMask(true);
    EXPECT_TRUE(dialog.Idm.Mask.IsEnabled()) << "the Write Mask box is enabled and ticked";
}

TEST_F(BreakDialogTest, EachEditFallsBackToItsOwnLastValidValue) {
    IdmHardBreakpoint = {0x40, 0x11, 1, 0, 1, 0};
    SfrHardBreakpoint = {0x90, 0x22, 0, 1, 0, 1};
    XdmHardBreakpoint = {0x012345, 0x33, 1, 0, 1, 0};
    BreakDialog dialog;
    // Another edit accepts an entry first: the fallbacks must not take its value.
    Type(*dialog.Idm.Address, "0x41");
    dialog.Idm.LeaveAddress();
    // 300 does not fit in a byte, so the SFR mask entry is rejected.
    Type(dialog.Sfr.Mask, "300");
    dialog.Sfr.LeaveMask();
    // Beyond the six-digit XDM range, so the entry is rejected.
    Type(*dialog.Xdm.Address, "99999999");
    dialog.Xdm.LeaveAddress();
    // A bare prefix has no digits and is rejected.
    Type(dialog.Xdm.Mask, "0x");
    dialog.Xdm.LeaveMask();
    Type(*dialog.Sfr.Address, "0x00"); // any byte is an SFR address here
    dialog.Sfr.LeaveAddress();
    EXPECT_EQ(dialog.Sfr.Mask.Text(), "0x22");
    EXPECT_EQ(dialog.Xdm.Address->Text(), "0x012345");
    EXPECT_EQ(dialog.Xdm.Mask.Text(), "0x33");
    EXPECT_TRUE(dialog.Xdm.Address->IsReadOnly()) << "read-only once left";
    // OK stores the accepted entries and the fallback values alike.
    dialog.Ok();
    EXPECT_EQ(IdmHardBreakpoint.Address, 0x41);
    EXPECT_EQ(SfrHardBreakpoint.Address, 0x00);
    EXPECT_EQ(SfrHardBreakpoint.Data, 0x22);
    EXPECT_EQ(XdmHardBreakpoint.Address, 0x012345u);
    EXPECT_EQ(XdmHardBreakpoint.Data, 0x33);
}

TEST_F(BreakDialogTest, OkStoresSendsAndRepaintsTheOpenViews) {
    // The three views are flagged open so that OK's repaint and update calls for them appear in
    // Calls.
    PrgWinOpen = true;
    RamWinOpen = true;
    XramWinOpen = true;
    {
        BreakDialog dialog;
        // Drops what building the dialog recorded, so only the calls made by the clicks and OK
        // remain.
        Calls.clear();
        dialog.ClickCodeEnable(true);
        Type(dialog.CodeAddress, "0x100");
        dialog.LeaveCodeAddress();
        dialog.Xdm.ClickWrite(true);
        dialog.Ok();
    }
    EXPECT_FALSE(BreakWinOpen);
    EXPECT_EQ(PcBreakpoint.Enabled, 1);
    EXPECT_EQ(PcBreakpoint.Address, 0x100u);
    EXPECT_EQ(XdmHardBreakpoint.Write, 1);
    // The target is sent the breakpoints before any view is redrawn; the order is part of the
    // check.
    EXPECT_EQ(Calls, (std::vector<std::string>{"SetHardBreakpoints", "ProgramRepaint", "RamBreakUpdate",
                                               "XramBreakUpdate"}));
}

// Leaving the scope without Ok acts as Cancel: the clicks must reach neither the records nor the
// target.
TEST_F(BreakDialogTest, CancelLeavesTheRecordsAndTheTarget) {
    IdmHardBreakpoint = {0x40, 0x11, 1, 0, 0, 0};
    {
        BreakDialog dialog;
        Calls.clear();
        dialog.ClickCodeEnable(true);
        dialog.Idm.ClickRead(false);
        dialog.Sfr.ClickWrite(true);
    }
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(PcBreakpoint.Enabled, 0);
    EXPECT_EQ(IdmHardBreakpoint.Read, 1);
    EXPECT_EQ(SfrHardBreakpoint.Write, 0);
    EXPECT_FALSE(BreakWinOpen);
}

} // namespace

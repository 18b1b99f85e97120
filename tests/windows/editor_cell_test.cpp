// The memory cell editors and the SFR editor: the controls as they open over project kind,
// software trace, debug IP version and existing breakpoints; what OK stores and in which order it
// reaches the target; Cancel; and the bad input they must survive.
#include <string>
#include <vector>

#include "app/model/BreakPoints.h"
#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "app/windows/CellEditor.h"
#include "platform/messages.h"
#include "tests/windows/editor_fixture.h"

namespace {

using CellEditorTest = EditorTest;

// TargetType is 1 for a hardware project and 0 for the simulator. Only the first IpVersion byte is
// set, and the cases vary it together with IpVersionValid: a major of 3 counts only when the flag
// is set.
void Project(bool hardware, bool ipValid = false, uint8_t ipMajor = 0) {
    ProjectSettings.TargetType = hardware ? 1 : 0;
    ProjectSettings.IpVersionValid = ipValid;
    ProjectSettings.IpVersion[0] = ipMajor;
}

// Box states as "VEC": visible, enabled, checked ('-' for false).
std::string Box(const CheckBoxState &box) {
    // Each box gives three characters, so a visible, enabled, unchecked box reads "VE-" and a
    // hidden, disabled, checked one reads "--C".
    return std::string(box.Visible ? "V" : "-") + (box.Enabled ? "E" : "-") + (box.Checked ? "C" : "-");
}
// The order is Read, Write, Read Mask, Write Mask, then whether the shared mask edit takes input.
// The case tables compare against this one string, so a mismatch shows every box at once.
std::string Group(const BreakpointGroup &group) {
    return Box(group.ReadBox) + " " + Box(group.WriteBox) + " " + Box(group.ReadMaskBox) + " " +
           Box(group.WriteMaskBox) + " " + (group.Mask.IsEnabled() ? "mask" : "----");
}

// For example, in the IP 3 case the hard record has both read and write set, yet the group opens
// with only Read checked. Write Mask stays checked but disabled, because below version 4 read and
// write exclude each other.
TEST_F(CellEditorTest, OpensWithTheControlsOfProjectKindTraceAndIpVersion) {
    struct Case {
        const char *name;
        bool hardware, trace, ipValid;
        uint8_t ipMajor;
        // Going by the expected boxes, the positional fields run: address, value, read, write,
        // read mask, write mask. For example, {0x30, 0x55, 0, 1, 0, 1} is write with value 0x55.
        RamBreakpointType soft, hard; // soft/hard records on 0x30 (hard: on another address when 0x31)
        const char *softGroup, *hardGroup;
        const char *writeCaption;
    } cases[] = {
        {"simulator, nothing set",
         false,
         false,
         false,
         0,
         {},
         {},
         "VE- VE- V-- V-- ----",
         "V-- V-- V-- V-- ----",
         "Write"},
        {"simulator, write with value",
         false,
         false,
         false,
         0,
         {0x30, 0x55, 0, 1, 0, 1},
         {},
         "VE- VEC V-- VEC mask",
         "V-- V-- V-- V-- ----",
         "Write"},
        {"simulator, read mask kept while read is off",
         false,
         false,
         false,
         0,
         {0x30, 0, 0, 1, 1, 0},
         {},
         "VE- VEC V-C VE- ----",
         "V-- V-- V-- V-- ----",
         "Write"},
        {"hardware without trace: change boxes disabled whatever exists",
         true,
         false,
         false,
         0,
         {0x30, 0x55, 1, 1, 1, 1},
         {},
         "--- V-- --- V-- ----",
         "VE- VE- V-- V-- ----",
         "Change"},
        {"hardware with trace",
         true,
         true,
         false,
         0,
         {0x30, 0x55, 0, 1, 0, 1},
         {},
         "-E- VEC --- VEC mask",
         "VE- VE- V-- V-- ----",
         "Change"},
        {"hardware IP 3 opens read and write as read only",
         true,
         false,
         true,
         3,
         {},
         {0x30, 7, 1, 1, 1, 1},
         "--- V-- --- V-- ----",
         "VEC VE- VEC V-C mask",
         "Change"},
        {"hardware IP 4 keeps both",
         true,
         false,
         true,
         4,
         {},
         {0x30, 7, 1, 1, 0, 1},
         "--- V-- --- V-- ----",
         "VEC VEC VE- VEC mask",
         "Change"},
        {"hardware, unknown IP version keeps both",
         true,
         false,
         false,
         3,
         {},
         {0x30, 7, 1, 1, 0, 0},
         "--- V-- --- V-- ----",
         "VEC VEC VE- VE- ----",
         "Change"},
        {"hardware, IP version 255 keeps both",
         true,
         false,
         true,
         255,
         {},
         {0x30, 7, 1, 1, 0, 0},
         "--- V-- --- V-- ----",
         "VEC VEC VE- VE- ----",
         "Change"},
        {"hardware record on another address",
         true,
         false,
         false,
         0,
         {},
         {0x31, 7, 1, 1, 0, 0},
         "--- V-- --- V-- ----",
         "VE- VE- V-- V-- ----",
         "Change"},
    };
    // SetUp is called again for each case so that the breakpoints, project kind and trace setting
    // of the case before do not carry over. The fixture itself resets only once per test.
    for (const Case &c : cases) {
        SetUp();
        Project(c.hardware, c.ipValid, c.ipMajor);
        SetSoftwareTrace(c.trace);
        // Only a record with Read or Write is stored, so the {} cases leave the software table
        // empty. The store must succeed, or the case would check an editor with no record behind
        // it.
        if (c.soft.Read || c.soft.Write) {
            ASSERT_TRUE(SetRamBreakpoint(c.soft));
        }
        // The hardware record is written straight into the global, with no target call, and the
        // editor only reads it when it opens.
        IdmHardBreakpoint = c.hard;
        // The editor takes no address, so it reads the cell that BeginCellEdit registered.
        // BeginCellEdit must succeed before the CellEditor is built.
        ASSERT_TRUE(BeginCellEdit(CellKind::Ram, 0x30));
        CellEditor editor(CellKind::Ram);
        EXPECT_EQ(Group(editor.Soft), c.softGroup) << c.name;
        EXPECT_EQ(Group(editor.Hard), c.hardGroup) << c.name;
        EXPECT_EQ(editor.SoftWriteCaption, c.writeCaption) << c.name;
        // The mask label shows only for simulator projects, whatever the trace and IP settings.
        EXPECT_EQ(editor.SoftMaskLabelVisible, !c.hardware) << c.name;
    }
}

TEST_F(CellEditorTest, CaptionsValueAndBits) {
    CpuState.Iram[0x1F].Value = 0x81;
    // The vector is sized past 0x1ABCD so the editor reads the stored byte and not the
    // empty-memory default.
    XdataMemory.Data.assign(0x20000, 0);
    XdataMemory.Data[0x1ABCD] = 0x7E;
    SfrAt(0xD0).Value = 0x04;
    struct Case {
        CellKind kind;
        uint32_t address;
        const char *caption, *value, *bits; // bits 7..0
    } cases[] = {
        {CellKind::Ram, 0x1F, "Internal Data Memory - 0x1F (31)", "0x81", "10000001"},
        {CellKind::Xram, 0x1ABCD, "External Data Memory - 0x01ABCD (109517)", "0x7E", "01111110"},
        {CellKind::Sfr, 0xD0, "Special Function Register - 0xD0 (208)", "0x04", "00000100"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(BeginCellEdit(c.kind, c.address));
        CellEditor editor(c.kind);
        EXPECT_EQ(editor.Caption(), c.caption);
        EXPECT_EQ(editor.Value.Text(), c.value);
        std::string bits;
        // Bits[i] is bit i, so counting down from 7 builds the string most significant bit first:
        // 0x81 gives "10000001".
        for (int bit = 7; bit >= 0; --bit)
            bits += editor.Bits[bit].Checked ? '1' : '0';
        EXPECT_EQ(bits, c.bits) << c.caption;
    }
}

// Bits 7 and 0 give 0x80 | 0x01 = 0x81 in the value edit. Typing "0x7" gives "0x07", padded to two
// digits, and sets bits 0 to 2. Typing "300" is above 0xFF, so leaving restores the 0x07 saved at
// the double-click.
TEST_F(CellEditorTest, BitBoxesAndTheValueEditFollowEachOther) {
    ASSERT_TRUE(BeginCellEdit(CellKind::Ram, 0x40));
    CellEditor editor(CellKind::Ram);
    editor.ClickBit(7, true);
    editor.ClickBit(0, true);
    EXPECT_EQ(editor.Value.Text(), "0x81");
    ASSERT_TRUE(editor.Value.DoubleClick());
    EXPECT_TRUE(editor.Value.IsEmphasised());
    editor.Value.Type("0x7");
    editor.LeaveValue();
    EXPECT_EQ(editor.Value.Text(), "0x07");
    EXPECT_TRUE(editor.Bits[0].Checked && editor.Bits[1].Checked && editor.Bits[2].Checked);
    EXPECT_FALSE(editor.Bits[7].Checked);
    ASSERT_TRUE(editor.Value.DoubleClick());
    editor.Value.Type("300");
    editor.LeaveValue();
    EXPECT_EQ(editor.Value.Text(), "0x07") << "an entry out of range brings back the value";
    EXPECT_EQ(CellEditor::Enter(), EnterFocus::OkAndBack);
}

TEST_F(CellEditorTest, OkStoresTheSoftwareBreakpointAndRefreshesTheViews) {
    RamWinOpen = true;
    WatchWinOpen = true;
    ASSERT_TRUE(BeginCellEdit(CellKind::Ram, 0x30));
    {
        // The editor is scoped so its destructor runs before the checks below. OK alone leaves
        // RamEditOpen true, and only destruction clears it and RamEditActive.
        CellEditor editor(CellKind::Ram);
        // Ticking Write enables the Write Mask box, and ticking that enables the mask edit. The
        // mask cannot be typed in before both are set.
        editor.Soft.ClickWrite(true);
        EXPECT_TRUE(editor.Soft.WriteMaskBox.Enabled);
        editor.Soft.ClickWriteMask(true);
        ASSERT_TRUE(editor.Soft.Mask.IsEnabled());
        ASSERT_TRUE(editor.Soft.Mask.DoubleClick());
        editor.Soft.Mask.Type("0x55");
        editor.Soft.LeaveMask();
        ASSERT_TRUE(editor.Ok());
        EXPECT_TRUE(RamEditOpen);
    }
    EXPECT_FALSE(RamEditOpen);
    EXPECT_FALSE(RamEditActive);
    ASSERT_EQ(RamBreakpoints.size(), 1u);
    EXPECT_EQ(RamBreakpoints[0].Address, 0x30);
    EXPECT_EQ(RamBreakpoints[0].Write, 1);
    EXPECT_EQ(RamBreakpoints[0].DataWrite, 1);
    EXPECT_EQ(RamBreakpoints[0].Data, 0x55);
    // In a simulator project no target hook runs. Only the views refresh, in this order, and the
    // watch update appears because WatchWinOpen was set.
    EXPECT_EQ(Calls, (std::vector<std::string>{"RamResizeUpdate", "RegsValueUpdate", "WatchRunUpdate"}));

    // Unchecking Read and Write removes it, even with Write Mask still checked.
    ASSERT_TRUE(BeginCellEdit(CellKind::Ram, 0x30));
    // Reopening at the same address loads the stored record, so Write Mask opens checked.
    // Unticking Write disables Write Mask and the mask edit but leaves Write Mask ticked. OK still
    // deletes the record, because neither Read nor Write remains.
    CellEditor again(CellKind::Ram);
    EXPECT_TRUE(again.Soft.WriteMaskBox.Checked);
    again.Soft.ClickWrite(false);
    EXPECT_TRUE(again.Soft.WriteMaskBox.Checked);
    EXPECT_FALSE(again.Soft.WriteMaskBox.Enabled);
    EXPECT_FALSE(again.Soft.Mask.IsEnabled());
    ASSERT_TRUE(again.Ok());
    EXPECT_TRUE(RamBreakpoints.empty());
}

// With IP 4 on a hardware target, OK sends the breakpoints first and then writes the value. The
// write label carries the decimal address: 0x30 is 48, 0x1234 is 4660, 0xA0 is 160. External
// memory adds no register update, and an SFR write adds a refresh of the register views.
TEST_F(CellEditorTest, HardwareOkSendsTheBreakpointsBeforeTheValue) {
    Project(true, true, 4);
    SfrAt(0xA0).Name = "P2";
    struct Case {
        CellKind kind;
        uint32_t address;
        std::vector<std::string> calls;
    } cases[] = {
        {CellKind::Ram, 0x30, {"SetHardBreakpoints", "WriteIdm 48", "RegsValueUpdate"}},
        {CellKind::Xram, 0x1234, {"SetHardBreakpoints", "WriteXdm 4660"}},
        {CellKind::Sfr,
         0xA0,
         {"SetHardBreakpoints", "WriteSfr 160", "RegsValueUpdate", "RefreshRegisterViews"}},
    };
    for (const Case &c : cases) {
        // Calls builds up across the cases, so it is cleared before each one to compare only that
        // case's hooks.
        Calls.clear();
        ASSERT_TRUE(BeginCellEdit(c.kind, c.address));
        CellEditor editor(c.kind);
        editor.Hard.ClickRead(true);
        // Bit 1 alone gives the value 2, which the checks after the loop expect in all three
        // memories.
        editor.ClickBit(1, true);
        ASSERT_TRUE(editor.Ok());
        EXPECT_EQ(Calls, c.calls);
    }
    EXPECT_EQ(CpuState.Iram[0x30].Value, 2);
    EXPECT_EQ(XdataMemory.Data.at(0x1234), 2);
    EXPECT_EQ(SfrAt(0xA0).Value, 2);
    EXPECT_EQ(IdmHardBreakpoint.Address, 0x30);
    EXPECT_EQ(IdmHardBreakpoint.Read, 1);
    EXPECT_EQ(XdmHardBreakpoint.Address, 0x1234u);
    EXPECT_EQ(SfrHardBreakpoint.Address, 0xA0);
}

// Hardware project with no valid IP version. The IRAM record sits at 0x30 with Write set.
TEST_F(CellEditorTest, HardwareRecordSwitchedOffOnlyOnItsOwnAddress) {
    Project(true);
    IdmHardBreakpoint = {0x30, 0, 0, 1, 0, 0};
    // Address 0x31 runs first. There Write opens unticked, and unticking it again must leave the
    // 0x30 record whole. Then 0x30 clears Write but keeps the record's address.
    for (uint8_t address : {0x31, 0x30}) {
        ASSERT_TRUE(BeginCellEdit(CellKind::Ram, address));
        CellEditor editor(CellKind::Ram);
        EXPECT_EQ(editor.Hard.WriteBox.Checked, address == 0x30);
        editor.Hard.ClickWrite(false);
        ASSERT_TRUE(editor.Ok());
        EXPECT_EQ(IdmHardBreakpoint.Address, 0x30);
        EXPECT_EQ(IdmHardBreakpoint.Write, address == 0x30 ? 0 : 1) << int(address);
    }
}

// Only a valid major below 4 makes the boxes exclusive. Ticking Write then unticks Read and
// disables Read Mask, so OK stores Read as 0. Version 4, or an invalid version even with major 3,
// keeps both.
TEST_F(CellEditorTest, HardwareReadAndWriteExcludeEachOtherBelowIpVersion4) {
    struct Case {
        bool ipValid;
        uint8_t major;
        bool exclusive;
    } cases[] = {{true, 3, true}, {true, 4, false}, {false, 3, false}};
    for (const Case &c : cases) {
        SetUp();
        Project(true, c.ipValid, c.major);
        ASSERT_TRUE(BeginCellEdit(CellKind::Sfr, 0x90));
        CellEditor editor(CellKind::Sfr);
        editor.Hard.ClickRead(true);
        editor.Hard.ClickWrite(true);
        EXPECT_EQ(editor.Hard.ReadBox.Checked, !c.exclusive) << int(c.major);
        EXPECT_EQ(editor.Hard.ReadMaskBox.Enabled, !c.exclusive);
        ASSERT_TRUE(editor.Ok());
        EXPECT_EQ(SfrHardBreakpoint.Read, c.exclusive ? 0 : 1);
        EXPECT_EQ(SfrHardBreakpoint.Write, 1);
    }
}

// Every control is changed but the editor is destroyed without OK. No hook runs, the cell keeps 9,
// both breakpoint stores stay empty, and the edit flag is cleared.
TEST_F(CellEditorTest, CancelStoresAndSendsNothing) {
    Project(true, true, 4);
    SetSoftwareTrace(true);
    CpuState.Iram[0x30].Value = 9;
    {
        ASSERT_TRUE(BeginCellEdit(CellKind::Ram, 0x30));
        CellEditor editor(CellKind::Ram);
        editor.ClickBit(7, true);
        editor.Soft.ClickWrite(true);
        editor.Hard.ClickRead(true);
    } // closed without OK
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(CpuState.Iram[0x30].Value, 9);
    EXPECT_TRUE(RamBreakpoints.empty());
    EXPECT_EQ(IdmHardBreakpoint.Read, 0);
    EXPECT_FALSE(RamEditActive);
}

// A second RAM editor is refused while the first is active, and the registered address stays 0x10.
// External memory has its own editor, so it opens beside it.
TEST_F(CellEditorTest, OneEditorOfEachKindAndOnlyAddressesOfItsMemory) {
    ASSERT_TRUE(BeginCellEdit(CellKind::Ram, 0x10));
    EXPECT_FALSE(BeginCellEdit(CellKind::Ram, 0x11)) << "a second double-click opens no second editor";
    EXPECT_EQ(RamEditAddress, 0x10);
    EXPECT_TRUE(BeginCellEdit(CellKind::Xram, 0x10)) << "an external editor beside it";
    // SFR addresses outside 0x80 to 0xFF are refused even with no SFR editor open.
    EXPECT_FALSE(BeginCellEdit(CellKind::Sfr, 0x7F));
    EXPECT_FALSE(BeginCellEdit(CellKind::Sfr, 0x100));
    // Clearing the active flag stands for the editor closing, so the next refusal comes only from
    // the address: 0x100 for RAM, and 0x1000000 for external memory, past 24 bits.
    RamEditActive = false;
    EXPECT_FALSE(BeginCellEdit(CellKind::Ram, 0x100));
    XramEditActive = false;
    EXPECT_FALSE(BeginCellEdit(CellKind::Xram, 0x1000000));
}

// MaxDataBreakpoints write records fill the external table. A new Read record at 0x800 is then
// refused as a whole: one "Data breakpoint" message, table unchanged, value unwritten, no hook,
// and the editor left open. Once Read is unticked, OK stores the value, bit 0, giving 1.
TEST_F(CellEditorTest, AFullTableRefusesWithAMessageAndTheEditorStaysOpen) {
    platform::MessageRecorder messages;
    for (uint32_t a = 0; a < MaxDataBreakpoints; ++a)
        ASSERT_TRUE(SetXramBreakpoint({a, 0, 0, 1, 0, 0}));
    // The memory is sized so that 0x800 exists and can be checked as still 0 after the refusal.
    XdataMemory.Data.assign(0x1000, 0);
    ASSERT_TRUE(BeginCellEdit(CellKind::Xram, 0x800));
    CellEditor editor(CellKind::Xram);
    editor.ClickBit(0, true);
    editor.Soft.ClickRead(true);
    EXPECT_FALSE(editor.Ok());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].caption, "Data breakpoint");
    EXPECT_EQ(XramBreakpoints.size(), MaxDataBreakpoints);
    EXPECT_EQ(XdataMemory.Data[0x800], 0) << "nothing stored";
    EXPECT_TRUE(Calls.empty());
    EXPECT_TRUE(XramEditOpen);
    // The user unticks Read: now OK goes through.
    editor.Soft.ClickRead(false);
    EXPECT_TRUE(editor.Ok());
    EXPECT_EQ(XdataMemory.Data[0x800], 1);
}

TEST_F(CellEditorTest, ExternalEditorAtTheTopAddressWithEmptyMemory) {
    ASSERT_TRUE(XdataMemory.Data.empty());
    ASSERT_TRUE(BeginCellEdit(CellKind::Xram, 0xFFFFFF));
    CellEditor editor(CellKind::Xram);
    // Past the end of the vector the value reads as 0x00.
    EXPECT_EQ(editor.Value.Text(), "0x00");
    // Opening reads, and grows nothing: a running command may be growing the memory.
    EXPECT_TRUE(XdataMemory.Data.empty());
    editor.ClickBit(4, true);
    editor.Soft.ClickWrite(true);
    ASSERT_TRUE(editor.Ok());
    // OK grows the memory to the full 24-bit space, 0x1000000 bytes, so that 0xFFFFFF can take
    // 0x10 (bit 4).
    EXPECT_EQ(XdataMemory.Data.size(), 0x1000000u);
    EXPECT_EQ(XdataMemory.Data[0xFFFFFF], 0x10);
    ASSERT_EQ(XramBreakpoints.size(), 1u);
    EXPECT_EQ(XramBreakpoints[0].Address, 0xFFFFFFu);
}

// The 500-character note with its CRLF is kept whole in the value hint. A bit hint is "Name: ",
// plus "\r\nNote: " and the note when one exists. A note on a bit without a name gives an empty
// hint, and an unnamed register gives an empty name and value hint even when it has a note.
TEST_F(CellEditorTest, SfrNameAndHintsFromTheCoreDescription) {
    const std::string longNote = std::string(240, 'a') + "\r\n" + std::string(258, 'b');
    CpuSfrType &sfr = SfrAt(0x88);
    sfr.Name = "TCON";
    sfr.Note = longNote;
    sfr.Bits[4].Name = "TR0";
    sfr.Bits[5].Name = "TF0";
    sfr.Bits[5].Note = "Timer 0 overflow";
    sfr.Bits[6].Note = "a note without a name";
    SfrAt(0xF1).Note = "unnamed register";
    ASSERT_TRUE(BeginCellEdit(CellKind::Sfr, 0x88));
    {
        CellEditor editor(CellKind::Sfr);
        EXPECT_EQ(editor.SfrName, "TCON");
        EXPECT_EQ(editor.ValueHint, "Name: TCON\r\nNote: " + longNote);
        EXPECT_EQ(editor.BitHints[4], "Name: TR0");
        EXPECT_EQ(editor.BitHints[5], "Name: TF0\r\nNote: Timer 0 overflow");
        EXPECT_EQ(editor.BitHints[6], "");
    }
    ASSERT_TRUE(BeginCellEdit(CellKind::Sfr, 0xF1));
    CellEditor unnamed(CellKind::Sfr);
    EXPECT_EQ(unnamed.SfrName, "");
    EXPECT_EQ(unnamed.ValueHint, "");
}

TEST_F(CellEditorTest, BankSelectRegisterSwitchesTheBank) {
    // Two banks selected by P1 values 0x10 and 0x20, bank 0 current.
    ProjectSettings.Banking = 1;
    // SFR 0x90 selects the bank: 0x10 gives bank 0 and 0x20 gives bank 1. Each image is filled
    // with its own byte, so CodeMemory[0] shows which bank is current. Every per-bank vector is
    // sized to BankCount.
    BankTable.BankSelectKind = BSK_SFR;
    BankTable.BankSelectSfr = 0x90;
    BankTable.BankCount = 2;
    BankTable.BankSelectValues = {0x10, 0x20};
    BankTable.BankImages.resize(2);
    BankTable.BankImages[0].vec().assign(16, 0xA0);
    BankTable.BankImages[1].vec().assign(16, 0xA1);
    BankTable.BankExecutedMarks.resize(2);
    BankTable.BankLineMaps.resize(2);
    BankTable.BankLineRecords.resize(2);
    BankTable.BankSoftwareBreakpoints.resize(2);
    SelectBank(0);
    SfrAt(0x90).Value = 0x10;
    // These flags make the program and source updates appear in Calls.
    PrgWinOpen = true;
    SourceWinOpen = true;
    struct Case {
        uint8_t value;
        uint8_t code; // first byte of the current bank's image afterwards
    } cases[] = {{0x10, 0xA0}, {0x20, 0xA1}, {0x33, 0xA1} /* no bank has it */, {0x10, 0xA0}};
    for (const Case &c : cases) {
        Calls.clear();
        ASSERT_TRUE(BeginCellEdit(CellKind::Sfr, 0x90));
        CellEditor editor(CellKind::Sfr);
        ASSERT_TRUE(editor.Value.DoubleClick());
        // std::to_string types the value in decimal, for example 0x20 as "32".
        editor.Value.Type(std::to_string(c.value));
        editor.LeaveValue();
        ASSERT_TRUE(editor.Ok());
        EXPECT_EQ(CodeMemory[0], c.code) << int(c.value);
        // The same four updates come in this order on every write, even when the bank does not
        // change.
        EXPECT_EQ(Calls, (std::vector<std::string>{"RegsValueUpdate", "ProgramRunUpdate", "SourceRunUpdate",
                                                   "RefreshRegisterViews"}));
    }
}

} // namespace

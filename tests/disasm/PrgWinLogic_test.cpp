// The program window's breakpoint toggles, popup menu states and go-to field, without the window.

#include <gtest/gtest.h>

#include "app/disasm/GotoAddress.h"
#include "app/disasm/PrgMenuState.h"
#include "app/disasm/ProgramBreakpoints.h"
#include "app/model/BreakPoints.h"
#include "app/model/GlobalReset.h"
#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "tests/disasm/DasmTestSupport.h"

namespace {

// ResetGlobalState runs before and after each test, because breakpoints, bank tables and code
// memory are globals shared by every test.
class PrgWinLogicTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
};

// ---------------------------------------------------------------------------------------------
// Breakpoints

// Two banks of 0x100 bytes; 0x00..0x0F is common to both.
void TwoBanks() {
    // Banking turns on; every per-bank table is sized for 2 banks, and each bank gets its own
    // 0x100-byte image and software-breakpoint table.
    ProjectSettings.Banking = 1;
    BankTable.BankCount = 2;
    BankTable.BankSelectValues = {0, 1};
    BankTable.BankImages.resize(2);
    BankTable.BankExecutedMarks.resize(2);
    BankTable.BankSoftwareBreakpoints.resize(2);
    BankTable.BankLineMaps.resize(2);
    BankTable.BankLineRecords.resize(2);
    for (int b = 0; b < 2; ++b) {
        BankTable.BankImages[b].resize(0x100);
        BankTable.BankSoftwareBreakpoints[b].resize(0x100);
    }
    // AllBanksFlags marks an address as common; here 0x00 to 0x0F are set to 1.
    BankTable.AllBanksFlags.resize(0x100);
    for (int a = 0; a < 0x10; ++a)
        BankTable.AllBanksFlags[a] = 1;
    // Selecting bank 0 comes last, once all per-bank vectors exist, so the live tables are taken
    // from a complete bank.
    SelectBank(0);
}

TEST_F(PrgWinLogicTest, BankedSoftwareToggleKeepsAcrossBankSwitches) {
    // A toggle at a common address (0x05) sets the flag in every bank. A toggle at 0x80 sets it in
    // the selected bank only. After switching to bank 1, SoftwareBreakpoints shows bank 1's view:
    // 0x05 is set and 0x80 is clear. Clearing 0x05 there also clears it in bank 0.
    TwoBanks();
    ToggleSoftwareBreakpointAt(0x05); // common
    ToggleSoftwareBreakpointAt(0x80); // bank 0 only
    SelectBank(1);
    EXPECT_EQ(SoftwareBreakpoints[0x05], 1);
    EXPECT_EQ(SoftwareBreakpoints[0x80], 0);
    ToggleSoftwareBreakpointAt(0x05); // off in every bank
    SelectBank(0);
    EXPECT_EQ(SoftwareBreakpoints[0x05], 0);
    EXPECT_EQ(SoftwareBreakpoints[0x80], 1);
}

// The software and opcode flags are per code address: an address past the code changes nothing. The
// PC breakpoint is an address of its own and takes any address, at or past the code size too.
TEST_F(PrgWinLogicTest, FlagTogglesIgnoreAddressesOutsideCodeMemoryThePcBreakpointTakesThem) {
    // Code memory and both flag tables are two entries long, so address 2 is the first one past
    // the end. The software toggle does nothing, the opcode toggle returns false, and neither
    // table grows.
    LoadCode({0x00, 0x00});
    SoftwareBreakpoints.resize(2);
    OpcodeBreakpoints.resize(2);
    PcBreakpoint = {1, 1};
    ToggleSoftwareBreakpointAt(2);
    EXPECT_FALSE(ToggleOpcodeBreakpointAt(2));
    EXPECT_EQ(SoftwareBreakpoints.size(), 2u);
    EXPECT_EQ(OpcodeBreakpoints.size(), 2u);
    for (uint32_t address : {2u, 0x123456u}) {
        TogglePcBreakpointAt(address);
        EXPECT_EQ(PcBreakpoint.Address, address);
        EXPECT_EQ(PcBreakpoint.Enabled, 1);
    }
    // Toggling the PC breakpoint at its own address turns it off but keeps the address, here
    // 0x123456.
    TogglePcBreakpointAt(0x123456);
    EXPECT_EQ(PcBreakpoint.Address, 0x123456u);
    EXPECT_EQ(PcBreakpoint.Enabled, 0);
}

// There is one PC breakpoint. Toggling at another address moves it there and keeps it enabled;
// toggling at the same address disables it.
TEST_F(PrgWinLogicTest, OnePcBreakpointMovesOrGoesOff) {
    LoadCode(std::vector<uint8_t>(0x100, 0));
    TogglePcBreakpointAt(0x10);
    EXPECT_EQ(PcBreakpoint.Enabled, 1);
    TogglePcBreakpointAt(0x20);
    EXPECT_EQ(PcBreakpoint.Address, 0x20u);
    EXPECT_EQ(PcBreakpoint.Enabled, 1);
    TogglePcBreakpointAt(0x20);
    EXPECT_EQ(PcBreakpoint.Enabled, 0);
}

// ToggleOpcodeBreakpointAt returns true for an address inside code memory.
// ClearCodeBreakpointTables then zeroes only the software and opcode flags. The PC breakpoint at 5
// stays enabled, and the one RAM write breakpoint stays in the list.
TEST_F(PrgWinLogicTest, ClearingTheCodeTablesKeepsDataAndPcBreakpoints) {
    LoadCode(std::vector<uint8_t>(0x10, 0));
    SoftwareBreakpoints.resize(0x10);
    OpcodeBreakpoints.resize(0x10);
    ToggleSoftwareBreakpointAt(3);
    EXPECT_TRUE(ToggleOpcodeBreakpointAt(4));
    TogglePcBreakpointAt(5);
    RamBreakpointType ram;
    ram.Address = 0x30;
    ram.Write = 1;
    ASSERT_TRUE(SetRamBreakpoint(ram));
    ClearCodeBreakpointTables();
    EXPECT_EQ(SoftwareBreakpoints[3], 0);
    EXPECT_EQ(OpcodeBreakpoints[4], 0);
    EXPECT_EQ(PcBreakpoint.Enabled, 1);
    EXPECT_EQ(RamBreakpoints.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Menu

TEST_F(PrgWinLogicTest, MenuStates) {
    // The baseline is a hardware target (TargetType 1) with IP major version 4 read as valid and
    // firmware "3.05"; each case changes one input from it.
    PrgMenuInputs usb;
    usb.TargetType = 1;
    usb.IpMajor = 4;
    usb.IpVersionValid = 1;
    usb.QlbVersion = "3.05";
    struct Case {
        const char *Name;
        PrgMenuInputs In;
        bool PcEnabled, OpcodeShown, SoftwareEnabled;
    };
    // Copies the baseline before changing it, so no case leaks into another.
    auto with = [&](auto change) {
        PrgMenuInputs in = usb;
        change(in);
        return in;
    };
    // The opcode items show only for a hardware target with a valid IP major 4, firmware "3.05"
    // and no banking; IP 3, IP 5, an unread IP, "3.01" or banking hide them. The PC toggle is
    // disabled only on the simulator. The software items on hardware need SoftwareTraceEnabled.
    const Case cases[] = {
        {"simulator", with([](PrgMenuInputs &in) { in.TargetType = 0; }), false, false, true},
        {"hardware, no trace", usb, true, true, false},
        {"hardware, trace", with([](PrgMenuInputs &in) { in.SoftwareTraceEnabled = true; }), true, true,
         true},
        {"IP 3", with([](PrgMenuInputs &in) { in.IpMajor = 3; }), true, false, false},
        {"IP 5", with([](PrgMenuInputs &in) { in.IpMajor = 5; }), true, false, false},
        {"IP not read", with([](PrgMenuInputs &in) { in.IpVersionValid = 0; }), true, false, false},
        {"firmware 3.01", with([](PrgMenuInputs &in) { in.QlbVersion = "3.01"; }), true, false, false},
        {"banked", with([](PrgMenuInputs &in) { in.Banking = 1; }), true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const PrgMenuStates s = PrgMenuState(c.In);
        EXPECT_TRUE(s[TogglePcBreakpoint].Shown);
        EXPECT_EQ(s[TogglePcBreakpoint].Enabled, c.PcEnabled);
        for (PrgMenuItem item : {ToggleOpcodeBreakpoint, ClearAllOpcodeBreaksItem}) {
            EXPECT_EQ(s[item].Shown, c.OpcodeShown);
            EXPECT_EQ(s[item].Enabled, c.OpcodeShown);
        }
        for (PrgMenuItem item : {ToggleSoftwareBreakpoint, ClearAllSoftwareBreaksItem})
            EXPECT_EQ(s[item].Enabled, c.SoftwareEnabled);
        EXPECT_TRUE(s[ClearAllBreaksItem].Enabled);
        EXPECT_TRUE(s[Jumptoaddr].Enabled);
    }
    // The seven items iterate in a fixed order, and the captions must appear in exactly that
    // order.
    const PrgMenuStates s = PrgMenuState(usb);
    std::vector<std::string> captions;
    for (const PrgMenuItemState &item : s)
        captions.push_back(item.Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "Toggle PC Breakpoint", "Toggle Opcode Breakpoint", "Toggle Software Breakpoint",
                            "Clear all Opcode Breakpoints", "Clear all Software Breakpoints",
                            "Clear all Breakpoints", "Go to address.."}));
}

// CurrentPrgMenuInputs reads ProjectSettings: target type, IpVersion[0] as the IP major number,
// IpVersionValid, QlbVersion and Banking.
TEST_F(PrgWinLogicTest, MenuInputsComeFromTheProject) {
    ProjectSettings.TargetType = 1;
    ProjectSettings.IpVersion[0] = 4;
    ProjectSettings.IpVersionValid = 1;
    ProjectSettings.QlbVersion = "3.05";
    EXPECT_TRUE(PrgMenuState(CurrentPrgMenuInputs())[ToggleOpcodeBreakpoint].Shown);
    // The link plays no part: over RS-232 the items show as well.
    ProjectSettings.QlbInterface = QI_COM2;
    EXPECT_TRUE(PrgMenuState(CurrentPrgMenuInputs())[ToggleOpcodeBreakpoint].Shown);
    ProjectSettings.Banking = 1;
    EXPECT_FALSE(PrgMenuState(CurrentPrgMenuInputs())[ToggleOpcodeBreakpoint].Shown);
}

// ---------------------------------------------------------------------------------------------
// Go to address

TEST_F(PrgWinLogicTest, GotoFieldLeavingRule) {
    // Each field starts with last address 0x42. Leave shows the typed address when it is a number
    // below the code size, written in hex, so decimal "100" becomes 0x0064. Anything else,
    // including a value equal to the code size, a negative number, an overflowing number or text,
    // falls back to 0x0042. ARCH_ARVEL uses 4 hex digits and ARCH_FENWICK uses 6.
    struct Case {
        uint8_t Architecture;
        size_t CodeSize;
        const char *Typed;
        const char *Shown;
    };
    const Case cases[] = {
        {ARCH_ARVEL, 0x10000, "100", "0x0064"},
        {ARCH_ARVEL, 0x10000, "0x100", "0x0100"},
        {ARCH_ARVEL, 0x10000, "0xFFFF", "0xFFFF"},
        {ARCH_ARVEL, 0x10000, "0x10000", "0x0042"},
        {ARCH_ARVEL, 0x10000, "xyz", "0x0042"},
        {ARCH_ARVEL, 0x10000, "-5", "0x0042"},
        {ARCH_ARVEL, 0x10000, "-1", "0x0042"},
        {ARCH_ARVEL, 0x10000, "", "0x0042"},
        {ARCH_ARVEL, 0x10000, "   ", "0x0042"},
        {ARCH_ARVEL, 0x10000, "0x", "0x0042"},
        {ARCH_ARVEL, 0x10000, "main", "0x0042"},
        {ARCH_ARVEL, 0x10000, "123456789", "0x0042"},
        {ARCH_ARVEL, 0x10000, "99999999999999999999999", "0x0042"},
        {ARCH_FENWICK, 0x1000000, "0xFFFFFF", "0xFFFFFF"},
        {ARCH_FENWICK, 0x1000000, "0x1000000", "0x000042"},
        {ARCH_FENWICK, 0x1000000, "256", "0x000100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed);
        UseArchitecture(c.Architecture);
        CodeMemory.resize(c.CodeSize);
        GotoAddressField field(0x42, c.CodeSize);
        // Editing starts from the field's own text, so the last address stays 0x42 before Leave.
        field.StartEditing(field.Text());
        EXPECT_EQ(field.Leave(c.Typed), c.Shown);
    }
}

// The highest code address is 0xFF. "0x"+4 digits gives a maximum length of 6.
TEST_F(PrgWinLogicTest, GotoOkShowsAnAddressWithinCodeMemoryAndRefusesATextThatIsNoNumber) {
    CodeMemory.resize(0x100);
    GotoAddressField field(0x10, CodeMemory.size());
    EXPECT_EQ(field.Text(), "0x0010");
    EXPECT_EQ(GotoAddressMaxLength(), 6);
    struct Case {
        const char *Typed;
        GotoOk::Kind What;
        uint32_t Address;
    };
    const Case cases[] = {
        {"0x20", GotoOk::Show, 0x20},    {"32", GotoOk::Show, 0x20},
        {"0xFF", GotoOk::Show, 0xFF},    // the highest code address
        {"0x100", GotoOk::Close, 0},     // one above it: nothing is highlighted
        {"-1", GotoOk::Close, 0},        // a negative number names no address
        {"123456789", GotoOk::Close, 0}, // 9 digits
        {"", GotoOk::NotANumber, 0},     {"   ", GotoOk::NotANumber, 0},
        {"0x", GotoOk::NotANumber, 0},   {"main", GotoOk::NotANumber, 0},
        {"xyz", GotoOk::NotANumber, 0},  {"-", GotoOk::NotANumber, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed);
        // Ok sorts the text three ways: Show for an address inside code memory, Close for any
        // other number including negative and 9-digit ones, and NotANumber for empty, blank or
        // non-numeric text.
        const GotoOk ok = field.Ok(c.Typed);
        EXPECT_EQ(ok.What, c.What);
        if (c.What == GotoOk::Show) {
            EXPECT_EQ(ok.Address, c.Address);
        }
    }
    EXPECT_EQ(GotoNotANumberMessage("xyz"), "'xyz' is not a valid integer value");
    // A double-click on a text that is no number is refused and keeps the last address; so does
    // one on a negative number, which is a number.
    EXPECT_TRUE(field.StartEditing("0x30"));
    EXPECT_FALSE(field.StartEditing("xyz"));
    EXPECT_FALSE(field.StartEditing(""));
    // "-1" is accepted as a number, yet it names no address, so LastGotoAddress keeps 0x30.
    EXPECT_TRUE(field.StartEditing("-1"));
    EXPECT_EQ(LastGotoAddress, 0x30u);
}

// LastGotoAddress is one global shared by every field. The second StartEditing (0x300) replaces
// the first's 0x200, so both fields fall back to 0x300. The 24-bit width gives "0x"+6 digits, a
// maximum length of 8.
TEST_F(PrgWinLogicTest, GotoDialogsShareOneLastAddress) {
    UseArchitecture(ARCH_FENWICK);
    CodeMemory.resize(0x1000);
    GotoAddressField first(0, CodeMemory.size()), second(0, CodeMemory.size());
    EXPECT_EQ(first.Text(), "0x000000");
    EXPECT_EQ(GotoAddressMaxLength(), 8);
    first.StartEditing("0x200");
    second.StartEditing("0x300");
    EXPECT_EQ(first.Leave("xyz"), "0x000300");
    EXPECT_EQ(second.Leave("xyz"), "0x000300");
    EXPECT_EQ(LastGotoAddress, 0x300u);
    // Building a new field resets the shared last address to its first argument, here 0x10, so the
    // older field now falls back to 0x000010.
    GotoAddressField third(0x10,
                           CodeMemory.size()); // a new dialog takes the program counter as the last address
    EXPECT_EQ(first.Leave("xyz"), "0x000010");
}

} // namespace

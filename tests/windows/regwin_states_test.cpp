// The value edits of the register windows, the port windows' pins and the interrupt grid.
#include "tests/windows/regwin_fixture.h"

namespace {

// One typed entry: whether leaving the edit accepts it, and the byte then stored.
struct EntryCase {
    const char *Typed;
    bool Accepted;
    uint8_t Stored;
};

// TH0 shows 0x3A; what each entry leaves in the edit, in TH0 and on the link: a rejected entry
// brings 0x3A back and stores it.
TEST_F(RegWinTest, EntriesAreAcceptedOrBringTheShownValueBack) {
    // Worked values: "255" is decimal 0xFF; "$1f", "0x7" and "X1f" are hex. A leading space is
    // accepted but a trailing one is not. "-0" gives 0 while "-1" is rejected. "1000", "0x100" and
    // "300" don't fit a byte. A bare prefix, letters without a prefix and the empty string are
    // rejected.
    const EntryCase cases[] = {
        {"255", true, 0xFF}, {"$1f", true, 0x1F}, {"0x7", true, 0x07}, {" 0x12", true, 0x12},
        {"-0", true, 0x00},  {"X1f", true, 0x1F}, {"1000", false, 0},  {"0x100", false, 0},
        {"12 ", false, 0},   {"$", false, 0},     {"0x", false, 0},    {"abc", false, 0},
        {"-1", false, 0},    {"", false, 0},      {"300", false, 0},
    };
    // Hardware target, so each leave must show up as a TH0 write and read-back.
    ProjectSettings.TargetType = 1;
    OpenAll();
    RegisterWindow &timer0 = *RegisterWindow::Open(RW_TIMER0);
    const size_t th0 = IndexOf(timer0.Edits, "TH0_Edit");
    for (const EntryCase &c : cases) {
        SCOPED_TRACE(c.Typed);
        SetSfrValue(SfrAddrTH0, 0x3A);
        // Each case starts from a fresh paint of 0x3A, with an empty link.
        timer0.ResetUpdate();
        Link.clear();
        ValueEdit &edit = timer0.Edits[th0].Edit;
        timer0.DoubleClickEdit(th0);
        EXPECT_FALSE(edit.IsReadOnly());
        EXPECT_TRUE(edit.IsEmphasised());
        // The program changes TH0 while the user types: a rejected entry stores the value the edit
        // showed all the same.
        SetSfrValue(SfrAddrTH0, 0x3B);
        timer0.TypeEdit(th0, c.Typed);
        timer0.LeaveEdit(th0);
        EXPECT_TRUE(edit.IsReadOnly());
        EXPECT_FALSE(edit.IsEmphasised());
        EXPECT_EQ(timer0.Edits[th0].Mark, ValueMark::WindowText);
        // A rejected entry stores 0x3A, the shown value, not the 0x3B the program wrote during
        // typing.
        const uint8_t stored = c.Accepted ? c.Stored : 0x3A;
        EXPECT_EQ(SfrValue(SfrAddrTH0), stored);
        EXPECT_EQ(edit.Text(), HexText(stored, 2));
        // Accepted and rejected entries alike write TH0 (0x8C) and read it back, exactly once
        // each.
        EXPECT_EQ(Link, (std::vector<std::string>{"write 0x8C", "read 0x8C"}));
    }
}

// A refresh while an edit is open cancels it: the old text returns and nothing is stored.
TEST_F(RegWinTest, RefreshCancelsAnEditInProgress) {
    ProjectSettings.TargetType = 1;
    OpenAll();
    for (RegWinId id : {RW_TIMER0, RW_PORT1}) {
        RegisterWindow &window = *RegisterWindow::Open(id);
        window.ResetUpdate();
        // Edit 1 of each window is opened. The final checks expect typing 0x00 there would have
        // changed TMOD in timer 0 and port 1's pin 0, had it been stored.
        const std::string before = window.Edits[1].Edit.Text();
        window.DoubleClickEdit(1);
        window.TypeEdit(1, "0x00");
        // The refresh comes before LeaveEdit, so the typed text is dropped instead of validated.
        window.RunUpdate();
        EXPECT_TRUE(window.Edits[1].Edit.IsReadOnly());
        EXPECT_EQ(window.Edits[1].Edit.Text(), before);
        window.LeaveEdit(1); // read-only now: nothing happens
    }
    EXPECT_EQ(SfrValue(SfrAddrTMOD), 0);
    EXPECT_EQ(CpuState.PortPins[1][0], 1);
    EXPECT_TRUE(Link.empty());
}

// RunUpdate marks changed values red, unchanged ones black; TH and TL are never marked; every
// activation repaints with nothing marked.
TEST_F(RegWinTest, TimerMarksAndActivation) {
    OpenAll();
    RegisterWindow &timer0 = *RegisterWindow::Open(RW_TIMER0);
    timer0.ResetUpdate();
    // TMOD changes from 0 and turns red; TCON is unchanged and stays black. TL0 shows 0x99 but is
    // not red.
    SetSfrValue(SfrAddrTMOD, 0x22);
    SetSfrValue(SfrAddrTL0, 0x99);
    timer0.RunUpdate();
    EXPECT_EQ(timer0.Edits[IndexOf(timer0.Edits, "TMOD_Edit")].Mark, ValueMark::Red);
    EXPECT_EQ(timer0.Edits[IndexOf(timer0.Edits, "TCON_Edit")].Mark, ValueMark::Black);
    EXPECT_EQ(timer0.Edits[IndexOf(timer0.Edits, "TL0_Edit")].Edit.Text(), "0x99");
    EXPECT_NE(timer0.Edits[IndexOf(timer0.Edits, "TL0_Edit")].Mark, ValueMark::Red);
    // Activation repaints every value black, even one that just changed.
    timer0.FormActivate();
    EXPECT_EQ(timer0.Edits[IndexOf(timer0.Edits, "TMOD_Edit")].Mark, ValueMark::Black);
}

// The timer 0 window picks mode 2 with TMOD 0x21: the timer 1 window shows its TMOD red.
TEST_F(RegWinTest, OtherTimerShowsTheChangeRed) {
    // TMOD 0x21 is set before opening, so both timer windows are created showing it.
    SetSfrValue(SfrAddrTMOD, 0x21);
    OpenAll();
    RegisterWindow &timer0 = *RegisterWindow::Open(RW_TIMER0);
    RegisterWindow &timer1 = *RegisterWindow::Open(RW_TIMER1);
    timer1.ResetUpdate();
    timer0.ChooseCombo(IndexOf(timer0.Combos, "Timer0_mode"), 2);
    // Only timer 0's low field changes: 0x21 becomes 0x22.
    EXPECT_EQ(SfrValue(SfrAddrTMOD), 0x22);
    EXPECT_EQ(timer1.Edits[IndexOf(timer1.Edits, "TMOD_Edit")].Mark, ValueMark::Red);
    // Timer 1's mode is still 2 from the high nibble; only its TMOD edit turns red, because the
    // byte changed.
    EXPECT_EQ(timer1.Combos[IndexOf(timer1.Combos, "Timer1_mode")].Index, 2);
}

TEST_F(RegWinTest, BitHintsCarryTheCoreNotes) {
    // CpuState.Sfr is indexed by address minus 0x80, so this is TCON bit 5. The 500-character note
    // must reach the hint whole, after "TCON.5\r\n".
    CpuState.Sfr[0x88 - 0x80].Bits[5].Note = std::string(500, 'n') + "\r\nmore";
    OpenAll();
    RegisterWindow &timer0 = *RegisterWindow::Open(RW_TIMER0);
    EXPECT_EQ(timer0.Boxes[IndexOf(timer0.Boxes, "TF0")].Hint,
              "TCON.5\r\n" + std::string(500, 'n') + "\r\nmore");
    // A bit with no note gets only its register and bit name.
    EXPECT_EQ(timer0.Boxes[IndexOf(timer0.Boxes, "TR0")].Hint, "TCON.4");
    RegisterWindow &timer1 = *RegisterWindow::Open(RW_TIMER1);
    EXPECT_EQ(timer1.Boxes[IndexOf(timer1.Boxes, "T1M")].Hint, "CKCON.4");
}

// The timer pin boxes show the levels the core uses, and write them.
TEST_F(RegWinTest, TimerPinBoxesShowAndSetPinLevels) {
    // GATE1 starts low; T1 stays high from SetUp.
    CpuState.PinLevels[PIN_GATE1] = 0;
    OpenAll();
    RegisterWindow &timer1 = *RegisterWindow::Open(RW_TIMER1);
    const size_t gate = IndexOf(timer1.Boxes, "GATE1_pin");
    EXPECT_FALSE(timer1.Boxes[gate].Checked);
    EXPECT_TRUE(timer1.Boxes[IndexOf(timer1.Boxes, "T1_pin")].Checked);
    // Checking the box writes level 1 into the core's pin table.
    timer1.ClickBox(gate, true);
    EXPECT_EQ(CpuState.PinLevels[PIN_GATE1], 1);
}

// One port setup and the byte ShownPortPin must give for it.
struct ShownCase {
    int Port;
    uint8_t Latch;
    uint8_t Pins;
    bool Timer2cc;
    uint8_t Ccen;
    uint8_t Shown;
};

TEST_F(RegWinTest, ShownPinsCombineLatchPinsAndCompareOutputs) {
    // Without compare outputs a shown bit is latch AND pin: 0x0F with pins 0x3C gives 0x0C. With
    // the compare unit enabled, CCEN 0x02 shows port 1 bit 0 as 1 despite latch 0xFE. The unit
    // disabled, or CCEN 0x03, falls back to the latch. CCEN 0xAA makes port 1 bits 1 to 3 follow
    // the pins (latch 0xF0, pins 0xFE, shown 0xFE). Port 3 ignores CCEN.
    const ShownCase cases[] = {
        {0, 0x7F, 0xFF, false, 0x00, 0x7F}, {0, 0xFF, 0xF0, false, 0x00, 0xF0},
        {2, 0x0F, 0x3C, false, 0x00, 0x0C}, {1, 0xFE, 0xFF, true, 0x02, 0xFF},
        {1, 0xFE, 0xFF, false, 0x02, 0xFE}, {1, 0xFE, 0xFF, true, 0x03, 0xFE},
        {1, 0xF0, 0xFE, true, 0xAA, 0xFE},  {3, 0xF0, 0xFF, true, 0xAA, 0xF0},
    };
    for (const ShownCase &c : cases) {
        // Port latches sit at 0x80, 0x90, 0xA0 and 0xB0.
        SetSfrValue(0x80 + 0x10 * c.Port, c.Latch);
        for (int pin = 0; pin < 8; ++pin)
            CpuState.PortPins[c.Port][pin] = c.Pins >> pin & 1;
        CpuState.Peripherals[PI_TIMER2CC].Enabled = c.Timer2cc;
        SetSfrValue(CcenAddress, c.Ccen);
        uint8_t shown = 0;
        for (int pin = 0; pin < 8; ++pin)
            shown |= uint8_t(ShownPortPin(c.Port, pin) << pin);
        EXPECT_EQ(shown, c.Shown) << c.Port << " " << int(c.Latch) << " " << int(c.Pins);
    }
}

TEST_F(RegWinTest, PinsEditPullsPinsLow) {
    OpenAll();
    RegisterWindow &port0 = *RegisterWindow::Open(RW_PORT0);
    CpuState.PortPins[0][5] = 0;
    port0.ResetUpdate();
    port0.DoubleClickEdit(PortWindow::PinsEdit);
    port0.TypeEdit(PortWindow::PinsEdit, "0xF0");
    port0.LeaveEdit(PortWindow::PinsEdit);
    // The entry can only pull pins low. Pins 0 to 3 go to 0 from 0xF0. Pin 5 was already 0 and
    // stays 0. Pins 4, 6 and 7 stay high, giving 0xD0.
    const uint8_t expected[8] = {0, 0, 0, 0, 1, 0, 1, 1};
    for (int pin = 0; pin < 8; ++pin)
        EXPECT_EQ(CpuState.PortPins[0][pin], expected[pin]) << pin;
    EXPECT_EQ(port0.Edits[PortWindow::PinsEdit].Edit.Text(), "0xD0");
    EXPECT_FALSE(port0.Boxes[PortWindow::PinBox(0)].Checked);
}

TEST_F(RegWinTest, PinBoxFollowsLatchAndCompareOutputs) {
    SetSfrValue(SfrAddrP0, 0xF7);
    SetSfrValue(SfrAddrP1, 0xFF);
    CpuState.Peripherals[PI_TIMER2CC].Enabled = 1;
    SetSfrValue(CcenAddress, 0x02);
    CpuState.PortPins[1][0] = 0;
    OpenAll();
    RegisterWindow &port0 = *RegisterWindow::Open(RW_PORT0);
    // Port 0 latch bit 3 is 0, so the pin goes high but the box still shows latch AND pin, which
    // is 0.
    port0.ClickBox(PortWindow::PinBox(3), true);
    EXPECT_FALSE(port0.Boxes[PortWindow::PinBox(3)].Checked);
    EXPECT_EQ(CpuState.PortPins[0][3], 1);
    RegisterWindow &port1 = *RegisterWindow::Open(RW_PORT1);
    // Port 1 bit 0 is a compare output under CCEN 0x02; the click leaves its pin at 0 and the box
    // unchecked.
    port1.ClickBox(PortWindow::PinBox(0), true);
    EXPECT_FALSE(port1.Boxes[PortWindow::PinBox(0)].Checked);
    EXPECT_EQ(CpuState.PortPins[1][0], 0);
    port1.ClickBox(PortWindow::PinBox(1), false);
    EXPECT_EQ(CpuState.PortPins[1][1], 0);
    // Pins 0 and 1 are now low: 0xFC, red because it changed.
    EXPECT_EQ(port1.Edits[PortWindow::PinsEdit].Edit.Text(), "0xFC");
    EXPECT_EQ(port1.Edits[PortWindow::PinsEdit].Mark, ValueMark::Red);
}

// Adds a third source whose enable address 0x00 and request bit 9 are not usable bits. Its
// priority, IP bit 2, is an ordinary bit.
class IntWinTest : public RegWinTest {
  protected:
    void SetUp() override {
        RegWinTest::SetUp();
        CpuState.Interrupts = {
            {"EX0", 0xA8, 0, "EX0", 0x88, 1, "IE0", 0xB8, 0, "PX0", 0x03},
            {"TF0", 0xA8, 1, "ET0", 0x88, 5, "TF0", 0xB8, 1, "PT0", 0x0B},
            {"BAD", 0x00, 0, "EXX", 0x88, 9, "RQ", 0xB8, 2, "PX", 0x13},
        };
    }
};

TEST_F(IntWinTest, RequestCellRedAfterAChangeBlackAfterTheNext) {
    IntWindow window;
    // Cells[row][column]: column 1 is the vector and column 2 the request, both padded with
    // spaces.
    EXPECT_EQ(window.Cells[1][2].Text, " TF0=0 ");
    EXPECT_EQ(window.Cells[1][1].Text, " 0x0B ");
    // Setting TCON bit 5 turns TF0 on; only that row's request cell should turn red.
    SetSfrValue(SfrAddrTCON, 0x20);
    window.RunUpdate();
    EXPECT_EQ(window.Cells[1][2].Text, " TF0=1 ");
    EXPECT_TRUE(window.Cells[1][2].Red);
    EXPECT_FALSE(window.Cells[0][2].Red);
    // A second refresh with no change paints it black again.
    window.RunUpdate();
    EXPECT_FALSE(window.Cells[1][2].Red);
}

TEST_F(IntWinTest, UnresolvedBitsShowQuestionMarksAndActOnNothing) {
    ProjectSettings.TargetType = 1;
    // Row 3 is the source with the unusable bits.
    IntSelectedRow = 3;
    IntWindow window;
    EXPECT_EQ(window.Cells[2][2].Text, " RQ=? ");
    EXPECT_EQ(window.Cells[2][3].Text, " EXX=? ");
    // The enable and request clicks change nothing and send nothing. The priority click below
    // still sets IP bit 2, giving 0x04.
    window.ClickBox(IntWindow::EnableBox, true);
    window.ClickBox(IntWindow::RequestBox, true);
    EXPECT_FALSE(window.Boxes[IntWindow::EnableBox].Checked);
    EXPECT_TRUE(Link.empty());
    EXPECT_EQ(SfrValue(0x88), 0);
    window.ClickBox(IntWindow::PriorityBox, true);
    EXPECT_EQ(SfrValue(0xB8), 0x04);
}

TEST_F(IntWinTest, ChangeMadeHereDropsVectorBlanksAndKeepsColours) {
    IntWindow window;
    SetSfrValue(SfrAddrIP, 0x01);
    // IP 0x01 turns on PX0, the priority column (4) of row 0, and it is marked red.
    window.RunUpdate(); // PX0 red
    window.SelectRow(2);
    // Row 2 enable is IE bit 1, giving 0x02. A change made here drops the vector cell's padding
    // but keeps the existing red marks, adding one on the enable cell.
    window.ClickBox(IntWindow::EnableBox, true);
    EXPECT_EQ(SfrValue(SfrAddrIE), 0x02);
    EXPECT_EQ(window.Cells[1][1].Text, "0x0B");
    EXPECT_TRUE(window.Cells[1][3].Red);
    EXPECT_TRUE(window.Cells[0][4].Red);
    // A reset refresh clears the marks and restores the padded vector text.
    window.ResetUpdate();
    EXPECT_FALSE(window.Cells[1][3].Red);
    EXPECT_EQ(window.Cells[1][1].Text, " 0x0B ");
}

// The selected row is the program's: it outlives windows and projects. A remembered row without a
// source of the core leaves the bottom bar as it was, and the three boxes act on nothing.
TEST_F(IntWinTest, RememberedRowOutlivesProjectsAndMayHoldNoSource) {
    IntSelectedRow = 2;
    const auto sources = CpuState.Interrupts;
    // A project reset keeps the selected row; only ResetGlobalState below sets it back to 1.
    ResetProjectState();
    EXPECT_EQ(IntSelectedRow, 2);
    CpuState.Interrupts = sources;
    {
        IntWindow window;
        EXPECT_EQ(window.HighlightedRow, 2);
        EXPECT_EQ(window.EnableLabel, "ET0");
    }
    ProjectSettings.TargetType = 1;
    // Row 9 is past the two sources: the window highlights row 1 but leaves IntSelectedRow at 9.
    IntSelectedRow = 9;
    {
        IntWindow window;
        EXPECT_EQ(window.HighlightedRow, 1);
        EXPECT_EQ(IntSelectedRow, 9);
        for (size_t box : {IntWindow::RequestBox, IntWindow::EnableBox, IntWindow::PriorityBox})
            window.ClickBox(box, true);
        window.RunUpdate();
        // With no source behind the row, the labels are five spaces and all three boxes act on
        // nothing.
        EXPECT_EQ(window.RequestLabel, "     ");
        EXPECT_EQ(window.EnableLabel, "     ");
        EXPECT_FALSE(window.Boxes[IntWindow::EnableBox].Checked);
        for (uint8_t sfr : {0x88, 0xA8, 0xB8})
            EXPECT_EQ(SfrValue(sfr), 0) << int(sfr);
        EXPECT_TRUE(Link.empty());
        // Selecting an existing row updates both the highlight and IntSelectedRow.
        window.SelectRow(1);
        EXPECT_EQ(window.RequestLabel, "IE0");
        EXPECT_EQ(IntSelectedRow, 1);
    }
    IntSelectedRow = 3;
    ResetGlobalState();
    EXPECT_EQ(IntSelectedRow, 1);
}

TEST_F(IntWinTest, NoSourcesOrManySources) {
    CpuState.Interrupts.clear();
    {
        IntWindow window;
        // With no sources the grid still keeps one row. The request box does nothing, while EA
        // sets IE bit 7, giving 0x80.
        EXPECT_EQ(window.Cells.size(), 1u);
        window.ClickBox(IntWindow::RequestBox, true);
        window.ClickBox(IntWindow::EaBox, true);
        EXPECT_EQ(SfrValue(SfrAddrIE), 0x80);
    }
    // 300 sources with row 300 selected: the last row must still be reachable and highlighted.
    CpuState.Interrupts.assign(300, {"S", 0xA8, 7, "EA", 0x88, 1, "IE0", 0xB8, 0, "PX0", 0x03});
    IntSelectedRow = 300;
    IntWindow window;
    EXPECT_EQ(window.Cells.size(), 300u);
    EXPECT_EQ(window.HighlightedRow, 300);
}

} // namespace

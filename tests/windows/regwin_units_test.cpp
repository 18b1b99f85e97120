// The UART, MDU, timer 2 and compare/capture windows beyond their action table: marks, edits a
// refresh meets, hints, the MDU status and the compare/capture channel.
#include "tests/windows/regwin_fixture.h"

namespace {

RegisterEdit &EditOf(RegisterWindow &window, const std::string &name) {
    return window.Edits[IndexOf(window.Edits, name)];
}

bool Ticked(RegisterWindow &window, const std::string &name) {
    return window.Boxes[IndexOf(window.Boxes, name)].Checked;
}

// A reset that changes SBUF leaves it red, SCON and PCON black.
TEST_F(RegWinTest, Uart0ResetMarksOnlySbuf) {
    OpenAll();
    RegisterWindow &uart0 = *RegisterWindow::Open(RW_UART0);
    SetSfrValue(SfrAddrSBUF, 0x41);
    uart0.ResetUpdate();
    SetSfrValue(SfrAddrSBUF, 0x00);
    SetSfrValue(SfrAddrSCON, 0x50);
    ResetRegisterWindows();
    EXPECT_EQ(EditOf(uart0, "SBUF_Edit").Mark, ValueMark::Red);
    EXPECT_EQ(EditOf(uart0, "SCON_Edit").Mark, ValueMark::Black);
    EXPECT_EQ(EditOf(uart0, "SCON_Edit").Edit.Text(), "0x50");
    EXPECT_TRUE(Ticked(uart0, "REN"));
    EXPECT_TRUE(Ticked(uart0, "SM1"));
    EXPECT_EQ(uart0.Combos[0].Index, 1);
}

// Creation shows the values (RunUpdate) and the first activation repaints them unmarked: SBUF opens
// black whatever it holds.
TEST_F(RegWinTest, Uart0OpensWithItsValuesAndSbufBlack) {
    SetSfrValue(SfrAddrSBUF, 0x41);
    SetSfrValue(SfrAddrSCON, 0x50);
    TableWindow uart0(Uart0Table());
    EXPECT_EQ(EditOf(uart0, "SBUF_Edit").Edit.Text(), "0x41");
    EXPECT_EQ(EditOf(uart0, "SCON_Edit").Edit.Text(), "0x50");
    uart0.FormActivate();
    EXPECT_EQ(EditOf(uart0, "SBUF_Edit").Mark, ValueMark::Black);
    EXPECT_EQ(EditOf(uart0, "SCON_Edit").Mark, ValueMark::Black);
    // The UART 1 window shows its values from the first activation on.
    SetSfrValue(SfrAddrSCON1, 0x50);
    TableWindow uart1(Uart1Table());
    EXPECT_EQ(EditOf(uart1, "scon1_edit").Edit.Text(), "0x00");
    uart1.FormActivate();
    EXPECT_EQ(EditOf(uart1, "scon1_edit").Edit.Text(), "0x50");
    EXPECT_EQ(EditOf(uart1, "scon1_edit").Mark, ValueMark::Black);
}

// After an accepted entry the window's own refresh paints the edit red where the window compares
// with the value it painted last (UART 1, both timer 2 windows, compare/capture), and black where
// it compares with what the edit shows (UART 0).
TEST_F(RegWinTest, AcceptedEntryIsRedWhereTheWindowComparesWithWhatItPainted) {
    struct Case {
        RegWinId Window;
        const char *Edit;
        bool Timer2cc;
        ValueMark Mark;
    };
    const Case cases[] = {
        {RW_UART1, "scon1_edit", false, ValueMark::Red},  {RW_UART1, "sbuf1_edit", false, ValueMark::Red},
        {RW_TIMER2, "TH2_Edit", false, ValueMark::Red},   {RW_TIMER2, "T2CON_Edit", false, ValueMark::Red},
        {RW_TIMER2, "crch_edit", true, ValueMark::Red},   {RW_CCUNIT, "ccen_edit", false, ValueMark::Red},
        {RW_CCUNIT, "cclx_Edit", false, ValueMark::Red},  {RW_UART0, "SCON_Edit", false, ValueMark::Black},
        {RW_UART0, "PCON_Edit", false, ValueMark::Black},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Edit);
        Windows.clear();
        OpenAll(c.Timer2cc);
        RegisterWindow &window = *RegisterWindow::Open(c.Window);
        window.ResetUpdate();
        const size_t edit = IndexOf(window.Edits, c.Edit);
        window.DoubleClickEdit(edit);
        window.TypeEdit(edit, "0x12");
        window.LeaveEdit(edit);
        EXPECT_EQ(window.Edits[edit].Edit.Text(), "0x12");
        EXPECT_EQ(window.Edits[edit].Mark, c.Mark);
        // The next refresh without a change paints it black.
        window.RunUpdate();
        EXPECT_EQ(window.Edits[edit].Mark, ValueMark::Black);
    }
}

// The count, reload and capture edits of both timer 2 windows and the compare/capture window's
// edits take any length, the others four characters. Every entry out of range is rejected and
// brings the shown value back.
TEST_F(RegWinTest, EditLengthsAndEntriesOutOfRange) {
    for (bool timer2cc : {false, true}) {
        Windows.clear();
        OpenAll(timer2cc);
        for (auto &window : Windows) {
            window->ResetUpdate();
            for (size_t i = 0; i < window->Edits.size(); ++i) {
                RegisterEdit &edit = window->Edits[i];
                SCOPED_TRACE(edit.Name);
                const bool unlimited =
                    (window->Id() == RW_TIMER2 && edit.Name != "T2CON_Edit") || window->Id() == RW_CCUNIT;
                EXPECT_EQ(edit.Edit.MaxLength(), unlimited ? 0 : 4);
                if (!unlimited) continue;
                for (const char *typed : {"0x100", "0x", "-1", "123456789"}) {
                    const std::string before = edit.Edit.Text();
                    window->DoubleClickEdit(i);
                    window->TypeEdit(i, typed);
                    window->LeaveEdit(i);
                    EXPECT_EQ(edit.Edit.Text(), before) << typed;
                }
            }
        }
    }
}

// The MDU edit repaints the SFR window before it writes the register to the target; the other
// windows write (and read back) first, so that every repaint shows what the target took.
TEST_F(RegWinTest, MduEditRepaintsTheSfrWindowThenWrites) {
    ProjectSettings.TargetType = 1;
    OpenAll();
    Sfr->Repaint = [this] { Link.push_back("Sfr"); };
    RegisterWindow &mdu = *RegisterWindow::Open(RW_MDU);
    const size_t md3 = IndexOf(mdu.Edits, "MD3_Edit");
    mdu.DoubleClickEdit(md3);
    mdu.TypeEdit(md3, "0x12");
    mdu.LeaveEdit(md3);
    EXPECT_EQ(Link, (std::vector<std::string>{"Sfr", "write 0xFC"}));
    Link.clear();
    RegisterWindow &timer0 = *RegisterWindow::Open(RW_TIMER0);
    const size_t th0 = IndexOf(timer0.Edits, "TH0_Edit");
    timer0.DoubleClickEdit(th0);
    timer0.TypeEdit(th0, "0x12");
    timer0.LeaveEdit(th0);
    EXPECT_EQ(Link, (std::vector<std::string>{"write 0x8C", "read 0x8C", "Sfr"}));
}

// Windows without FinishEdition: a refresh replaces the text of an edit in progress, which stays
// editable and is validated when left. The MDU and UART 0 windows end the edit instead, storing
// nothing.
TEST_F(RegWinTest, RefreshMeetsAnEditInProgress) {
    struct Case {
        RegWinId Window;
        const char *Edit;
        uint8_t Address;
        bool Finishes;
    };
    const Case cases[] = {
        {RW_UART1, "scon1_edit", 0xC0, false}, {RW_TIMER2, "T2CON_Edit", 0xC8, false},
        {RW_CCUNIT, "ccen_edit", 0xCE, false}, {RW_MDU, "MD2_Edit", 0xFB, true},
        {RW_UART0, "PCON_Edit", 0x87, true},
    };
    OpenAll();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Edit);
        RegisterWindow &window = *RegisterWindow::Open(c.Window);
        SetSfrValue(c.Address, 0x11);
        window.ResetUpdate();
        const size_t edit = IndexOf(window.Edits, c.Edit);
        window.DoubleClickEdit(edit);
        window.TypeEdit(edit, "0x22");
        SetSfrValue(c.Address, 0x33); // the program writes meanwhile
        window.RunUpdate();
        EXPECT_EQ(window.Edits[edit].Edit.IsReadOnly(), c.Finishes);
        EXPECT_EQ(window.Edits[edit].Edit.Text(), "0x33");
        window.TypeEdit(edit, "0x44");
        window.LeaveEdit(edit);
        EXPECT_EQ(SfrValue(c.Address), c.Finishes ? 0x33 : 0x44);
    }
}

// Hints from the core's notes: the UART 1, timer 2 and compare/capture boxes have one only where
// the bit has a note; the UART 0 hints are fixed; T2CM and I3FR of the unit window have none.
TEST_F(RegWinTest, NoteHints) {
    CpuState.Sfr[0xC0 - 0x80].Bits[0].Note = "Receive\r\ninterrupt";
    CpuState.Sfr[0x98 - 0x80].Bits[0].Note = "ignored";
    CpuState.Sfr[0xC8 - 0x80].Bits[2].Note = "compare mode";
    CpuState.Sfr[0xCE - 0x80].Bits[7].Note = "high";
    OpenAll(true);
    RegisterWindow &uart1 = *RegisterWindow::Open(RW_UART1);
    EXPECT_EQ(uart1.Boxes[IndexOf(uart1.Boxes, "RI1")].Hint, "SCON1.0\r\nReceive\r\ninterrupt");
    EXPECT_EQ(uart1.Boxes[IndexOf(uart1.Boxes, "TI1")].Hint, "");
    EXPECT_EQ(uart1.Boxes[IndexOf(uart1.Boxes, "SMOD1")].Hint, "");
    RegisterWindow &uart0 = *RegisterWindow::Open(RW_UART0);
    EXPECT_EQ(uart0.Boxes[IndexOf(uart0.Boxes, "RI")].Hint, "SCON.0");
    RegisterWindow &timer2 = *RegisterWindow::Open(RW_TIMER2);
    EXPECT_EQ(timer2.Boxes[IndexOf(timer2.Boxes, "T2CM")].Hint, "T2CON.2\r\ncompare mode");
    EXPECT_EQ(timer2.Boxes[IndexOf(timer2.Boxes, "T2PS")].Hint, "");
    RegisterWindow &ccunit = *RegisterWindow::Open(RW_CCUNIT);
    EXPECT_EQ(ccunit.Boxes[IndexOf(ccunit.Boxes, "CMH3")].Hint, "CCEN.7\r\nhigh");
    EXPECT_EQ(ccunit.Boxes[IndexOf(ccunit.Boxes, "T2CM")].Hint, "");
}

// The status names the operation; a state without a text keeps the last one.
TEST_F(RegWinTest, MduStatusAndArconBoxes) {
    OpenAll();
    RegisterWindow &mdu = *RegisterWindow::Open(RW_MDU);
    EXPECT_EQ(mdu.Labels[0].Text, "    ");
    SetSfrValue(SfrAddrARCON, 0xA5);
    CpuState.MduState = 6;
    mdu.RunUpdate();
    EXPECT_EQ(mdu.Labels[0].Text, "MUL 16x16 (done)");
    for (const char *box : {"MDEF", "MDOV", "SLR", "Shift4", "Shift3", "Shift2", "Shift1", "Shift0"})
        EXPECT_EQ(Ticked(mdu, box), std::string(box) == "MDEF" || std::string(box) == "SLR" ||
                                        std::string(box) == "Shift2" || std::string(box) == "Shift0")
            << box;
    for (uint8_t state : {13, 255}) {
        CpuState.MduState = state;
        mdu.RunUpdate();
        EXPECT_EQ(mdu.Labels[0].Text, "MUL 16x16 (done)");
    }
    CpuState.MduState = 0;
    mdu.ResetUpdate();
    EXPECT_EQ(mdu.Labels[0].Text, "No Operation");
}

// The channel box picks the registers the two channel edits show and write, their labels, and
// the CCEN field of the mode box; choosing a channel repaints black.
TEST_F(RegWinTest, CompareCaptureChannel) {
    ProjectSettings.TargetType = 1;
    OpenAll();
    auto &ccunit = static_cast<CcunitWindow &>(*RegisterWindow::Open(RW_CCUNIT));
    ccunit.ResetUpdate();
    SetSfrValue(SfrAddrCCH2, 0x5A);
    ccunit.RunUpdate();
    ccunit.ChooseCombo(CcunitWindow::ChannelCombo, 2);
    EXPECT_EQ(ccunit.Labels[0].Text, "CCH2");
    EXPECT_EQ(ccunit.Labels[1].Text, "CCL2");
    EXPECT_EQ(EditOf(ccunit, "cchx_Edit").Edit.Text(), "0x5A");
    EXPECT_EQ(EditOf(ccunit, "cchx_Edit").Mark, ValueMark::Black);
    for (auto [ccen, mode] : {std::pair{0x10, 1}, {0x20, 2}, {0xCF, 0}}) {
        SetSfrValue(SfrAddrCCEN, uint8_t(ccen));
        ccunit.RunUpdate();
        EXPECT_EQ(ccunit.Combos[CcunitWindow::ModeCombo].Index, mode) << ccen;
    }
    Link.clear();
    const size_t low = IndexOf(ccunit.Edits, "cclx_Edit");
    ccunit.DoubleClickEdit(low);
    ccunit.TypeEdit(low, "0x12");
    ccunit.LeaveEdit(low);
    EXPECT_EQ(SfrValue(SfrAddrCCL2), 0x12);
    EXPECT_EQ(SfrValue(SfrAddrCRCL), 0x00);
    EXPECT_EQ(Link, (std::vector<std::string>{"write 0xC4", "read 0xC4"}));
    Link.clear();
    ccunit.ChooseCombo(CcunitWindow::ModeCombo, 3);
    EXPECT_EQ(SfrValue(SfrAddrCCEN), 0xFF);
    EXPECT_EQ(Link, (std::vector<std::string>{"write 0xCE", "read 0xCE"}));
}

// The timer 2 boxes show T2CON; the pin boxes show and set the levels the core uses.
TEST_F(RegWinTest, Timer2ShowsT2conAndPins) {
    CpuState.PinLevels[PIN_T2EX] = 0;
    CpuState.PinLevels[PIN_CC2] = 0;
    OpenAll();
    RegisterWindow &timer2 = *RegisterWindow::Open(RW_TIMER2);
    for (auto [t2con, mode] : {std::pair{0x35, 5}, {0x31, 0}, {0x04, 1}}) {
        SetSfrValue(SfrAddrT2CON, uint8_t(t2con));
        timer2.RunUpdate();
        EXPECT_EQ(timer2.Combos[IndexOf(timer2.Combos, "Timer2_mode")].Index, mode) << t2con;
    }
    EXPECT_TRUE(Ticked(timer2, "T2_pin"));
    EXPECT_FALSE(Ticked(timer2, "T2EX_pin"));
    RegisterWindow &ccunit = *RegisterWindow::Open(RW_CCUNIT);
    EXPECT_FALSE(Ticked(ccunit, "Compare2"));
    ccunit.ClickBox(IndexOf(ccunit.Boxes, "Compare2"), true);
    EXPECT_EQ(CpuState.PinLevels[PIN_CC2], 1);
    EXPECT_EQ(SfrValue(SfrAddrCCEN), 0);
}

} // namespace

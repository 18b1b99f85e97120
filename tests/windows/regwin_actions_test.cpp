// Every user action of the register windows: what it changes, what a hardware project sends to
// the target (a simulator project sends nothing), and which windows repaint, in order.
#include <map>

#include "tests/windows/regwin_fixture.h"

namespace {

// How a case's Input reaches the window: Box clicks a check box, Combo picks an item by index,
// Edit runs the full double-click, type, leave sequence.
enum class Kind { Box, Combo, Edit };

// One user action and what it must cause. Before is written to the SFRs before the windows open,
// so they are created showing it. After is checked byte by byte. Link is the exact call sequence
// expected only when the project targets hardware. Refreshed is the exact order of logged
// repaints. An empty map or vector means nothing is set, or nothing may happen.
struct ActionCase {
    const char *Name;
    RegWinId Window;
    Kind Action;
    std::string Control;
    std::string Input; // "1"/"0" for a box, the item index for a combo, the typed text for an edit
    std::map<uint8_t, uint8_t> Before;
    std::map<uint8_t, uint8_t> After;
    std::vector<std::string> Link; // in a hardware project
    std::vector<std::string> Refreshed;
};

// Worked values: Tf0 turns TCON 0x10 into 0x30 (bit 5 set); Tr1 turns 0xFF into 0xBF (bit 6
// cleared); Mode2Timer0 changes only timer 0's field, so TMOD 0x21 becomes 0x22. TmodEdit's "$21"
// is hex and Tl1Edit's "18" is decimal, giving 0x12. Port latch cases send a write with no
// read-back. PinsEdit, PinBox and the two timer pin cases change no SFR, send nothing and repaint
// nothing. Int appears only in the TF0, TF1 and TCON-edit cases.
const ActionCase Cases[] = {
    {"Tf0",
     RW_TIMER0,
     Kind::Box,
     "TF0",
     "1",
     {{0x88, 0x10}},
     {{0x88, 0x30}},
     {"write 0x88", "read 0x88"},
     {"Timer0", "Sfr", "Timer1", "Int"}},
    {"Tr1",
     RW_TIMER1,
     Kind::Box,
     "TR1",
     "0",
     {{0x88, 0xFF}},
     {{0x88, 0xBF}},
     {"write 0x88", "read 0x88"},
     {"Timer1", "Sfr", "Timer0"}},
    {"Tf1",
     RW_TIMER1,
     Kind::Box,
     "TF1",
     "1",
     {{0x88, 0x00}},
     {{0x88, 0x80}},
     {"write 0x88", "read 0x88"},
     {"Timer1", "Sfr", "Timer0", "Int"}},
    {"Gate1",
     RW_TIMER1,
     Kind::Box,
     "GATE",
     "1",
     {{0x89, 0x01}},
     {{0x89, 0x81}},
     {"write 0x89", "read 0x89"},
     {"Timer1", "Sfr", "Timer0"}},
    {"Ct0",
     RW_TIMER0,
     Kind::Box,
     "CT",
     "1",
     {{0x89, 0x00}},
     {{0x89, 0x04}},
     {"write 0x89", "read 0x89"},
     {"Timer0", "Sfr", "Timer1"}},
    {"M0Timer1",
     RW_TIMER1,
     Kind::Box,
     "M0",
     "1",
     {{0x89, 0x00}},
     {{0x89, 0x10}},
     {"write 0x89", "read 0x89"},
     {"Timer1", "Sfr", "Timer0"}},
    {"Mode2Timer0",
     RW_TIMER0,
     Kind::Combo,
     "Timer0_mode",
     "2",
     {{0x89, 0x21}},
     {{0x89, 0x22}},
     {"write 0x89", "read 0x89"},
     {"Timer0", "Sfr", "Timer1"}},
    {"Mode1Timer1",
     RW_TIMER1,
     Kind::Combo,
     "Timer1_mode",
     "1",
     {{0x89, 0x21}},
     {{0x89, 0x11}},
     {"write 0x89", "read 0x89"},
     {"Timer1", "Sfr", "Timer0"}},
    {"CounterTimer1",
     RW_TIMER1,
     Kind::Combo,
     "Timer1_function",
     "1",
     {{0x89, 0x00}},
     {{0x89, 0x40}},
     {"write 0x89", "read 0x89"},
     {"Timer1", "Sfr", "Timer0"}},
    {"TimerTimer0",
     RW_TIMER0,
     Kind::Combo,
     "Timer0_function",
     "0",
     {{0x89, 0xFF}},
     {{0x89, 0xFB}},
     {"write 0x89", "read 0x89"},
     {"Timer0", "Sfr", "Timer1"}},
    {"T0m",
     RW_TIMER0,
     Kind::Box,
     "T0M",
     "1",
     {{0x8E, 0x00}},
     {{0x8E, 0x08}},
     {"write 0x8E", "read 0x8E"},
     {"Sfr"}},
    {"T1m",
     RW_TIMER1,
     Kind::Box,
     "T1M",
     "1",
     {{0x8E, 0x00}},
     {{0x8E, 0x10}},
     {"write 0x8E", "read 0x8E"},
     {"Sfr"}},
    {"TconEdit",
     RW_TIMER0,
     Kind::Edit,
     "TCON_Edit",
     "0x50",
     {{0x88, 0x00}},
     {{0x88, 0x50}},
     {"write 0x88", "read 0x88"},
     {"Timer0", "Sfr", "Timer1", "Int"}},
    {"TmodEdit",
     RW_TIMER1,
     Kind::Edit,
     "TMOD_Edit",
     "$21",
     {{0x89, 0x00}},
     {{0x89, 0x21}},
     {"write 0x89", "read 0x89"},
     {"Timer1", "Sfr", "Timer0"}},
    {"Th0Edit",
     RW_TIMER0,
     Kind::Edit,
     "TH0_Edit",
     "0x12",
     {{0x8C, 0x00}},
     {{0x8C, 0x12}},
     {"write 0x8C", "read 0x8C"},
     {"Timer0", "Sfr"}},
    {"Tl1Edit",
     RW_TIMER1,
     Kind::Edit,
     "TL1_Edit",
     "18",
     {{0x8B, 0x00}},
     {{0x8B, 0x12}},
     {"write 0x8B", "read 0x8B"},
     {"Timer1", "Sfr", "Timer0"}},
    {"Latch2", RW_PORT0, Kind::Box, "Port0_B2", "0", {{0x80, 0xFF}}, {{0x80, 0xFB}}, {"write 0x80"}, {"Sfr"}},
    {"Latch7", RW_PORT0, Kind::Box, "Port0_B7", "0", {{0x80, 0xFF}}, {{0x80, 0x7F}}, {"write 0x80"}, {"Sfr"}},
    {"Latch3Port3",
     RW_PORT3,
     Kind::Box,
     "Port3_B3",
     "1",
     {{0xB0, 0x00}},
     {{0xB0, 0x08}},
     {"write 0xB0"},
     {"Sfr"}},
    {"LatchEdit",
     RW_PORT1,
     Kind::Edit,
     "Port1_SFR_Edit",
     "0x0F",
     {{0x90, 0xFF}},
     {{0x90, 0x0F}},
     {"write 0x90"},
     {}},
    {"PinsEdit", RW_PORT2, Kind::Edit, "Port2_Pins_Edit", "0xF0", {{0xA0, 0xFF}}, {{0xA0, 0xFF}}, {}, {}},
    {"PinBox", RW_PORT1, Kind::Box, "Port1_P4", "0", {{0x90, 0xFF}}, {{0x90, 0xFF}}, {}, {}},
    {"Ea", RW_INT, Kind::Box, "EACheckBox", "1", {{0xA8, 0x05}}, {{0xA8, 0x85}}, {"write 0xA8"}, {"Sfr"}},
    {"Enable",
     RW_INT,
     Kind::Box,
     "EnableCheckBox",
     "1",
     {{0xA8, 0x00}},
     {{0xA8, 0x02}},
     {"write 0xA8"},
     {"Sfr"}},
    {"Request",
     RW_INT,
     Kind::Box,
     "RequestCheckBox",
     "1",
     {{0x88, 0x00}},
     {{0x88, 0x20}},
     {"write 0x88"},
     {"Sfr"}},
    {"Priority",
     RW_INT,
     Kind::Box,
     "PriorityCheckBox",
     "1",
     {{0xB8, 0x00}},
     {{0xB8, 0x02}},
     {"write 0xB8"},
     {"Sfr"}},
    {"Timer0Pin", RW_TIMER0, Kind::Box, "T0_pin", "0", {}, {}, {}, {}},
    {"Gate1Pin", RW_TIMER1, Kind::Box, "GATE1_pin", "0", {}, {}, {}, {}},
};

// Runs every case twice, once as a simulator project and once as a hardware project.
class RegWinActionTest : public RegWinTest,
                         public ::testing::WithParamInterface<std::tuple<ActionCase, bool>> {
  protected:
    void SetUp() override {
        RegWinTest::SetUp();
        // The interrupt window's boxes act on the selected source, so these two sources give the
        // Ea, Enable, Request and Priority cases their addresses. Each entry holds a name, then an
        // address, bit and label for enable, for request and for priority, then a vector.
        CpuState.Interrupts = {
            {"EX0", 0xA8, 0, "EX0", 0x88, 1, "IE0", 0xB8, 0, "PX0", 0x03},
            {"TF0", 0xA8, 1, "ET0", 0x88, 5, "TF0", 0xB8, 1, "PT0", 0x0B},
        };
        // Rows count from 1, so row 2 is the TF0 source: enable is IE bit 1, request is TCON bit
        // 5, priority is IP bit 1. That matches the 0x02, 0x20 and 0x02 the cases expect.
        IntSelectedRow = 2;
    }
};

TEST_P(RegWinActionTest, ChangesSendsAndRepaints) {
    const auto &[c, hardware] = GetParam();
    // 1 selects a hardware target and 0 the simulator; only the hardware target should reach the
    // link.
    ProjectSettings.TargetType = hardware ? 1 : 0;
    for (const auto &[address, value] : c.Before)
        SetSfrValue(address, value);
    OpenAll();
    RegisterWindow &window = *RegisterWindow::Open(c.Window);
    window.ResetUpdate();
    // ResetUpdate runs first so the window starts from its painted state. Refreshed is cleared
    // after it so the check sees only what the action itself causes.
    Refreshed.clear();
    switch (c.Action) {
    case Kind::Box:
        // A box case checks the box when Input is "1" and unchecks it otherwise.
        window.ClickBox(IndexOf(window.Boxes, c.Control), c.Input == "1");
        break;
    case Kind::Combo:
        // Input holds the combo item index as decimal text.
        window.ChooseCombo(IndexOf(window.Combos, c.Control), std::stoi(c.Input));
        break;
    case Kind::Edit: {
        const size_t edit = IndexOf(window.Edits, c.Control);
        // The edit is only accepted once opened, typed and then left, which mirrors what a user
        // does.
        window.DoubleClickEdit(edit);
        window.TypeEdit(edit, c.Input);
        window.LeaveEdit(edit);
        break;
    }
    }
    for (const auto &[address, value] : c.After)
        EXPECT_EQ(SfrValue(address), value) << Hex(address);
    // A simulator project must leave the link untouched, whatever the case expects for hardware.
    EXPECT_EQ(Link, hardware ? c.Link : std::vector<std::string>{});
    // Both order and content matter: the acting window comes first, then the SFR window, then
    // dependent windows.
    EXPECT_EQ(Refreshed, c.Refreshed);
}

INSTANTIATE_TEST_SUITE_P(Windows, RegWinActionTest,
                         ::testing::Combine(::testing::ValuesIn(Cases), ::testing::Bool()),
                         [](const auto &info) {
                             // Names such as "Tf0Hardware" and "Tf0Simulator" keep the two runs of
                             // a case apart in the report.
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "Hardware" : "Simulator");
                         });

// Refreshes set the boxes from the registers and never act on them.
TEST_F(RegWinTest, RefreshesWriteNothing) {
    // A hardware target, so any write a refresh made would appear in Link.
    ProjectSettings.TargetType = 1;
    OpenAll();
    SetSfrValue(SfrAddrTCON, 0xFF);
    SetSfrValue(SfrAddrTMOD, 0xFF);
    // CKCON 0x18 sets bit 3 (T0M) and bit 4 (T1M); TMOD 0xFF puts timer 0 in mode 3, from its low
    // two bits.
    SetSfrValue(SfrAddrCKCON, 0x18);
    SetSfrValue(SfrAddrP1, 0x0F);
    for (auto &window : Windows) {
        window->RunUpdate();
        window->ResetUpdate();
    }
    EXPECT_TRUE(Link.empty());
    RegisterWindow &timer0 = *RegisterWindow::Open(RW_TIMER0);
    EXPECT_TRUE(timer0.Boxes[IndexOf(timer0.Boxes, "T0M")].Checked);
    EXPECT_EQ(timer0.Combos[IndexOf(timer0.Combos, "Timer0_mode")].Index, 3);
}

// A window closed before a refresh reaches it is skipped.
TEST_F(RegWinTest, ClosedWindowIsNotRefreshed) {
    OpenAll();
    // Windows[1] is timer 1 because of OpenAll's order; destroying it must clear Timer1WinOpen.
    Windows.erase(Windows.begin() + 1); // timer 1
    EXPECT_FALSE(Timer1WinOpen);
    RegisterWindow &timer0 = *RegisterWindow::Open(RW_TIMER0);
    timer0.ClickBox(IndexOf(timer0.Boxes, "TR0"), true);
    // Clicking TR0 would normally repaint Timer1 too; with it closed, only Timer0 and Sfr are
    // logged.
    EXPECT_EQ(Refreshed, (std::vector<std::string>{"Timer0", "Sfr"}));
}

// Port SFRs the core moves are followed at use time.
TEST_F(RegWinTest, MovedPortSfrIsFollowed) {
    OpenAll();
    // The port 2 latch moves to 0xC0. The window must read the address when it is used, not keep
    // the one it had at creation.
    SfrAddrP2 = 0xC0;
    SetSfrValue(0xC0, 0x3C);
    RegisterWindow &port2 = *RegisterWindow::Open(RW_PORT2);
    port2.RunUpdate();
    EXPECT_EQ(port2.Edits[PortWindow::LatchEdit].Edit.Text(), "0x3C");
    port2.ClickBox(PortWindow::LatchBox(0), true);
    // Setting latch bit 0 turns 0x3C into 0x3D at the moved address; the old 0xA0 keeps the 0xFF
    // written in SetUp.
    EXPECT_EQ(SfrValue(0xC0), 0x3D);
    EXPECT_EQ(SfrValue(0xA0), 0xFF);
}

} // namespace

// The register windows as views, offscreen: pin controls hidden in hardware projects, the texts
// of their items, user clicks reaching the registers, activation clearing the red marks and the
// value edit's popup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QTest>

#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/ui/IntForm.h"
#include "app/windows/ui/PortForms.h"
#include "app/windows/ui/TimerForms.h"
#include "app/windows/ui/ValueEditWidget.h"
#include "tests/windows/ui/form_helpers.h"

namespace {

using form_test::Child;

// Each test starts from ResetGlobalState and ends with it, so no test sees another's changes.
// SetUp then raises every pin level and every port pin to 1 and latches P1 at 0xFF, the all-ones
// state that the port test clears single bits from.
class RegWinFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        for (uint8_t &pin : CpuState.PinLevels)
            pin = 1;
        for (auto &port : CpuState.PortPins)
            for (uint8_t &pin : port)
                pin = 1;
        // With P1 at 0xFF, clicking Port1_B7 clears only bit 7 and gives 0x7F.
        SetSfrValue(SfrAddrP1, 0xFF);
    }
    void TearDown() override { ResetGlobalState(); }
};

// TargetType 0 is the simulator project and 1 the hardware one: the pin controls must be visible
// only when it is 0.
TEST_F(RegWinFormTest, PinControlsOnlyInSimulatorProjects) {
    for (int hardware = 0; hardware < 2; ++hardware) {
        ProjectSettings.TargetType = uint8_t(hardware);
        // Both forms are built anew in each pass, after TargetType is set, so each pass checks the
        // current setting.
        TTimer0Form timer;
        TPort2Form port;
        for (const char *name : {"T0_pin", "GATE0_pin"})
            EXPECT_EQ(Child(&timer, name)->isVisibleTo(&timer), hardware == 0) << name;
        for (const char *name : {"Port2_Pins_Edit", "Port2_Pins_Label", "Port2_P0", "Port2_P7"})
            EXPECT_EQ(Child(&port, name)->isVisibleTo(&port), hardware == 0) << name;
        // Register bit boxes such as TF0 and Port2_B7 stay visible in both kinds of project.
        EXPECT_TRUE(Child(&timer, "TF0")->isVisibleTo(&timer));
        EXPECT_TRUE(Child(&port, "Port2_B7")->isVisibleTo(&port));
    }
}

// Texts are compared character for character, so a change to any shown text must be made here too.
TEST_F(RegWinFormTest, ItemTextsAsSpelled) {
    TTimer1Form timer;
    EXPECT_EQ(timer.windowTitle(), "Timer/Counter 1");
    auto *mode = Child<QComboBox>(&timer, "Timer1_mode");
    const QStringList modes = {"Mode 0 - 13 bit Timer/Counter", "Mode 1 - 16 bit Timer/Counter",
                               "Mode 2 - 8 bit auto-reload", "Mode 3 - Disabled"};
    ASSERT_EQ(mode->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mode->itemText(i), modes[i]);
    auto *function = Child<QComboBox>(&timer, "Timer1_function");
    EXPECT_EQ(function->itemText(0), "Timer function");
    EXPECT_EQ(function->itemText(1), "Counter function");
    EXPECT_EQ(Child<QCheckBox>(&timer, "CT")->text(), "C/T");
    EXPECT_EQ(Child<QCheckBox>(&timer, "TF1")->toolTip(), "TCON.7");
    TPort3Form port;
    EXPECT_EQ(port.windowTitle(), "I/O Port 3");
    TIntForm ints;
    EXPECT_EQ(ints.windowTitle(), "Interrupts Configuration System");
    auto *grid = Child<QTableWidget>(&ints, "IntGrid");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), " Request ");
    EXPECT_EQ(grid->rowCount(), 1);
}

// TMOD starts at 0x21. Choosing mode item 2 replaces its low two bits, so 0x21 becomes 0x22 while
// the upper nibble stays. Clicking TF0 sets TCON bit 5 from 0, giving 0x20.
TEST_F(RegWinFormTest, ClicksAndChoicesReachTheRegisters) {
    SetSfrValue(SfrAddrTMOD, 0x21);
    QMdiArea area;
    auto *form = new TTimer0Form;
    area.addSubWindow(form)->show();
    area.show();
    QTest::mouseClick(Child<QCheckBox>(form, "TF0"), Qt::LeftButton);
    EXPECT_EQ(SfrValue(SfrAddrTCON), 0x20);
    auto *mode = Child<QComboBox>(form, "Timer0_mode");
    // The signal is emitted as a user's choice would be, and the combo's index is then checked to
    // follow the register.
    emit mode->activated(2);
    EXPECT_EQ(SfrValue(SfrAddrTMOD), 0x22);
    EXPECT_EQ(mode->currentIndex(), 2);
    auto *tmod = Child<ValueEditWidget>(form, "TMOD_Edit");
    EXPECT_EQ(tmod->text(), "0x22");
    // A register changed by the user's choice is shown in red.
    EXPECT_EQ(tmod->palette().color(QPalette::Text), QColor(Qt::red));
}

// The timer window is inactive while TCON changes to 0x10 and RunUpdate runs, so the edit turns
// red. Activating the window turns it black again and keeps the value.
TEST_F(RegWinFormTest, ActivationClearsTheRedMarks) {
    QMdiArea area;
    auto *timer = new TTimer0Form;
    QMdiSubWindow *timerWindow = area.addSubWindow(timer);
    QMdiSubWindow *other = area.addSubWindow(new QLabel("other"));
    timerWindow->show();
    other->show();
    area.show();
    area.setActiveSubWindow(other);
    SetSfrValue(SfrAddrTCON, 0x10);
    timer->Window().RunUpdate();
    auto *tcon = Child<ValueEditWidget>(timer, "TCON_Edit");
    EXPECT_EQ(tcon->palette().color(QPalette::Text), QColor(Qt::red));
    area.setActiveSubWindow(timerWindow);
    EXPECT_EQ(tcon->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(tcon->text(), "0x10");
}

// Clicking the pin box P2 drops pin 2 from 1 to 0, so the pins edit shows 0xFF with bit 2 cleared,
// 0xFB. Clicking latch box B7 clears P1 bit 7, and the pin box P7 then reads unchecked.
TEST_F(RegWinFormTest, PortBoxesAndPinsEdit) {
    TPort1Form port;
    QTest::mouseClick(Child<QCheckBox>(&port, "Port1_P2"), Qt::LeftButton);
    EXPECT_EQ(CpuState.PortPins[1][2], 0);
    EXPECT_EQ(Child<ValueEditWidget>(&port, "Port1_Pins_Edit")->text(), "0xFB");
    QTest::mouseClick(Child<QCheckBox>(&port, "Port1_B7"), Qt::LeftButton);
    EXPECT_EQ(SfrValue(SfrAddrP1), 0x7F);
    EXPECT_FALSE(Child<QCheckBox>(&port, "Port1_P7")->isChecked());
}

} // namespace

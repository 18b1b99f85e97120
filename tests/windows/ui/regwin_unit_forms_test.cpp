// The UART, MDU, timer 2 and compare/capture windows as views, offscreen: item texts as spelled,
// pin groups only in simulator projects, the MDU status label and the channel labels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <functional>
#include <memory>

#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/ui/MduForm.h"
#include "app/windows/ui/RegisterForms.h"
#include "app/windows/ui/Timer2Forms.h"
#include "app/windows/ui/TimerForms.h"
#include "app/windows/ui/UartForms.h"
#include "app/windows/ui/ValueEditWidget.h"
#include "tests/windows/ui/form_helpers.h"

namespace {

using form_test::Child;

// The combo's texts in index order; an empty combo gives an empty list.
QStringList Items(const QComboBox *combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Each test starts and ends with ResetGlobalState, so a change to ProjectSettings or CpuState
// never reaches the next test.
class RegWinUnitFormTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
};

// Every text is compared character for character, spacing included, so a change to a shown text
// must be made here too.
TEST_F(RegWinUnitFormTest, ItemTextsAsSpelled) {
    TTimer2Form timer2;
    EXPECT_EQ(timer2.windowTitle(), "Timer/Counter 2");
    EXPECT_EQ(Items(Child<QComboBox>(&timer2, "Timer2_mode")),
              QStringList({"Timer 2 disabled", "16 bit Auto Reload Mode", "16 bit Capture Mode",
                           "Transmit clock enabled", "Receive clock enabled", "Baud Rate Gen.  enabled"}));
    EXPECT_EQ(Child<QCheckBox>(&timer2, "CP_RL2")->text(), "CP/RL2");
    TTimer2CCForm timer2cc;
    EXPECT_EQ(
        Items(Child<QComboBox>(&timer2cc, "Timer2cc_mode")),
        QStringList({"Timer 2 disabled", "Timer function", "Counter function", "Geted timer function"}));
    EXPECT_EQ(Items(Child<QComboBox>(&timer2cc, "Timer2cc_reload")),
              QStringList({"Relaod disabled", "Reload upon overflow", "Reload upon T2EX pin event"}));
    TCCunitForm ccunit;
    EXPECT_EQ(ccunit.windowTitle(), "Compare/Capture unit");
    EXPECT_EQ(Items(Child<QComboBox>(&ccunit, "Mode_ComboBox")),
              QStringList({"Compare/Capture disabled", "Capture on pin event", "Compare enabled",
                           "Capture on write operation"}));
    // Only item 3 of the channel combo is checked here.
    EXPECT_EQ(Child<QComboBox>(&ccunit, "Channel_ComboBox")->itemText(3), "Channel 3 mode for CC3 reg.");
    // The box named Compare2 is expected to show the text "Capture2".
    EXPECT_EQ(Child<QCheckBox>(&ccunit, "Compare2")->text(), "Capture2");
    TUart0Form uart0;
    EXPECT_EQ(uart0.windowTitle(), "UART0");
    EXPECT_EQ(Items(Child<QComboBox>(&uart0, "Serial_mode")),
              QStringList({"Mode 0", "Mode 1", "Mode 2", "Mode 3"}));
    EXPECT_EQ(Child<QCheckBox>(&uart0, "SM2")->toolTip(), "SCON.5");
    TUart1Form uart1;
    EXPECT_EQ(uart1.windowTitle(), "UART1");
    TMDUForm mdu;
    EXPECT_EQ(mdu.windowTitle(), "Multiplication/Division Unit");
    EXPECT_EQ(Child<QCheckBox>(&mdu, "SLR")->toolTip(),
              "Shift direction bit. SLR=0 selects shift left operation.");
}

// TargetType 0 is the simulator project. The pin groups are visible only there, while the register
// box CMH3 shows in both.
TEST_F(RegWinUnitFormTest, PinGroupsOnlyInSimulatorProjects) {
    for (int hardware = 0; hardware < 2; ++hardware) {
        ProjectSettings.TargetType = uint8_t(hardware);
        TTimer2Form timer2;
        TTimer2CCForm timer2cc;
        TCCunitForm ccunit;
        EXPECT_EQ(Child(&timer2, "T2EX_pin")->isVisibleTo(&timer2), hardware == 0);
        EXPECT_EQ(Child(&timer2cc, "T2_pin")->isVisibleTo(&timer2cc), hardware == 0);
        for (const char *name : {"Compare0", "Compare3"})
            EXPECT_EQ(Child(&ccunit, name)->isVisibleTo(&ccunit), hardware == 0) << name;
        EXPECT_TRUE(Child(&ccunit, "CMH3")->isVisibleTo(&ccunit));
    }
}

// One group box captioned as the window's registers or the window holds every control and fills the
// window; the inner groups sit inside it.
TEST_F(RegWinUnitFormTest, OneGroupHoldsEveryControlAndFillsTheWindow) {
    // Make builds one form, Group is the expected title of its single outer group box, and Inner
    // lists the nested group titles in the order findChildren returns them.
    struct Case {
        std::function<QWidget *()> Make;
        const char *Group;
        QStringList Inner;
    };
    const Case cases[] = {
        {[] { return new TUart0Form; }, "UART0 registers", {"Control Registers", "Receiver Data Register"}},
        {[] { return new TUart1Form; }, "UART1 registers", {"Control Registers", "Receiver Data Register"}},
        {[] { return new TTimer0Form; }, "Timer/Counter 0", {"Control Registers", "Control Pins"}},
        {[] { return new TTimer1Form; }, "Timer/Counter 1", {"Control Registers", "Control Pins"}},
        {[] { return new TTimer2Form; }, "Timer/Counter 2", {"Control Register", "Control Pins"}},
        {[] { return new TTimer2CCForm; }, "Timer/Counter 2", {"Control Register", "Control Pins"}},
        {[] { return new TCCunitForm; }, "Compare/Capture unit", {"Control register", "Control Pins"}},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<QWidget> form(c.Make());
        SCOPED_TRACE(form->objectName().toStdString());
        // The form is shown and events processed so that its layout has set the group's geometry
        // before it is compared.
        form->show();
        QApplication::processEvents();
        // Only the form's own children are searched, so exactly one group box must sit directly on
        // the form.
        const QList<QGroupBox *> outer = form->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(outer.size(), 1);
        QGroupBox *group = outer.front();
        EXPECT_EQ(group->title(), c.Group);
        QStringList inner;
        // findChildren here searches all descendants, and the list compare also checks their
        // order.
        for (const QGroupBox *box : group->findChildren<QGroupBox *>())
            inner << box->title();
        EXPECT_EQ(inner, c.Inner);
        for (const QWidget *control : form->findChildren<QWidget *>()) {
            // Unnamed widgets and Qt's own qt_ parts are skipped; every other named control must
            // lie inside the group.
            if (control->objectName().isEmpty() || control->objectName().startsWith("qt_")) continue;
            EXPECT_TRUE(group->isAncestorOf(control)) << control->objectName().toStdString() << " outside";
        }
        // The group must cover the form's rect minus the layout margins: a 400x300 form with
        // 9-pixel margins gives a group at (9, 9) of 382x282.
        EXPECT_EQ(group->geometry(), form->rect().marginsRemoved(form->layout()->contentsMargins()));
    }
}

// The timer 2 item opens the compare/capture kind whenever the core enables TIMER2CC.
TEST_F(RegWinUnitFormTest, Timer2ItemFollowsTheCore) {
    // With TIMER2 alone the item builds TTimer2Form. With TIMER2CC enabled, alone or with TIMER2,
    // it builds TTimer2CCForm, and the window's section name follows the TIMER2CC flag.
    struct Case {
        uint8_t Timer2, Timer2cc;
        const char *Class;
    };
    for (const Case c :
         {Case{1, 0, "TTimer2Form"}, Case{0, 1, "TTimer2CCForm"}, Case{1, 1, "TTimer2CCForm"}}) {
        CpuState.Peripherals[PI_TIMER2].Enabled = c.Timer2;
        CpuState.Peripherals[PI_TIMER2CC].Enabled = c.Timer2cc;
        // The form comes from the same factory the timer 2 item uses, and the unique_ptr deletes
        // it at the end of each pass.
        std::unique_ptr<QWidget> form(CreateRegisterForm(RW_TIMER2));
        EXPECT_EQ(form->objectName(), c.Class);
        EXPECT_STREQ(RegisterWindowInfoOf(RW_TIMER2).Section, c.Timer2cc == 1 ? "Timer2CCWin" : "Timer2Win");
    }
}

// MduState 3 is read after RunUpdate and must show as "MUL 16x16 (pending)".
TEST_F(RegWinUnitFormTest, StatusAndChannelLabels) {
    CpuState.MduState = 3;
    TMDUForm mdu;
    mdu.Window().RunUpdate();
    EXPECT_EQ(Child<QLabel>(&mdu, "Status")->text(), "MUL 16x16 (pending)");
    TCCunitForm ccunit;
    // The compare/capture labels start as CRCH. Choosing channel 1 renames both labels to CCH1 and
    // CCL1 and moves the combo to index 1.
    EXPECT_EQ(Child<QLabel>(&ccunit, "cchx_label")->text(), "CRCH");
    emit Child<QComboBox>(&ccunit, "Channel_ComboBox")->activated(1);
    EXPECT_EQ(Child<QLabel>(&ccunit, "cchx_label")->text(), "CCH1");
    EXPECT_EQ(Child<QLabel>(&ccunit, "cclx_label")->text(), "CCL1");
    EXPECT_EQ(Child<QComboBox>(&ccunit, "Channel_ComboBox")->currentIndex(), 1);
}

} // namespace

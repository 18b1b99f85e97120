// A user's double-click and typing in every value edit of every register window, through the
// widgets, in simulator and hardware projects: the display-only edit never opens, stores nothing and
// sends nothing to a board; every other edit opens, and takes what its length limit lets through.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QTest>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/model/GlobalReset.h"
#include "app/model/vars.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/RegisterWindow.h"
#include "app/windows/ui/IntForm.h"
#include "app/windows/ui/MduForm.h"
#include "app/windows/ui/PortForms.h"
#include "app/windows/ui/Timer2Forms.h"
#include "app/windows/ui/TimerForms.h"
#include "app/windows/ui/UartForms.h"
#include "app/windows/ui/ValueEditWidget.h"
#include "tests/support/qt_wait_for.h"

namespace {

using testing_support::WaitFor;

class RegWinEditWidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGlobalState();
        EditorHooks.TargetWriteSfr = [this](uint8_t address) { written_.push_back(address); };
        EditorHooks.TargetReadSfrByte = [](uint8_t) {};
    }
    void TearDown() override { ResetGlobalState(); }

    std::vector<uint8_t> written_; // the SFRs written to the target, in order
};

struct FormCase {
    const char *Name;
    std::function<QWidget *()> Make;
};

std::vector<FormCase> EveryRegisterForm() {
    return {
        {"TPort0Form", [] { return new TPort0Form; }},   {"TPort1Form", [] { return new TPort1Form; }},
        {"TPort2Form", [] { return new TPort2Form; }},   {"TPort3Form", [] { return new TPort3Form; }},
        {"TTimer0Form", [] { return new TTimer0Form; }}, {"TTimer1Form", [] { return new TTimer1Form; }},
        {"TTimer2Form", [] { return new TTimer2Form; }}, {"TTimer2CCForm", [] { return new TTimer2CCForm; }},
        {"TCCunitForm", [] { return new TCCunitForm; }}, {"TUart0Form", [] { return new TUart0Form; }},
        {"TUart1Form", [] { return new TUart1Form; }},   {"TMDUForm", [] { return new TMDUForm; }},
        {"TIntForm", [] { return new TIntForm; }},
    };
}

// UART0's SBUF only shows the register: a value written there would start the UART sending.
bool IsDisplayOnly(const QString &edit) {
    return edit == "SBUF_Edit";
}

// The edits without the four-character limit: timer 2's count, reload and capture edits and the
// compare/capture unit's three.
bool Unlimited(const char *form, const QString &edit) {
    static const QSet<QString> timer2 = {"TH2_Edit",  "TL2_Edit",  "RLDH_Edit",
                                         "RLDL_Edit", "crch_edit", "crcl_edit"};
    const QString name(form);
    if (name == "TCCunitForm") return true;
    return (name == "TTimer2Form" || name == "TTimer2CCForm") && timer2.contains(edit);
}

std::array<uint8_t, 128> SfrValues() {
    std::array<uint8_t, 128> values{};
    for (int i = 0; i < 128; ++i)
        values[size_t(i)] = SfrValue(uint8_t(0x80 + i));
    return values;
}

// The shown form, active, so that the focus leaves an edit as it does for a user.
std::unique_ptr<QWidget> ShownActive(const FormCase &form) {
    std::unique_ptr<QWidget> shown(form.Make());
    shown->show();
    shown->activateWindow();
    EXPECT_TRUE(WaitFor([&shown] { return shown->isActiveWindow(); })) << form.Name;
    return shown;
}

// Double-clicks the edit, types `text` over what it shows and returns what it then shows.
QString DoubleClickAndType(ValueEditWidget *edit, const QString &text) {
    QTest::mouseDClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    return edit->text();
}

void LeaveEdit(ValueEditWidget *edit) {
    edit->clearFocus();
    QApplication::processEvents();
}

TEST_F(RegWinEditWidgetTest, TheDisplayOnlyEditNeverOpensAndEveryOtherDoes) {
    for (int hardware = 0; hardware < 2; ++hardware) {
        ProjectSettings.TargetType = uint8_t(hardware);
        for (const FormCase &form : EveryRegisterForm()) {
            const std::unique_ptr<QWidget> shown = ShownActive(form);
            for (ValueEditWidget *edit : shown->findChildren<ValueEditWidget *>()) {
                if (!edit->isVisibleTo(shown.get())) continue; // a pin edit on a board
                SCOPED_TRACE(testing::Message() << form.Name << "." << edit->objectName().toStdString()
                                                << (hardware ? " on a board" : " in the simulator"));
                const QString before = edit->text();
                const std::array<uint8_t, 128> sfrs = SfrValues();
                written_.clear();
                DoubleClickAndType(edit, "0x41");
                const bool opened = !edit->isReadOnly();
                LeaveEdit(edit);
                if (!IsDisplayOnly(edit->objectName())) {
                    EXPECT_TRUE(opened);
                    continue;
                }
                EXPECT_FALSE(opened);
                EXPECT_EQ(edit->text().toStdString(), before.toStdString());
                EXPECT_EQ(SfrValues(), sfrs);
                EXPECT_TRUE(written_.empty());
            }
        }
    }
}

// A four-character edit refuses a fifth character; an edit without the limit takes "0x100" and
// rejects it when left, as a four-character edit rejects "1000".
TEST_F(RegWinEditWidgetTest, LengthLimitsAsEachEditHasThem) {
    int limited = 0;
    int unlimited = 0;
    for (const FormCase &form : EveryRegisterForm()) {
        const std::unique_ptr<QWidget> shown = ShownActive(form);
        for (ValueEditWidget *edit : shown->findChildren<ValueEditWidget *>()) {
            if (IsDisplayOnly(edit->objectName())) continue;
            SCOPED_TRACE(testing::Message() << form.Name << "." << edit->objectName().toStdString());
            const QString before = edit->text();
            if (Unlimited(form.Name, edit->objectName())) {
                ++unlimited;
                EXPECT_EQ(DoubleClickAndType(edit, "0x100"), "0x100");
                LeaveEdit(edit);
                EXPECT_EQ(edit->text().toStdString(), before.toStdString());
                continue;
            }
            ++limited;
            EXPECT_EQ(DoubleClickAndType(edit, "0x100"), "0x10");
            edit->selectAll();
            QTest::keyClicks(edit, "1000");
            EXPECT_EQ(edit->text(), "1000");
            LeaveEdit(edit);
            EXPECT_EQ(edit->text().toStdString(), before.toStdString());
        }
    }
    EXPECT_EQ(unlimited, 4 + 4 + 3);
    EXPECT_GT(limited, 20);
}

} // namespace

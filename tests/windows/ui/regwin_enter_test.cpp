// Enter in a register window's value edit moves the focus to the next edit of the window's chain, and
// every control of a register window has a name no other control of the form has (a label shares no
// name with its edit), so that the chain finds the edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "app/model/GlobalReset.h"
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

class RegWinEnterTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
};

struct Chain {
    const char *Form;
    std::function<QWidget *()> Make;
    std::vector<const char *> Edits; // the last one leads back to the first
};

std::vector<Chain> Chains() {
    return {
        {"TUart0Form", [] { return new TUart0Form; }, {"SCON_Edit", "PCON_Edit", "SBUF_Edit"}},
        {"TUart1Form", [] { return new TUart1Form; }, {"scon1_edit", "sbuf1_edit"}},
        {"TTimer2Form",
         [] { return new TTimer2Form; },
         {"T2CON_Edit", "TH2_Edit", "TL2_Edit", "RLDH_Edit", "RLDL_Edit"}},
        {"TTimer2CCForm",
         [] { return new TTimer2CCForm; },
         {"T2CON_Edit", "TH2_Edit", "TL2_Edit", "crch_edit", "crcl_edit"}},
        {"TCCunitForm", [] { return new TCCunitForm; }, {"ccen_edit", "cchx_Edit", "cclx_Edit"}},
    };
}

TEST_F(RegWinEnterTest, EnterMovesToTheNextEditOfTheChain) {
    for (const Chain &chain : Chains()) {
        const std::unique_ptr<QWidget> form(chain.Make());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(WaitFor([&form] { return form->isActiveWindow(); })) << chain.Form;
        // The one edit that is no entry field (UART0's SBUF) is reached, never left by Enter.
        const std::size_t entered = chain.Edits.size() - (std::string(chain.Form) == "TUart0Form" ? 1 : 0);
        for (std::size_t i = 0; i < entered; ++i) {
            auto *edit = form->findChild<ValueEditWidget *>(chain.Edits[i]);
            ASSERT_NE(edit, nullptr) << chain.Form << " " << chain.Edits[i];
            edit->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(edit, Qt::Key_Return);
            const char *next = chain.Edits[(i + 1) % chain.Edits.size()];
            QWidget *focused = QApplication::focusWidget();
            EXPECT_EQ(focused ? focused->objectName() : QString(), QString(next))
                << chain.Form << ": Enter in " << chain.Edits[i];
            EXPECT_NE(qobject_cast<ValueEditWidget *>(focused), nullptr) << chain.Form << " " << next;
        }
    }
}

TEST_F(RegWinEnterTest, EveryControlNameIsUniqueWithinItsForm) {
    std::vector<std::unique_ptr<QWidget>> forms;
    forms.emplace_back(new TPort0Form);
    forms.emplace_back(new TPort1Form);
    forms.emplace_back(new TPort2Form);
    forms.emplace_back(new TPort3Form);
    forms.emplace_back(new TTimer0Form);
    forms.emplace_back(new TTimer1Form);
    forms.emplace_back(new TTimer2Form);
    forms.emplace_back(new TTimer2CCForm);
    forms.emplace_back(new TCCunitForm);
    forms.emplace_back(new TUart0Form);
    forms.emplace_back(new TUart1Form);
    forms.emplace_back(new TMDUForm);
    forms.emplace_back(new TIntForm);
    for (const auto &form : forms) {
        QSet<QString> names;
        for (const QWidget *child : form->findChildren<QWidget *>()) {
            const QString name = child->objectName();
            // Qt's own parts of a control carry names of their own.
            if (name.isEmpty() || name.startsWith("qt_")) continue;
            EXPECT_FALSE(names.contains(name))
                << form->objectName().toStdString() << ": " << name.toStdString();
            names.insert(name);
        }
    }
}

} // namespace

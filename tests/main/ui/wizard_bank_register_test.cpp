// The bank-select register on the wizard's "CODE Banking" page, as a user enters it: the page offers an
// SFR, an entry that is no SFR is refused at Next in the words the project's open uses and the field
// shows the register kept, and the project Finish writes opens in the main window, banked on the
// register entered. The page's largest choice of banks opens too.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/main/ui/MainForm.h"
#include "app/main/ui/WizardForm.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "tests/main/ui/main_window_fixture.h"

namespace wizard_bank_register_test {

namespace {

namespace fs = std::filesystem;
using main_test::WaitFor;

const char *const BankPage = "New Project Wizard: CODE Banking";
const char *const NotAnSfr = "The bank-select register of the project is not an SFR address (0x80 to 0xFF).";

class WizardBankRegister : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The banks' files beside the program, as a banked HEX project names them.
        for (const char *bank : {"demo.H00", "demo.H01"})
            fs::copy_file(scratch_.dir() / "demo.ihx", scratch_.dir() / bank);
    }
    // A simulator project's wizard on its Bank page, for the core `core`.
    TWizardForm *ToBankPage(const char *core = "ARVEL") {
        form_->Action(CTL_NEW_PROJECT)->trigger();
        TWizardForm *wizard = WizardForm();
        if (wizard == nullptr) return nullptr;
        wizard->NextButton->click(); // Type
        wizard->NextButton->click(); // Architecture
        wizard->CpuListComboBox->setCurrentText(core);
        wizard->NextButton->click(); // Bank
        return wizard;
    }
    // The register typed after a double click on its field.
    static void Type(TWizardForm *wizard, const char *text) {
        QTest::mouseDClick(wizard->BankRegisterEdit, Qt::LeftButton);
        ASSERT_FALSE(wizard->BankRegisterEdit->isReadOnly());
        wizard->BankRegisterEdit->setText(text);
    }
    // From the Bank page on to Finish with the HEX file `program`, and the project opened by the main
    // window's timer.
    void FinishAndOpen(TWizardForm *wizard, const std::string &name, const char *program = "demo.ihx") {
        QPointer<TWizardForm> alive(wizard);
        wizard->NextButton->click(); // Name
        ASSERT_EQ(wizard->windowTitle().toStdString(), "New Project Wizard: Project Name & Location");
        wizard->ProjectNameEdit->setText(QString::fromStdString(name));
        wizard->DirectoryEdit->setText(QString::fromStdString(scratch_.dir().string()));
        wizard->NextButton->click(); // Source
        wizard->CodeFileEdit->setText(program);
        wizard->FileTypeGroup->button(2)->click(); // Intel HEX
        wizard->NextButton->click();               // Finish
        ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }));
        // The open either ends ready or says why not.
        ASSERT_TRUE(WaitFor([&] { return ProjectReady() || !messages_.Texts().empty(); }));
        ASSERT_TRUE(ProjectReady()) << messages_.Texts().front();
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }
};

// The page offers P1; an SFR typed is taken as it stands.
TEST_F(WizardBankRegister, AnSfrIsWrittenAndTheProjectOpensBankedOnIt) {
    const struct {
        const char *typed; // nullptr: the register the page offers
        uint32_t sfr;
    } cases[] = {{nullptr, 0x90}, {"0x80", 0x80}, {"0xFF", 0xFF}, {"$A0", 0xA0}};
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "offered");
        TWizardForm *wizard = ToBankPage();
        ASSERT_NE(wizard, nullptr);
        ASSERT_EQ(wizard->windowTitle().toStdString(), BankPage);
        EXPECT_EQ(wizard->BankRegisterEdit->text().toStdString(), "0x90");
        wizard->CodeBankingCheck->click();
        if (c.typed) {
            ASSERT_NO_FATAL_FAILURE(Type(wizard, c.typed));
        }
        const std::string name = "banked" + std::to_string(round++);
        ASSERT_NO_FATAL_FAILURE(FinishAndOpen(wizard, name));
        EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
        const fs::path file = scratch_.dir() / (name + ".vexo");
        EXPECT_EQ(ProjectSettings.ProjectFile, file.string());
        EXPECT_EQ(platform::IniFile(file.string()).ReadString("BANKING", "REGISTER", ""),
                  std::to_string(c.sfr));
        EXPECT_EQ(ProjectSettings.Banking, 1);
        EXPECT_EQ(BankTable.BankSelectSfr, c.sfr);
        EXPECT_EQ(BankTable.BankCount, 2u);
    }
}

// 0x00 and 0x7F are no SFR, 0x100 is no byte and "P1" no number: each is refused at Next in the open's
// words, the page stays with the register kept in the field, and the next Next goes on with it. The
// entry is refused alike when the field was left (Tab, a click elsewhere) before Next.
TEST_F(WizardBankRegister, AnEntryThatIsNoSfrIsRefusedAtNextInTheOpensWords) {
    const struct {
        const char *typed;
        bool leftFirst;
    } cases[] = {{"0x00", false}, {"0x7F", false}, {"0x100", false}, {"P1", false}, {"0x7F", true}};
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.leftFirst ? ", left first" : ""));
        TWizardForm *wizard = ToBankPage();
        ASSERT_NE(wizard, nullptr);
        wizard->CodeBankingCheck->click();
        ASSERT_NO_FATAL_FAILURE(Type(wizard, c.typed));
        if (c.leftFirst) {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(wizard->BankRegisterEdit, &out);
            EXPECT_TRUE(messages_.Texts().empty()); // said at Next, where the page is left
            EXPECT_EQ(wizard->BankRegisterEdit->text().toStdString(), "0x90");
        }
        wizard->NextButton->click();
        ASSERT_EQ(messages_.Messages().size(), 1u);
        EXPECT_EQ(messages_.Messages()[0].caption, "Code banking Error");
        EXPECT_EQ(messages_.Messages()[0].text, NotAnSfr);
        EXPECT_EQ(wizard->windowTitle().toStdString(), BankPage);
        EXPECT_EQ(wizard->BankRegisterEdit->text().toStdString(), "0x90");
        EXPECT_TRUE(wizard->BankRegisterEdit->isReadOnly());
        messages_.Clear();
        const std::string name = "kept" + std::to_string(round++);
        ASSERT_NO_FATAL_FAILURE(FinishAndOpen(wizard, name));
        EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
        EXPECT_EQ(ProjectSettings.Banking, 1);
        EXPECT_EQ(BankTable.BankSelectSfr, 0x90u);
    }
}

// Without "Code Banking" the register is not asked for: an entry that is no SFR, left behind when the
// box was cleared, stops nothing, and the project opens unbanked. Back on the Bank page from the Name
// page, the register is checked again at its Next.
TEST_F(WizardBankRegister, WithoutBankingTheRegisterIsNotCheckedAndBackComesToTheCheckAgain) {
    TWizardForm *wizard = ToBankPage();
    ASSERT_NE(wizard, nullptr);
    wizard->CodeBankingCheck->click();
    ASSERT_NO_FATAL_FAILURE(Type(wizard, "0x7F"));
    wizard->CodeBankingCheck->click(); // cleared again
    EXPECT_FALSE(wizard->BankRegisterEdit->isEnabled());
    wizard->NextButton->click();
    EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
    ASSERT_EQ(wizard->windowTitle().toStdString(), "New Project Wizard: Project Name & Location");

    wizard->BackButton->click();
    ASSERT_EQ(wizard->windowTitle().toStdString(), BankPage);
    wizard->CodeBankingCheck->click();
    ASSERT_NO_FATAL_FAILURE(Type(wizard, "0"));
    wizard->NextButton->click();
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(messages_.Texts()[0], NotAnSfr);
    EXPECT_EQ(wizard->windowTitle().toStdString(), BankPage);
    messages_.Clear();
    wizard->CodeBankingCheck->click(); // no banking after all
    ASSERT_NO_FATAL_FAILURE(FinishAndOpen(wizard, "plain"));
    EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
    EXPECT_EQ(platform::IniFile((scratch_.dir() / "plain.vexo").string()).ReadString("BANKING", "ENABLE", ""),
              "FALSE");
    EXPECT_EQ(ProjectSettings.Banking, 0);
}

// The wizard's largest banked project opens: 16 banks of a 24-bit core, each bank file reaching the last
// address of its 16 MB code space. Every bank holds its own image and program marks.
TEST_F(WizardBankRegister, TheLargestBankedProjectOpens) {
    main_test::WriteText(scratch_.dir() / "big.hex", "");
    for (int b = 0; b < 16; ++b) {
        char name[32]; // room for any int, as the compiler counts
        std::snprintf(name, sizeof name, "big.H%02d", b);
        main_test::WriteText(scratch_.dir() / name, ":0200000400FFFB\n:01FFFF00AA57\n:00000001FF\n");
    }
    TWizardForm *wizard = ToBankPage("FENWICK");
    ASSERT_NE(wizard, nullptr);
    ASSERT_EQ(wizard->windowTitle().toStdString(), BankPage);
    wizard->CodeBankingCheck->click();
    QTest::keyClick(wizard->BankCountComboBox, Qt::Key_End); // the last choice
    ASSERT_EQ(wizard->BankCountComboBox->currentText().toStdString(), "16");
    ASSERT_NO_FATAL_FAILURE(FinishAndOpen(wizard, "largest", "big.hex"));
    EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
    EXPECT_EQ(
        platform::IniFile((scratch_.dir() / "largest.vexo").string()).ReadString("BANKING", "NUMBER", ""),
        "16");
    EXPECT_EQ(ProjectSettings.Banking, 1);
    ASSERT_EQ(BankTable.BankCount, 16u);
    for (unsigned b = 0; b < 16; ++b) {
        SCOPED_TRACE("bank " + std::to_string(b));
        ASSERT_EQ(BankTable.BankImages.at(b).size(), 0x1000000u);
        EXPECT_EQ(BankTable.BankImages[b][0xFFFFFF], 0xAA);
        EXPECT_TRUE(BankTable.BankProgramCodeMarks.at(b).Has(0xFFFFFF));
        EXPECT_FALSE(BankTable.BankProgramCodeMarks[b].Has(0xFFFFFE));
    }
}

} // namespace

} // namespace wizard_bank_register_test

// The settings dialog and the new-project wizard in the main window: the wizard to Finish and the
// project open after the status-bar timer, OK with Yes reloading with the new core, an auto-refresh
// change applied without a question, and the auto-refresh openers sharing one dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "app/debuginfo/DebugInfo.h"
#include "app/link/UsbLink.h"
#include "app/main/AutoRefresh.h"
#include "app/main/ui/FlashRomPanels.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/SettingsForm.h"
#include "app/main/ui/WizardForm.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "app/windows/ui/MemoryGridView.h"
#include "board/pipes.h"
#include "platform/ini_file.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

using main_test::WaitFor;

class SettingsDialogs : public main_test::MainWindowFixture {
  protected:
    // At the size it opens with.
    void SetUp() override {
        form_ = std::make_unique<TMainForm>();
        form_->show();
    }
};

TEST_F(SettingsDialogs, WizardToFinishOpensTheProjectAtTheNextTimerTick) {
    form_->Action(CTL_NEW_PROJECT)->trigger();
    TWizardForm *wizard = WizardForm();
    ASSERT_NE(wizard, nullptr);
    form_->Action(CTL_NEW_PROJECT)->trigger();
    EXPECT_EQ(WizardForm(), wizard); // one at a time
    EXPECT_EQ(wizard->windowTitle(), "New Project Wizard: Introduction");
    EXPECT_FALSE(wizard->BackButton->isEnabled());
    QPointer<TWizardForm> alive(wizard);
    const auto next = [&] { wizard->NextButton->click(); };
    next(); // Type: the simulator is chosen
    EXPECT_EQ(wizard->windowTitle(), "New Project Wizard: Project type");
    next(); // Architecture
    EXPECT_EQ(wizard->windowTitle(), "New Project Wizard: CPU architecture");
    wizard->CpuListComboBox->setCurrentText("ARVEL");
    next(); // Bank
    next(); // Name
    EXPECT_EQ(wizard->windowTitle(), "New Project Wizard: Project Name & Location");
    wizard->ProjectNameEdit->setText("fresh");
    wizard->DirectoryEdit->setText(QString::fromStdString(scratch_.dir().string()));
    next(); // Source
    EXPECT_EQ(wizard->NextButton->text(), "Finish");
    wizard->CodeFileEdit->setText("demo.cdb");
    // "- Run till main()" is offered for the types whose symbols name main: OMF-51, OMF-251, CDB.
    for (int type : {0, 1, 2, 3, 4}) {
        wizard->FileTypeGroup->button(type)->click();
        EXPECT_EQ(wizard->RunToMainCheck->isEnabled(), type != 2 && type != 3) << type;
    }
    wizard->RunToMainCheck->click();
    next();
    EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }));
    const std::string file = (scratch_.dir() / "fresh.vexo").string();
    EXPECT_EQ(ProjectSettings.ProjectFile, file);
    EXPECT_EQ(platform::IniFile(file).ReadString("PROGRAM", "RUNTOMAIN", ""), "TRUE");
    ASSERT_TRUE(WaitFor([] { return ProjectReady(); })); // the one-second timer opens it
    EXPECT_EQ(ProjectSettings.CpuName, "ARVEL");
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    // The new CDB project has run to main.
    uint32_t main = 0;
    ASSERT_TRUE(FindMainAddress(main));
    EXPECT_EQ(CpuState.Pc, main);
}

// No board on the bus: every open fails.
class NoBoardPipes : public board::BoardPipes {
  public:
    bool open() override { return false; }
    bool isOpen() const override { return false; }
    bool hasPipe2() const override { return false; }
    size_t writePipe1(std::span<const uint8_t>) override { return 0; }
    size_t writePipe2(std::span<const uint8_t>) override { return 0; }
    size_t readPipe0(std::span<uint8_t>) override { return 0; }
    void close() override {}
};

// The wizard's probe connects with the wizard's link choices, and the open project keeps its settings.
TEST_F(SettingsDialogs, WizardAutodetectConnectsWithItsChoicesAndRestoresTheProject) {
    OpenDemo();
    const ProjectType before = ProjectSettings;
    form_->Action(CTL_NEW_PROJECT)->trigger();
    TWizardForm *wizard = WizardForm();
    ASSERT_NE(wizard, nullptr);
    for (size_t i = 0; i < CoreDescriptions.size(); ++i)
        if (CoreDescriptions[i].Name == "FENWICK") WizardSettings.CoreIndex = int32_t(i);
    WizardSettings.CpuInterface = CI_JTAG;
    WizardSettings.DrPrefix = 2;
    WizardSettings.IrPostfix = 5;
    WizardSettings.ClkFreq = 635;

    std::vector<ProjectType> seen; // ProjectSettings at each connection attempt
    const UsbLinkConfigType saved = UsbLinkConfig;
    UsbLinkConfig.CreatePipes = [&seen] {
        seen.push_back(ProjectSettings);
        return std::make_unique<NoBoardPipes>();
    };
    wizard->FlashView->AutoDetectButton->click();
    UsbLinkConfig = saved;

    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].CpuInterface, CI_JTAG);
    EXPECT_EQ(seen[0].DrPrefix, 2);
    EXPECT_EQ(seen[0].IrPostfix, 5);
    EXPECT_EQ(seen[0].ClkFreq, 635);
    EXPECT_EQ(seen[0].Architecture, ARCH_FENWICK);
    ASSERT_NE(before.Architecture, ARCH_FENWICK);
    EXPECT_EQ(seen[0].ProjectFile, before.ProjectFile);
    // The cable question, answered Cancel: nothing found.
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(messages_.Texts()[0], CableMessage);
    EXPECT_EQ(wizard->Model.Flash.Device, -1);
    EXPECT_TRUE(wizard->FlashView->AutoDetectButton->isEnabled());

    EXPECT_EQ(ProjectSettings.ProjectFile, before.ProjectFile);
    EXPECT_EQ(ProjectSettings.CpuInterface, before.CpuInterface);
    EXPECT_EQ(ProjectSettings.DrPrefix, before.DrPrefix);
    EXPECT_EQ(ProjectSettings.IrPostfix, before.IrPostfix);
    EXPECT_EQ(ProjectSettings.ClkFreq, before.ClkFreq);
    EXPECT_EQ(ProjectSettings.Architecture, before.Architecture);
    EXPECT_EQ(ProjectSettings.CpuName, before.CpuName);
    EXPECT_TRUE(ProjectReady());
    wizard->close();
}

TEST_F(SettingsDialogs, OkWithYesReloadsWithTheNewCoreAndAppliesTheAutoRefreshPage) {
    OpenDemo();
    AutoRefreshSfr = {true, 4};
    form_->Action(CTL_SETTINGS)->trigger();
    TSettingsForm *settings = SettingsForm();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(SettingsWinOpen);
    EXPECT_FALSE(form_->Action(CTL_SETTINGS)->isEnabled());
    EXPECT_EQ(settings->SettingsPages->currentIndex(), 0);
    EXPECT_EQ(settings->SettingsPages->tabText(1), "    CPU Options    ");
    EXPECT_FALSE(settings->FlashEnableCheckBox->isEnabled()); // a simulator project
    const int garret = settings->CpuListComboBox->findText("GARRET");
    settings->CpuListComboBox->setCurrentIndex(garret);
    emit settings->CpuListComboBox->activated(garret);
    settings->AutoRefreshSpins[AR_SFR]->setValue(9);
    messages_.Answer(platform::MessageAnswer::Yes);
    settings->OKButton->click();
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(messages_.Texts()[0], "Setting changes require project reloading.");
    ASSERT_TRUE(WaitFor([] { return SettingsForm() == nullptr && ProjectReady(); }));
    EXPECT_EQ(ProjectSettings.CpuName, "GARRET");
    EXPECT_FALSE(SettingsWinOpen);
    EXPECT_TRUE(AutoRefreshSfr.Enabled);
    EXPECT_EQ(AutoRefreshSfr.Period, 9);
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    EXPECT_TRUE(form_->Action(CTL_SETTINGS)->isEnabled());
    // The demo's run to main is kept, and the reloaded program stopped there.
    EXPECT_EQ(platform::IniFile(scratch_.project()).ReadString("PROGRAM", "RUNTOMAIN", ""), "TRUE");
    uint32_t main = 0;
    ASSERT_TRUE(FindMainAddress(main));
    EXPECT_EQ(CpuState.Pc, main);
}

TEST_F(SettingsDialogs, AnAutoRefreshChangeAloneAsksNothing) {
    OpenDemo();
    const std::string before = main_test::ReadText(scratch_.project());
    TSettingsForm *settings = ShowSettingsForm(form_.get(), 0);
    settings->AutoRefreshChecks[AR_IDM]->setChecked(true);
    settings->AutoRefreshSpins[AR_IDM]->setValue(12);
    settings->OKButton->click();
    EXPECT_TRUE(messages_.Texts().empty());
    EXPECT_TRUE(AutoRefreshIdm.Enabled);
    EXPECT_EQ(AutoRefreshIdm.Period, 12);
    EXPECT_EQ(main_test::ReadText(scratch_.project()), before);
    ASSERT_TRUE(WaitFor([] { return SettingsForm() == nullptr; }));
    EXPECT_TRUE(ProjectReady());
}

// The dialog is meant for an open project: closing the project ends it as Cancel does, so nothing
// of the closed project is asked about or written afterwards.
TEST_F(SettingsDialogs, ClosingTheProjectEndsTheDialogAsCancel) {
    OpenDemo();
    TSettingsForm *settings = ShowSettingsForm(form_.get(), 0);
    QPointer<TSettingsForm> alive(settings);
    settings->AutoRefreshChecks[AR_IDM]->setChecked(true); // an edit that Cancel drops
    form_->Action(CTL_CLOSE_PROJECT)->trigger();
    EXPECT_FALSE(ProjectReady());
    EXPECT_EQ(SettingsForm(), nullptr);
    EXPECT_FALSE(SettingsWinOpen);
    EXPECT_FALSE(AutoRefreshIdm.Enabled);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(messages_.Texts().empty());
    // The next project opens without a dialog of the last one, and the command brings a fresh one.
    Open(scratch_.project());
    EXPECT_EQ(SettingsForm(), nullptr);
    EXPECT_TRUE(form_->Action(CTL_SETTINGS)->isEnabled());
    ASSERT_NE(ShowSettingsForm(form_.get(), 0), nullptr);
    SettingsForm()->CancelButton->click();
}

TEST_F(SettingsDialogs, TwoAutoRefreshOpenersShowOneDialogOnItsPage) {
    OpenDemo();
    ASSERT_TRUE(MemoryViewHooks.OpenAutoRefreshSettings);
    MemoryViewHooks.OpenAutoRefreshSettings();
    TSettingsForm *first = SettingsForm();
    ASSERT_NE(first, nullptr);
    first->SettingsPages->setCurrentIndex(1);
    MemoryViewHooks.OpenAutoRefreshSettings();
    EXPECT_EQ(SettingsForm(), first);
    EXPECT_EQ(first->SettingsPages->currentIndex(), 3);
    EXPECT_EQ(form_->findChildren<QWidget *>("SettingsForm").size(), 1);
    EXPECT_FALSE(form_->Action(CTL_SETTINGS)->isEnabled());
    first->CancelButton->click();
    ASSERT_TRUE(WaitFor([] { return SettingsForm() == nullptr; }));
    EXPECT_FALSE(SettingsWinOpen);
    EXPECT_TRUE(form_->Action(CTL_SETTINGS)->isEnabled());
}

// COM1, then USB: the click on COM1 has set the three-wire interface at once, so the Chain page shows
// WYRL and the new project says KEWT.
TEST_F(SettingsDialogs, ASerialLinkChosenOnTheCommunicationPageSetsWyrlAtOnce) {
    form_->Action(CTL_NEW_PROJECT)->trigger();
    TWizardForm *wizard = WizardForm();
    ASSERT_NE(wizard, nullptr);
    QPointer<TWizardForm> alive(wizard);
    const auto next = [&] { wizard->NextButton->click(); };
    WizardSettings.CpuInterface = CI_JTAG; // as an earlier wizard left the chain page
    next();                                // Type
    wizard->HardwareRadio->click();
    next(); // Communication
    ASSERT_EQ(wizard->windowTitle(), "New Project Wizard: QLB <-> Workstation Interface");
    wizard->InterfaceRadios[1]->click(); // COM1
    EXPECT_EQ(WizardSettings.CpuInterface, CI_KEWT);
    wizard->InterfaceRadios[0]->click(); // USB again
    next();                              // Chain
    ASSERT_EQ(wizard->windowTitle(), "New Project Wizard: CPU <-> QLB communication");
    EXPECT_TRUE(wizard->WyrlRadio->isChecked());
    EXPECT_TRUE(wizard->JtagRadio->isEnabled()); // over USB both are offered
    next();                                      // Architecture
    wizard->CpuListComboBox->setCurrentText("ARVEL");
    next(); // Bank
    next(); // Rom
    next(); // Name
    ASSERT_EQ(wizard->windowTitle(), "New Project Wizard: Project Name & Location");
    wizard->ProjectNameEdit->setText("serial");
    wizard->DirectoryEdit->setText(QString::fromStdString(scratch_.dir().string()));
    next(); // Source
    wizard->CodeFileEdit->setText("demo.ihx");
    wizard->FileTypeGroup->button(2)->click();
    next(); // Flash (a USB project that writes flash)
    ASSERT_EQ(wizard->windowTitle(), "New Project Wizard: FLASH Device Configuration");
    next(); // Finish
    EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }));
    platform::IniFile written(ProjectSettings.ProjectFile);
    EXPECT_EQ(written.ReadString("QLB_INTERFACE", "TYPE", ""), "USB");
    EXPECT_EQ(written.ReadString("CPU_INTERFACE", "TYPE", ""), "KEWT");
}

// "Run till main()" follows the file type once the dialog is open; only the opening looks at the
// file field. Emptied and filled again with every type chosen: the box is offered for the types with
// symbols (OMF-51, OMF-251, CDB), keeps its mark, and OK stores RUNTOMAIN=TRUE with the old FILE_PATH.
TEST_F(SettingsDialogs, RunTillMainFollowsTheFileTypeAndNotTheFileField) {
    OpenDemo();
    const std::string storedPath =
        platform::IniFile(scratch_.project()).ReadString("PROGRAM", "FILE_PATH", "");
    TSettingsForm *settings = ShowSettingsForm(form_.get(), 0);
    QCheckBox *box = settings->RunToMainCheck;
    EXPECT_TRUE(box->isEnabled()); // a CDB program
    box->click();                  // the demo's run to main switched off, then on again below
    for (int type : {0, 1, 2, 3, 4, 0}) {
        SCOPED_TRACE(type);
        settings->FileTypeRadioGroup->button(type)->click();
        const bool offered = type != 2 && type != 3;
        EXPECT_EQ(box->isEnabled(), offered);
        if (offered && !box->isChecked()) box->click();
        settings->ProgramFilenameEdit->selectAll();
        QTest::keyClick(settings->ProgramFilenameEdit, Qt::Key_Backspace); // emptied as a user does
        ASSERT_TRUE(settings->ProgramFilenameEdit->text().isEmpty());
        EXPECT_EQ(box->isEnabled(), offered);
        QTest::keyClicks(settings->ProgramFilenameEdit, "demo.omf");
        EXPECT_EQ(box->isEnabled(), offered);
        settings->ProgramFilenameEdit->clear(); // emptied by the program
        EXPECT_EQ(box->isEnabled(), offered);
    }
    EXPECT_TRUE(box->isChecked());
    messages_.Answer(platform::MessageAnswer::Yes);
    settings->OKButton->click();
    ASSERT_TRUE(WaitFor([] { return SettingsForm() == nullptr; }));
    platform::IniFile written(scratch_.project());
    EXPECT_EQ(written.ReadString("PROGRAM", "RUNTOMAIN", ""), "TRUE");
    EXPECT_EQ(written.ReadString("PROGRAM", "FILE_TYPE", ""), "OMF");
    EXPECT_EQ(written.ReadString("PROGRAM", "FILE_PATH", ""),
              storedPath); // nothing written for an empty field
}

// OK while the program runs tells why the dialog stays; after a Stop the same OK reloads.
TEST_F(SettingsDialogs, OkWhileTheProgramRunsSaysWhyAndKeepsTheDialog) {
    OpenDemo();
    TSettingsForm *settings = ShowSettingsForm(form_.get(), 0);
    const int garret = settings->CpuListComboBox->findText("GARRET");
    settings->CpuListComboBox->setCurrentIndex(garret);
    emit settings->CpuListComboBox->activated(garret);
    form_->Action(CTL_RUN)->trigger();
    ASSERT_TRUE(CommandRunning());
    settings->OKButton->click();
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(messages_.Texts()[0], "Please stop the program before you change the settings.");
    EXPECT_EQ(messages_.Messages()[0].caption, "Settings Error");
    EXPECT_EQ(SettingsForm(), settings);
    EXPECT_TRUE(settings->isVisible());
    form_->Action(CTL_STOP)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    messages_.Answer(platform::MessageAnswer::Yes);
    settings->OKButton->click();
    ASSERT_EQ(messages_.Texts().size(), 2u);
    EXPECT_EQ(messages_.Texts()[1], "Setting changes require project reloading.");
    ASSERT_TRUE(WaitFor([] { return SettingsForm() == nullptr && ProjectReady() && !CommandRunning(); }));
    EXPECT_EQ(ProjectSettings.CpuName, "GARRET");
}

// Finish while the open project's program runs says why the wizard stays, as the settings' OK does.
TEST_F(SettingsDialogs, FinishWhileTheProgramRunsSaysWhyAndKeepsTheWizard) {
    OpenDemo();
    form_->Action(CTL_NEW_PROJECT)->trigger();
    TWizardForm *wizard = WizardForm();
    ASSERT_NE(wizard, nullptr);
    QPointer<TWizardForm> alive(wizard);
    const auto next = [&] { wizard->NextButton->click(); };
    next(); // Type
    next(); // Architecture
    wizard->CpuListComboBox->setCurrentText("ARVEL");
    next(); // Bank
    next(); // Name
    wizard->ProjectNameEdit->setText("fresh");
    wizard->DirectoryEdit->setText(QString::fromStdString(scratch_.dir().string()));
    next(); // Source
    ASSERT_EQ(wizard->NextButton->text(), "Finish");
    wizard->CodeFileEdit->setText("demo.cdb");
    wizard->FileTypeGroup->button(4)->click();
    form_->Action(CTL_RUN)->trigger();
    ASSERT_TRUE(CommandRunning());
    next();
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(messages_.Texts()[0], "Please stop the program before you change the settings.");
    EXPECT_EQ(messages_.Messages()[0].caption, "Settings Error");
    EXPECT_EQ(WizardForm(), wizard);
    EXPECT_TRUE(wizard->isVisible());
    form_->Action(CTL_STOP)->trigger();
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    next();
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }));
    EXPECT_EQ(messages_.Texts().size(), 1u);
    ASSERT_TRUE(WaitFor([] { return ProjectReady() && ProjectSettings.CpuName == "ARVEL"; }));
    ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
}

TEST_F(SettingsDialogs, ClosingTheMainWindowWithTheWizardOpen) {
    form_->Action(CTL_NEW_PROJECT)->trigger();
    ASSERT_NE(WizardForm(), nullptr);
    form_->close();
    form_.reset();
    EXPECT_EQ(WizardForm(), nullptr);
}

} // namespace

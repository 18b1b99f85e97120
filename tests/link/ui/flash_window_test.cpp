// Flash programming as the window starts it: the settings dialog's Flash page, OK, Yes to the reload,
// and the session start with its progress box, against qlbsim's flash chip; the chip's cells are read
// from qlbsim's --flash-dump when it ends.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/link/LinkHooks.h"
#include "app/link/UsbLink.h"
#include "app/link/ui/ProgressForm.h"
#include "app/main/DebugCommands.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/TargetLinkWiring.h"
#include "app/main/ui/FlashRomPanels.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/SettingsForm.h"
#include "app/model/GlobalReset.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "tests/link/ui/box_answerer.h"
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/qt_wait_for.h"
#include "tests/support/runstate/scratch_settings.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

fs::path SourceDir() {
    const char *dir = std::getenv("VEXO_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir)
                          : fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

std::string FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using testing_support::WaitFor;

class FlashFromWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path data = SourceDir() / "data";
        scratch_ =
            runstate::MakeScratchSettings("flash_window", (data / "INI").string()).value_or(fs::path());
        ASSERT_FALSE(scratch_.empty());
        for (const char *name : {"demo.ihx", "demo.cdb", "demo.c", "demo.vexo", "demo-board.vexo"})
            fs::copy_file(data / "demo" / name, scratch_ / name);
        ResetGlobalState();
        InstallTargetLink();
        LinkHooks.CreateProgress = [] {
            ++progressBoxes_;
            return CreateProgressForm();
        };
    }
    void TearDown() override {
        CloseProject();
        QApplication::processEvents();
        ResetGlobalState();
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }
    std::string Project() const { return (scratch_ / "demo-board.vexo").string(); }

    // Opens the board project and chooses the flash steps on the settings dialog's Flash page as a user
    // does, leaving the dialog open. `image` receives the program as the first opening loaded it.
    void ChooseFlashStepsInTheSettingsDialog(TMainForm &form, std::vector<uint8_t> &image) {
        OpenProjectFile(Project());
        ASSERT_TRUE(WaitFor([] { return ProjectReady() && !CommandRunning(); })) << "the board project hung";
        image.assign(CodeMemory.begin(), CodeMemory.end());
        form.Action(CTL_SETTINGS)->trigger();
        TSettingsForm *settings = SettingsForm();
        ASSERT_NE(settings, nullptr);
        settings->SettingsPages->setCurrentWidget(settings->findChild<QWidget *>("FlashPage"));
        settings->FlashEnableCheckBox->click();
        TFlashPanelView *flash = settings->FlashView;
        flash->AutoDetectButton->click();
        ASSERT_TRUE(flash->DeviceComboBox->currentText().endsWith("SST39SF010A"))
            << flash->DeviceComboBox->currentText().toStdString();
        for (QCheckBox *box : {flash->ReadIdCheck, flash->ClrLockCheckBox, flash->SetLockCheckBox,
                               flash->SpecifyAreasCheckBox})
            if (box->isChecked()) box->click();
        for (QCheckBox *box : {flash->EraseFlashCheckBox, flash->CheckBlankCheckBox, flash->ProgramCheckBox,
                               flash->VerifyCheckBox})
            if (!box->isChecked()) box->click();
        flash->EraseSectorCheck->click();
    }

    // Then OK, Yes to the reload, and the reload programs the chip.
    void ProgramFromTheSettingsDialog(TMainForm &form, std::vector<uint8_t> &image) {
        ChooseFlashStepsInTheSettingsDialog(form, image);
        if (HasFatalFailure()) return;
        SettingsForm()->OKButton->click();
        ASSERT_TRUE(WaitFor([] { return SettingsForm() == nullptr && ProjectReady() && !CommandRunning(); }))
            << "the reload hung";
    }

    static inline int progressBoxes_ = 0;
    fs::path scratch_;
};

TEST_F(FlashFromWindowTest, SettingsOkReloadsAndProgramsTheChipWithoutAQuestion) {
    const fs::path dump = scratch_ / "flash.bin";
    qlbsim::QlbsimProcess board({"--free-run", "--project", (scratch_ / "demo.vexo").string(), "--core-dir",
                                 (SourceDir() / "data/INI").string(), "--flash", "BF:B5:17", "--flash-dump",
                                 dump.string()});
    ASSERT_TRUE(board.started());
    setenv("VEXO_QLB_SOCKET", board.socketPath().c_str(), 1);
    platform::MessageRecorder messages;
    messages.Answer(platform::MessageAnswer::Yes); // the reload
    for (int i = 0; i < 8; ++i)
        messages.Answer(platform::MessageAnswer::No); // a flash question ends the sequence
    progressBoxes_ = 0;
    std::vector<uint8_t> image;
    {
        TMainForm form;
        form.show();
        QApplication::processEvents();
        ProgramFromTheSettingsDialog(form, image);
        CloseProject();
        QApplication::processEvents();
    }
    EXPECT_EQ(progressBoxes_, 2); // the first opening and the reload
    std::vector<std::string> questions;
    for (const std::string &text : messages.Texts())
        if (text.find("Do you want continue ?") != std::string::npos) questions.push_back(text);
    EXPECT_TRUE(questions.empty()) << questions.front();
    // The project file carries the flash keys of the dialog.
    const platform::IniFile ini(Project());
    EXPECT_EQ(ini.ReadString("FLASH", "ENABLE", ""), "TRUE");
    EXPECT_EQ(ini.ReadString("FLASH", "DEVICE", ""), "SST39SF010A");
    board.stop();
    std::ifstream in(dump, std::ios::binary);
    const std::vector<uint8_t> cells((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(cells.size(), 0x20000u);
    ASSERT_FALSE(image.empty());
    size_t wrong = 0;
    for (size_t a = 0; a < image.size() && a < cells.size(); ++a)
        wrong += cells[a] != image[a];
    EXPECT_EQ(wrong, 0u) << "cells that differ from the program image";
}

// A chip that never ends its erase: one question, No (as Escape or the window's close give), a clean end
// of the session start, and a project file that still holds the project.
TEST_F(FlashFromWindowTest, AChipThatNeverEndsItsEraseAsksOnceAndEndsCleanly) {
    qlbsim::QlbsimProcess board({"--free-run", "--project", (scratch_ / "demo.vexo").string(), "--core-dir",
                                 (SourceDir() / "data/INI").string(), "--flash", "BF:B5:17",
                                 "--never-ready"});
    ASSERT_TRUE(board.started());
    setenv("VEXO_QLB_SOCKET", board.socketPath().c_str(), 1);
    platform::MessageRecorder messages;
    messages.Answer(platform::MessageAnswer::Yes); // the reload
    messages.Answer(platform::MessageAnswer::No);  // the first flash question
    {
        TMainForm form;
        form.show();
        QApplication::processEvents();
        std::vector<uint8_t> image;
        ProgramFromTheSettingsDialog(form, image);
        CloseProject();
        QApplication::processEvents();
    }
    std::vector<std::string> questions;
    for (const std::string &text : messages.Texts())
        if (text.find("Do you want continue ?") != std::string::npos) questions.push_back(text);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Flash timeout (0x000000).\n\rDo you want continue ?");
    const platform::IniFile ini(Project());
    EXPECT_EQ(ini.ReadString("GENERAL", "NAME", ""), "demo-board");
    EXPECT_EQ(ini.ReadString("PROGRAM", "FILE_PATH", ""), ".\\demo.cdb");
    EXPECT_EQ(ini.ReadString("FLASH", "ENABLE", ""), "TRUE");
    EXPECT_EQ(ini.ReadString("FLASH", "ERASE_SECTOR", ""), "TRUE");
}

// The path a user takes with the real message boxes: OK in the settings dialog, Yes to the reload, and
// the reload's progress box up while the dialog, also on top, still is. The chip's question then goes
// with the progress box, centred on it, not with the dialog.
TEST_F(FlashFromWindowTest, TheChipsQuestionGoesWithTheProgressBoxNotTheDialog) {
    qlbsim::QlbsimProcess board({"--free-run", "--project", (scratch_ / "demo.vexo").string(), "--core-dir",
                                 (SourceDir() / "data/INI").string(), "--flash", "BF:B5:17",
                                 "--never-ready"});
    ASSERT_TRUE(board.started());
    setenv("VEXO_QLB_SOCKET", board.socketPath().c_str(), 1);
    int flashQuestions = 0;
    std::vector<std::string> others;
    link_ui_test::BoxAnswerer answerer([&](QMessageBox *box) {
        if (!box->text().contains("Do you want continue ?")) {
            others.push_back(box->text().toStdString());
            if (QAbstractButton *yes = box->button(QMessageBox::Yes)) yes->click(); // the reload
            return;
        }
        ++flashQuestions;
        QWidget *progress = nullptr;
        bool dialogUp = false; // closing, it reopens the project before it hides
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (dynamic_cast<TProgressForm *>(window) != nullptr && window->isVisible()) progress = window;
            dialogUp |= dynamic_cast<TSettingsForm *>(window) != nullptr && window->isVisible();
        }
        ASSERT_NE(progress, nullptr) << "no progress box up"; // the answerer then closes the box
        EXPECT_TRUE(dialogUp) << "the settings dialog is no longer up";
        EXPECT_EQ(box->parentWidget(), progress);
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_LE((box->frameGeometry().center() - progress->frameGeometry().center()).manhattanLength(), 8);
        box->button(QMessageBox::No)->click();
    });
    {
        TMainForm form;
        form.show();
        QApplication::processEvents();
        std::vector<uint8_t> image;
        ProgramFromTheSettingsDialog(form, image);
        CloseProject();
        QApplication::processEvents();
    }
    EXPECT_EQ(flashQuestions, 1);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0], "Setting changes require project reloading.");
}

// A board that stops answering once the chip has taken its first sector erase: the lost board is said
// once (no flash question follows it), the session start ends, the posted close leaves no project, no
// progress box and no status thread behind, and the project file keeps the bytes the dialog wrote.
TEST_F(FlashFromWindowTest, ABoardThatFallsSilentInTheEraseSaysSoOnceAndLeavesTheProjectFile) {
    qlbsim::QlbsimProcess board({"--free-run", "--project", (scratch_ / "demo.vexo").string(), "--core-dir",
                                 (SourceDir() / "data/INI").string(), "--flash", "BF:B5:17",
                                 "--silent-at-erase", "--log", (scratch_ / "board.log").string()});
    ASSERT_TRUE(board.started());
    setenv("VEXO_QLB_SOCKET", board.socketPath().c_str(), 1);
    platform::MessageRecorder messages;
    messages.Answer(platform::MessageAnswer::Yes); // the reload
    messages.Answer(platform::MessageAnswer::No);  // a flash question, should one come, ends the sequence
    // The reload's session start begins after the dialog has written the file: that is what must stay.
    static std::string written;
    written.clear();
    progressBoxes_ = 0;
    LinkHooks.CreateProgress = [] {
        if (++progressBoxes_ == 2) written = FileBytes(ProjectSettings.ProjectFile);
        return CreateProgressForm();
    };
    size_t before = 0;
    {
        TMainForm form;
        form.show();
        QApplication::processEvents();
        std::vector<uint8_t> image;
        ChooseFlashStepsInTheSettingsDialog(form, image);
        ASSERT_FALSE(HasFatalFailure());
        before = messages.Messages().size();
        SettingsForm()->OKButton->click();
        ASSERT_TRUE(WaitFor([] {
            return SettingsForm() == nullptr && progressBoxes_ == 2 && ProjectSettings.ProjectOpen == 0 &&
                   !CommandRunning();
        })) << "the lost board hung the session start or its close";
        EXPECT_EQ(form.windowTitle().toStdString(), MainCaption);
        for (QWidget *widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(dynamic_cast<TProgressForm *>(widget) != nullptr && widget->isVisible())
                << "a progress box is left on the screen";
        EXPECT_FALSE(CheckThreadRunning);
    }
    const std::vector<platform::MessageRecorder::Message> shown = messages.Messages();
    ASSERT_EQ(shown.size(), before + 2) << "the reload question and one message of the lost board";
    EXPECT_EQ(shown[before].caption, "Confirm");
    EXPECT_EQ(shown[before + 1].caption, "Connection error");
    EXPECT_EQ(shown[before + 1].text,
              "No connection with Qelbrin.\r\nPlease check USB cable between QLB board and PC Workstation");
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(FileBytes(Project()), written) << "the project file was changed after the board was lost";
    const platform::IniFile ini(Project());
    EXPECT_EQ(ini.ReadString("FLASH", "ERASE_SECTOR", ""), "TRUE");
    // The board fell silent at the first sector erase, and what the PC wrote after it got no answer.
    board.stop();
    std::vector<std::string> transfers;
    std::ifstream log(scratch_ / "board.log");
    for (std::string line; std::getline(log, line);)
        transfers.push_back(line);
    const auto erase = std::find(transfers.begin(), transfers.end(), "P2 30");
    ASSERT_TRUE(erase != transfers.begin() && erase != transfers.end());
    EXPECT_EQ(erase[-1], "P1 20000000") << "the erase of the first sector";
    EXPECT_TRUE(
        std::none_of(erase, transfers.end(), [](const std::string &t) { return t.starts_with("P0"); }));
}

} // namespace

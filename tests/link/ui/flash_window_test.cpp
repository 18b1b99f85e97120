// Flash programming as the window starts it: the settings dialog's Flash page, OK, Yes to the reload,
// and the session start with its progress box, against qlbsim's flash chip; the chip's cells are read
// from qlbsim's --flash-dump when it ends.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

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
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "tests/support/qlbsim/qlbsim_process.h"
#include "tests/support/runstate/scratch_settings.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

fs::path SourceDir() {
    const char *dir = std::getenv("VEXO_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir)
                          : fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

// Runs the event loop until `done` holds; a bound only ends a hang, and the caller says so.
template <class Done> bool Serve(Done done) {
    for (int i = 0; i < 15000 && !done(); ++i)
        QTest::qWait(2);
    return done();
}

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

    // Opens the board project, then programs the chip through the settings dialog as a user does.
    // `image` receives the program as the first opening loaded it.
    void ProgramFromTheSettingsDialog(TMainForm &form, std::vector<uint8_t> &image) {
        OpenProjectFile(Project());
        ASSERT_TRUE(Serve([] { return ProjectReady() && !CommandRunning(); })) << "the board project hung";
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
        settings->OKButton->click(); // Yes to the reload; the reload programs the chip
        ASSERT_TRUE(Serve([] { return SettingsForm() == nullptr && ProjectReady() && !CommandRunning(); }))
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
    EXPECT_EQ(ini.ReadString("PROGRAM", "FILE_PATH", ""), "./demo.cdb");
    EXPECT_EQ(ini.ReadString("FLASH", "ENABLE", ""), "TRUE");
    EXPECT_EQ(ini.ReadString("FLASH", "ERASE_SECTOR", ""), "TRUE");
}

} // namespace

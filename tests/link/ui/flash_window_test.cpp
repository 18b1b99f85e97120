// Flash programming as the window starts it: the settings dialog's Flash page, OK, Yes to the reload,
// and the session start with its progress box, against qlbsim's flash chip; the chip's cells are read
// from qlbsim's --flash-dump when it ends.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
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
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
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
    void ProgramFromTheSettingsDialog(TMainForm &form) {
        OpenProjectFile(Project());
        ASSERT_TRUE(Serve([] { return ProjectReady() && !CommandRunning(); })) << "the board project hung";
        form.Action(CTL_SETTINGS)->trigger();
        TSettingsForm *settings = SettingsForm();
        ASSERT_NE(settings, nullptr);
        settings->SettingsPages->setCurrentWidget(settings->findChild<QWidget *>("FlashPage"));
        settings->FlashEnableCheckBox->click();
        TFlashPanelView *flash = settings->FlashView;
        flash->AutoDetectButton->click();
        ASSERT_EQ(flash->DeviceComboBox->currentText(), "SST39SF010A");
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
        ProgramFromTheSettingsDialog(form);
        image.assign(CodeMemory.begin(), CodeMemory.end());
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
    EXPECT_TRUE(ini.ReadBool("FLASH", "ENABLE", false));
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

} // namespace

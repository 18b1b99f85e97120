// The program file type chosen on the settings dialog's General page of a banked project, as a user
// does it from the main window: OK refuses a type the project's banked open refuses, in the open's
// words, before anything is written (the dialog stays with the user's changes); OMF-51 and HEX are
// written and the project opens again banked; an unbanked project takes every type. What counts is how
// the open reads the file OK would write: its [BANKING] ENABLE and whether it loads a program file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

#include "OmfWriter.h"
#include "app/main/ProjectSession.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/SettingsForm.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "tests/main/ui/main_window_fixture.h"

namespace settings_banked_type_test {

namespace {

namespace fs = std::filesystem;
using main_test::ReadText;
using main_test::WaitFor;

const char *const BankingCaption = "Code banking Error";
const char *const NoBankFiles =
    "Code banking needs the program as Intel HEX or OMF object files; this project's "
    "file type has no bank files.";

struct TypeCase {
    const char *name;
    int radio;            // the General page's "File type:" item
    const char *value;    // [PROGRAM] FILE_TYPE
    const char *program;  // typed into "Program memory file:"
    bool refusedIfBanked; // the banked open has no bank files to read for it
};

// Every type with a program of its kind, each a change from the HEX project the tests start from.
const TypeCase Types[] = {
    {"OMF-51", 0, "OMF", "explorer.omf", false}, {"OMF-251", 1, "OMF2", "prog.abs", true},
    {"HEX", 2, "HEX", "copy.hex", false},        {"Binary", 3, "BIN", "demo.bin", true},
    {"CDB", 4, "CDB", "demo.cdb", true},
};

class SettingsBankedType : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        const fs::path dir = scratch_.dir();
        const fs::path banked = main_test::SourceDir() / "tests/model/fixtures/banked";
        // The SDCC banked program: the program file and one HEX file per bank (Rewrite writes the project).
        for (const char *file : {"banked.hex", "banked.h00", "banked.h01"})
            fs::copy_file(banked / file, dir / file);
        for (const char *file : {"copy.hex", "copy.H00"})
            fs::copy_file(banked / "banked.h00", dir / file);
        fs::copy_file(banked / "banked.h01", dir / "copy.H01");
        // An OMF-51 program, also as the common file and the two bank files of a banked OMF project.
        const fs::path omf = main_test::SourceDir() / "tests/debuginfo/fixtures/symboldebug/explorer.omf";
        for (const char *file : {"explorer.omf", "explorer.omf.B00", "explorer.omf.B01"})
            fs::copy_file(omf, dir / file);
        // One translator record that names OMF2, as the loader's kind test reads it.
        main_test::WriteText(dir / "prog.abs",
                             std::string("\x70\x08\x00", 3) + "XX OMF2" + std::string(1, '\0'));
        main_test::WriteText(dir / "demo.bin", std::string("\x80\xFE", 2)); // SJMP $
    }

    std::string Project() const { return (scratch_.dir() / "banked.vexo").string(); }
    // The banked HEX project as it came, with its [BANKING] ENABLE and [PROGRAM] keys changed: "" removes
    // a key.
    void Rewrite(const char *enable, const std::vector<std::pair<const char *, std::string>> &program = {}) {
        fs::copy_file(main_test::SourceDir() / "tests/model/fixtures/banked/banked.vexo", Project(),
                      fs::copy_options::overwrite_existing);
        platform::IniFile ini(Project());
        ini.WriteString("BANKING", "ENABLE", enable);
        for (const auto &[key, value] : program)
            if (value.empty())
                ini.DeleteKey("PROGRAM", key);
            else
                ini.WriteString("PROGRAM", key, value);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // The Settings command of the main window, the program typed and the type chosen on the General page.
    TSettingsForm *Choose(const char *program, int radio) {
        form_->Action(CTL_SETTINGS)->trigger();
        TSettingsForm *settings = SettingsForm();
        if (settings == nullptr) return nullptr;
        settings->ProgramFilenameEdit->setText(program);
        settings->FileTypeRadioGroup->button(radio)->click();
        return settings;
    }
    // OK answered Yes: the question alone is asked, the dialog goes at once, and the project opens again
    // as the file now says.
    void OkReopens(TSettingsForm *settings) {
        messages_.Answer(platform::MessageAnswer::Yes);
        settings->OKButton->click();
        ASSERT_EQ(SettingsForm(), nullptr) << ::testing::PrintToString(messages_.Texts());
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
        EXPECT_EQ(messages_.Texts(), std::vector<std::string>{ReloadQuestion});
        EXPECT_TRUE(ProjectReady());
    }
    // OK refused in the open's words, nothing asked or written, the project still open and the dialog
    // still showing the user's choice; Cancel then leaves the project as it was.
    void OkRefuses(TSettingsForm *settings, const char *program, int radio) {
        const std::string before = ReadText(Project());
        const uint64_t session = ProjectSession;
        messages_.Answer(platform::MessageAnswer::Yes);
        settings->OKButton->click();
        ASSERT_EQ(messages_.Messages().size(), 1u) << ::testing::PrintToString(messages_.Texts());
        EXPECT_EQ(messages_.Messages()[0].caption, BankingCaption);
        EXPECT_EQ(messages_.Messages()[0].text, NoBankFiles);
        EXPECT_EQ(ReadText(Project()), before);
        EXPECT_EQ(SettingsForm(), settings);
        EXPECT_TRUE(settings->FileTypeRadioGroup->button(radio)->isChecked());
        EXPECT_EQ(settings->ProgramFilenameEdit->text().toStdString(), program);
        EXPECT_TRUE(ProjectReady());
        settings->CancelButton->click();
        ASSERT_EQ(SettingsForm(), nullptr);
        EXPECT_EQ(ReadText(Project()), before);
        EXPECT_EQ(ProjectSession, session);
        EXPECT_TRUE(ProjectReady());
    }
};

// A banked project takes OMF-51 and HEX and opens again banked on the new program; OMF-251, Binary and
// CDB are refused at OK. The same project unbanked takes every type.
TEST_F(SettingsBankedType, ABankedProjectIsRefusedATypeItsOpenRefuses) {
    for (const bool banked : {true, false})
        for (const TypeCase &type : Types) {
            SCOPED_TRACE(std::string(banked ? "banked, " : "unbanked, ") + type.name);
            ASSERT_NO_FATAL_FAILURE(Rewrite(banked ? "TRUE" : "FALSE"));
            ASSERT_NO_FATAL_FAILURE(Open(Project()));
            ASSERT_EQ(ProjectSettings.Banking, banked ? 1 : 0);
            messages_.Clear();
            TSettingsForm *settings = Choose(type.program, type.radio);
            ASSERT_NE(settings, nullptr);
            if (banked && type.refusedIfBanked) {
                ASSERT_NO_FATAL_FAILURE(OkRefuses(settings, type.program, type.radio));
            } else {
                ASSERT_NO_FATAL_FAILURE(OkReopens(settings));
                EXPECT_EQ(platform::IniFile(Project()).ReadString("PROGRAM", "FILE_TYPE", ""), type.value);
                EXPECT_EQ(ProjectSettings.FileType, type.radio);
                EXPECT_EQ(ProjectSettings.Banking, banked ? 1 : 0);
                EXPECT_EQ(BankTable.BankCount, banked ? 2u : 0u);
            }
            CloseProject();
        }
}

// The open loads a program file by [PROGRAM] USE_CODE_FILE, and without that key when FILE_PATH is not
// empty: a banked project without a program file takes any type, unless the path OK writes gives it
// one.
TEST_F(SettingsBankedType, ABankedProjectWithoutAProgramFileTakesAnyTypeUntilOkGivesItOne) {
    const struct {
        const char *name;
        std::string useCodeFile, filePath; // "" removes the key
        const char *program;
        bool refused;
    } cases[] = {
        {"no program file", "FALSE", ".\\BANKED.HEX", "demo.bin", false},
        {"no key, no path, one typed", "", "", "demo.bin", true},
        {"no key, no path, none typed", "", "", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(
            Rewrite("TRUE", {{"USE_CODE_FILE", c.useCodeFile}, {"FILE_PATH", c.filePath}}));
        ASSERT_NO_FATAL_FAILURE(Open(Project()));
        ASSERT_EQ(ProjectSettings.Banking, 1);
        ASSERT_EQ(ProjectSettings.UseCodeFile, 0);
        messages_.Clear();
        TSettingsForm *settings = Choose(c.program, 3); // Binary
        ASSERT_NE(settings, nullptr);
        if (c.refused) {
            ASSERT_NO_FATAL_FAILURE(OkRefuses(settings, c.program, 3));
        } else {
            ASSERT_NO_FATAL_FAILURE(OkReopens(settings));
            EXPECT_EQ(ProjectSettings.FileType, FT_BIN);
            EXPECT_EQ(ProjectSettings.Banking, 1);
        }
        CloseProject();
    }
}

// An OMF-51 program with bank records turns banking on as it loads, while its project file says
// ENABLE=FALSE: the open of the file OK writes is unbanked, so another type is taken.
TEST_F(SettingsBankedType, BanksTheProgramBroughtDoNotRefuseAType) {
    OmfWriter omf;
    omf.translatorPath("C51", "m.c").bankSfr(2, 1, 0x90).scope(0, "M").content(0x00, {0x80, 0xFE});
    main_test::WriteText(scratch_.dir() / "banks.omf", std::string(omf.bytes().begin(), omf.bytes().end()));
    ASSERT_NO_FATAL_FAILURE(Rewrite("FALSE", {{"FILE_TYPE", "OMF"}, {"FILE_PATH", ".\\BANKS.OMF"}}));
    ASSERT_NO_FATAL_FAILURE(Open(Project()));
    ASSERT_EQ(ProjectSettings.Banking, 1);
    messages_.Clear();
    TSettingsForm *settings = Choose("demo.bin", 3); // Binary
    ASSERT_NE(settings, nullptr);
    ASSERT_NO_FATAL_FAILURE(OkReopens(settings));
    EXPECT_EQ(ProjectSettings.FileType, FT_BIN);
    EXPECT_EQ(ProjectSettings.Banking, 0);
}

} // namespace

} // namespace settings_banked_type_test

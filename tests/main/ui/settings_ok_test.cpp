// The settings dialog's OK on the real dialog, for every program file type as a project stores it:
// with nothing changed, and with only the auto-refresh page changed, OK asks nothing, writes nothing and
// keeps the project open as it was, and the auto-refresh change applies.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <functional>
#include <string>

#include "app/main/AutoRefresh.h"
#include "app/main/ProjectSession.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/SettingsForm.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

namespace fs = std::filesystem;
using main_test::ReadText;
using main_test::WaitFor;

struct ProjectKind {
    const char *name;
    const char *fileType;
    const char *program; // FILE_PATH
    bool runToMain;      // as the wizard stores it: offered for the types with symbols
};

const ProjectKind Kinds[] = {
    {"CDB", "CDB", "./demo.cdb", true},      {"OMF-51", "OMF", "./explorer.omf", true},
    {"OMF-251", "OMF2", "./prog.abs", true}, {"HEX", "HEX", "./demo.ihx", false},
    {"BIN", "BIN", "./demo.bin", false},
};

class SettingsOk : public main_test::MainWindowFixture {
  protected:
    // The bundled demo as it is (CDB, run to main), or turned into a project of `kind`.
    std::string ProjectOf(const ProjectKind &kind) {
        if (std::string(kind.fileType) == "CDB") return scratch_.project();
        const fs::path dir = scratch_.dir();
        fs::copy_file(main_test::SourceDir() / "tests/debuginfo/fixtures/symboldebug/explorer.omf",
                      dir / "explorer.omf", fs::copy_options::overwrite_existing);
        // One translator record that names OMF2, as the loader's kind test reads it.
        main_test::WriteText(dir / "prog.abs",
                             std::string("\x70\x08\x00", 3) + "XX OMF2" + std::string(1, '\0'));
        main_test::WriteText(dir / "demo.bin", std::string("\x80\xFE", 2)); // SJMP $
        const fs::path file = dir / (std::string("kind-") + kind.fileType + ".vexo");
        fs::copy_file(scratch_.project(), file, fs::copy_options::overwrite_existing);
        platform::IniFile project(file.string());
        project.WriteString("PROGRAM", "FILE_TYPE", kind.fileType);
        project.WriteString("PROGRAM", "FILE_PATH", kind.program);
        project.WriteTrueFalse("PROGRAM", "RUNTOMAIN", kind.runToMain);
        EXPECT_TRUE(project.UpdateFile());
        return file.string();
    }
    // Shows the dialog, lets `change` act on it and presses OK: no question, the dialog gone, the project
    // file as it was and the project never closed.
    void OkAsksNothing(const std::string &project, const std::function<void(TSettingsForm *)> &change) {
        const std::string before = ReadText(project);
        const uint64_t session = ProjectSession;
        TSettingsForm *settings = ShowSettingsForm(form_.get(), 0);
        change(settings);
        settings->OKButton->click();
        EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
        EXPECT_EQ(SettingsForm(), nullptr);
        EXPECT_EQ(ReadText(project), before);
        EXPECT_EQ(ProjectSession, session);
        EXPECT_TRUE(ProjectReady());
    }
};

TEST_F(SettingsOk, NothingOrOnlyTheAutoRefreshChangedKeepsEveryProjectTypeAsItIs) {
    for (const ProjectKind &kind : Kinds) {
        SCOPED_TRACE(kind.name);
        const std::string project = ProjectOf(kind);
        Open(project);
        ASSERT_EQ(ProjectSettings.RunToMainEnabled, kind.runToMain ? 1 : 0);
        OkAsksNothing(project, [](TSettingsForm *) {});
        AutoRefreshIdm = {false, 5};
        OkAsksNothing(project, [](TSettingsForm *settings) {
            settings->SettingsPages->setCurrentIndex(3);
            settings->AutoRefreshChecks[AR_IDM]->click();
            settings->AutoRefreshSpins[AR_IDM]->setValue(12);
        });
        EXPECT_TRUE(AutoRefreshIdm.Enabled);
        EXPECT_EQ(AutoRefreshIdm.Period, 12);
    }
}

} // namespace

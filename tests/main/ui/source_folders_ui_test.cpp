// The source window of the running main window, vexo started in a folder that is not the project's
// and holds another Util.c, main.c and main.map: whichever way the two-module project is opened, its
// own files are shown and read. With Util.c missing (before the opening or gone while open), a stop in
// util_add points at no line of main.c and says so once; after Reset CPU no line is pointed at.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <functional>
#include <string>

#include "app/debuginfo/SourceView.h"
#include "app/debuginfo/ui/SourceForm.h"
#include "app/main/MainActions.h"
#include "app/main/ProjectWizard.h"
#include "app/main/RecentProjects.h"
#include "app/main/SettingsModel.h"
#include "app/main/ui/MainForm.h"
#include "app/model/BreakPoints.h"
#include "app/model/vars.h"
#include "tests/main/ui/main_window_fixture.h"
#include "tests/support/work_folder.h"

namespace {

namespace fs = main_test::fs;
using main_test::WaitFor;

const char DecoyText[] = "/* another program's file: it must never be shown */";

class SourceFoldersUi : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        project_ = scratch_.dir() / "proj";
        start_ = scratch_.dir() / "start";
        fs::create_directories(project_);
        fs::create_directories(start_);
        const fs::path multi = main_test::SourceDir() / "tests/debuginfo/fixtures/multi";
        for (const char *name : {"main.c", "Util.c", "Util.h", "main.cdb", "main.ihx"})
            fs::copy_file(multi / name, project_ / name);
        std::string text = main_test::ReadText(scratch_.dir() / "demo.vexo");
        const std::string path = "FILE_PATH=./demo.cdb";
        text.replace(text.find(path), path.size(), "FILE_PATH=./main.cdb");
        main_test::WriteText(project_ / "multi.vexo", text);
        for (const char *name : {"Util.c", "main.c"})
            main_test::WriteText(start_ / name, std::string(DecoyText) + "\n");
        main_test::WriteText(start_ / "main.map", "  0000001A  _bp\n  0000001B  _bpx\n");
    }
    std::string Project() const { return (project_ / "multi.vexo").string(); }
    void Settle() {
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }
    // Runs (F5) to a software breakpoint at `address`, which is then cleared.
    void RunToBreakpoint(std::uint32_t address) {
        SetCodeBreakpointFlag(SoftwareBreakpoints, address, true);
        form_->Action(CTL_RUN)->trigger();
        Settle();
        SetCodeBreakpointFlag(SoftwareBreakpoints, address, false);
        QApplication::processEvents();
    }
    // Step Into acts on instructions while the program window is the current one.
    void StepByInstructions() {
        form_->OpenWindow(WK_PROGRAM);
        QApplication::processEvents();
    }
    void StepInto() {
        form_->Action(CTL_STEP_INTO)->trigger();
        Settle();
        QApplication::processEvents();
    }
    // The line the window points the PC at, 0 none; no other line has the PC's background.
    std::uint32_t ArrowLine() const {
        const std::uint32_t line = ActiveLineShown() ? ActiveLine : 0;
        const std::vector<LineBack> backs = SourceForm->Backgrounds();
        for (std::size_t k = 1; k < backs.size(); ++k)
            EXPECT_EQ(backs[k] == LineBack::Active || backs[k] == LineBack::HighlightActive, k == line) << k;
        return line;
    }
    std::string ShownText() const {
        return SourceForm->Memo()->document()->findBlockByNumber(0).text().toStdString();
    }
    std::vector<std::string> SourceMenuPaths() {
        auto *menu = form_->findChild<QMenu *>("SourceMenu");
        std::vector<std::string> paths;
        for (QAction *item : menu != nullptr ? menu->actions() : QList<QAction *>())
            paths.push_back(item->text().toStdString());
        return paths;
    }
    std::size_t NotFound(const std::string &file) const {
        std::size_t n = 0;
        for (const std::string &text : messages_.Texts())
            n += text == "File " + file + " not found." ? 1 : 0;
        return n;
    }

    fs::path project_, start_;
};

struct Opening {
    const char *name;
    bool folderMadeCurrent; // the project's folder becomes the current one
    std::function<void(const std::string &project, const fs::path &start)> open;
};

const Opening Openings[] = {
    {"Open...", true, [](const std::string &project, const fs::path &) { OpenProjectInItsFolder(project); }},
    // winview and the other test programs: the current folder stays where they were started.
    {"project file named to winview", false,
     [](const std::string &project, const fs::path &) { OpenProjectFile(project); }},
    // --recent-first puts the name given on the command line first, relative to where vexo started.
    {"command line and recent list", true,
     [](const std::string &project, const fs::path &start) {
         PutRecentProjectFirst(fs::relative(project, start).string());
         OpenRecentProject(1);
     }},
    {"wizard", true,
     [](const std::string &project, const fs::path &start) {
         WizardModel model;
         // The demo's core; the file written replaces the project's.
         WizardSettings.CpuName = "ARVEL";
         WizardSettings.ArchitectureName = "Arvel";
         WizardSettings.ProjectName = "multi";
         WizardSettings.Directory = fs::relative(fs::path(project).parent_path(), start).string();
         WizardSettings.UseCodeFile = 1;
         WizardSettings.CodeFileName = "main.cdb";
         WizardSettings.FileType = 4; // CDB
         model.ConfirmReplace = [](const WizardMessage &) { return true; };
         std::string file;
         ASSERT_FALSE(CreateProject(model, file).has_value());
         ServeReopenRequest();
     }},
    // Opened with the start folder current, which the reopen keeps.
    {"reopen after Settings", false,
     [](const std::string &project, const fs::path &) {
         OpenProjectFile(project);
         ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
         // Settings' OK closes the project and opens it again when the dialog has closed.
         CloseProject();
         ProjectSettings.ProjectFile = project;
         SettingsReloadRequest = true;
         SettingsClosed();
     }},
};

TEST_F(SourceFoldersUi, EveryOpeningShowsAndReadsTheProjectsOwnFiles) {
    for (const Opening &opening : Openings) {
        SCOPED_TRACE(opening.name);
        {
            const testing_support::ScopedWorkFolder startedIn(start_);
            opening.open(Project(), start_);
            ASSERT_TRUE(ProjectReady());
            Settle();
            // The files written "in the current folder" go to the project's folder, when vexo opened it.
            EXPECT_TRUE(fs::equivalent(fs::current_path(), opening.folderMadeCurrent ? project_ : start_));
            EXPECT_EQ(ReentrantStackInfo.IbpAddress, 0u); // the start folder's map is not read
            for (const std::string &path : SourceMenuPaths())
                EXPECT_EQ(fs::path(path).parent_path(), project_) << path;
            EXPECT_EQ(SourceMenuPaths().size(), 2u);

            form_->OpenWindow(WK_SOURCE);
            ASSERT_TRUE(SourceWinOpen);
            RunToBreakpoint(0x008D);
            ASSERT_EQ(CpuState.Pc, 0x008Du);
            EXPECT_EQ(fs::path(SourceForm->ShownFile()), project_ / "Util.c");
            EXPECT_EQ(ShownText(), "/* A library-like module with a function-local static. */");
            EXPECT_EQ(ArrowLine(), 10u);
            for (const std::string &text : messages_.Texts())
                ADD_FAILURE() << text;
            CloseProject();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(fs::equivalent(fs::current_path(), main_test::StartFolder));
    }
}

// Util.c deleted before the project opens (another Util.c in the start folder): the program has no
// module of it; a stop at util_add's first address, at a breakpoint inside it and a step within it
// keep main.c on show with no arrow, and the box comes once per entry into the module.
TEST_F(SourceFoldersUi, AModuleMissingAtOpeningIsPointedAtNowhere) {
    const testing_support::ScopedWorkFolder startedIn(start_);
    fs::remove(project_ / "Util.c");
    OpenProjectFile(Project());
    ASSERT_TRUE(ProjectReady());
    Settle();
    EXPECT_EQ(SourceMenuPaths(), (std::vector<std::string>{(project_ / "main.c").string()}));
    form_->OpenWindow(WK_SOURCE);
    ASSERT_TRUE(SourceWinOpen);
    ASSERT_EQ(fs::path(SourceForm->ShownFile()), project_ / "main.c");
    EXPECT_EQ(ArrowLine(), 9u); // stopped at main
    StepByInstructions();
    messages_.Clear();

    // Step to util_add's first address: the arrow does not go to main's last line (13).
    while (CpuState.Pc != 0x0087) {
        ASSERT_LT(CpuState.Pc, 0x0087u);
        StepInto();
    }
    EXPECT_EQ(ArrowLine(), 0u);
    EXPECT_EQ(NotFound("Util.c"), 1u);
    EXPECT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(fs::path(SourceForm->ShownFile()), project_ / "main.c");
    EXPECT_EQ(ShownModule, 0);

    // A breakpoint inside it, then a step within: no arrow, no further box.
    RunToBreakpoint(0x008D);
    ASSERT_EQ(CpuState.Pc, 0x008Du);
    EXPECT_EQ(ArrowLine(), 0u);
    StepInto();
    EXPECT_EQ(ArrowLine(), 0u);
    EXPECT_EQ(messages_.Texts().size(), 1u);

    // Back in main its line; the next call is a new entry.
    while (CpuState.Pc >= 0x0087) {
        ASSERT_TRUE(messages_.Texts().size() == 1u);
        StepInto();
    }
    EXPECT_NE(ArrowLine(), 0u);
    RunToBreakpoint(0x008D);
    EXPECT_EQ(ArrowLine(), 0u);
    EXPECT_EQ(NotFound("Util.c"), 2u);
    EXPECT_EQ(fs::path(SourceForm->ShownFile()), project_ / "main.c");

    // Reset CPU: the PC at 0x0000, in start-up code without a line.
    form_->Action(CTL_RESET)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(CpuState.Pc, 0u);
    EXPECT_EQ(ArrowLine(), 0u);
}

// Util.c goes while the project is open (another Util.c in the start folder): the run to util_add says
// so once and keeps main.c on show, without an arrow; Reset CPU points at nothing either.
TEST_F(SourceFoldersUi, AModuleGoneWhileOpenIsNotTakenFromTheStartFolder) {
    const testing_support::ScopedWorkFolder startedIn(start_);
    OpenProjectFile(Project());
    ASSERT_TRUE(ProjectReady());
    Settle();
    form_->OpenWindow(WK_SOURCE);
    ASSERT_TRUE(SourceWinOpen);
    StepByInstructions();
    fs::remove(project_ / "Util.c");
    messages_.Clear();
    RunToBreakpoint(0x008D);
    ASSERT_EQ(CpuState.Pc, 0x008Du);
    EXPECT_EQ(messages_.Texts(),
              (std::vector<std::string>{"File " + (project_ / "Util.c").string() + " not found."}));
    EXPECT_EQ(fs::path(SourceForm->ShownFile()), project_ / "main.c");
    EXPECT_NE(ShownText(), DecoyText);
    EXPECT_EQ(ArrowLine(), 0u);
    StepInto();
    EXPECT_EQ(messages_.Texts().size(), 1u);

    form_->Action(CTL_RESET)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(CpuState.Pc, 0u);
    EXPECT_EQ(ArrowLine(), 0u);
}

} // namespace

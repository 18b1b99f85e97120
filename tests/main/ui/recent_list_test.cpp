// The recent-project list in the real main window: a project put first from the command line by a
// relative name (`vexo --recent-first ../demo.vexo`) is one full entry that opens it from any folder, a
// list written relative before is read as full paths, and an entry whose file has gone leaves the open
// project open.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <string>
#include <vector>

#include "app/main/ProjectSession.h"
#include "app/main/RecentProjects.h"
#include "app/main/ui/MainForm.h"
#include "app/model/vars.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

namespace fs = std::filesystem;
using main_test::ReadText;
using main_test::WaitFor;

class RecentList : public main_test::MainWindowFixture {
  protected:
    // Started in <scratch>/start, beside the demo's folder, as vexo is from a shell.
    void StartBesideTheDemo() {
        fs::create_directory(scratch_.dir() / "start");
        fs::current_path(scratch_.dir() / "start");
        demo_ = (fs::current_path().parent_path() / "demo.vexo").string();
    }
    // The main window made afresh, as vexo makes it once its command line is read: it reads the list.
    void Restart() {
        form_->close();
        form_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form_ = std::make_unique<TMainForm>();
        form_->show();
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const QAction *item : form_->Action(CTL_REOPEN_PROJECT)->menu()->actions())
            captions.push_back(item->text().toStdString());
        return captions;
    }
    // Chooses the k-th item of Project > Reopen... and waits for whatever it started.
    void Choose(int k) {
        form_->Action(CTL_REOPEN_PROJECT)->menu()->actions().at(k - 1)->trigger();
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }
    // How often the settings file names `name`.
    size_t Stored(const std::string &name) const {
        const std::string text = ReadText(MainSettings().FileName());
        size_t n = 0;
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
            ++n;
        return n;
    }

    std::string demo_;
};

TEST_F(RecentList, ARelativeNameFromTheCommandLineIsOneFullEntryThatOpensTheProjectFromAnyFolder) {
    StartBesideTheDemo();
    PutRecentProjectFirst("../demo.vexo"); // `vexo --recent-first ../demo.vexo`
    Restart();
    EXPECT_EQ(Captions(), std::vector<std::string>{demo_});
    Choose(1);
    ASSERT_TRUE(ProjectReady());
    EXPECT_EQ(ProjectSettings.ProjectFile, demo_);
    EXPECT_EQ(fs::current_path(), fs::path(demo_).parent_path());
    // Opened again by another name of the file: still one entry.
    OpenProjectInItsFolder("./start/..//demo.vexo"); // from the project's folder, now current
    ASSERT_TRUE(ProjectReady());
    EXPECT_EQ(ProjectSettings.ProjectFile, demo_);
    EXPECT_EQ(Captions(), std::vector<std::string>{demo_});
    EXPECT_EQ(Stored("demo.vexo"), 1u);
    // From the project's folder the entry still names the project: choosing it reopens it.
    const uint64_t session = ProjectSession;
    Choose(1);
    EXPECT_GT(ProjectSession, session);
    ASSERT_TRUE(ProjectReady());
    EXPECT_EQ(ProjectSettings.ProjectFile, demo_);
}

// Settings written before hold the project relative to the folder vexo was started in, and twice: the
// window shows it once, by its full path, and stores it so.
TEST_F(RecentList, AListStoredRelativeBeforeIsReadAsFullPaths) {
    StartBesideTheDemo();
    MainSettings().WriteString(platform::kVexoProjectsKey, "01", "../demo.vexo");
    MainSettings().WriteString(platform::kVexoProjectsKey, "02", demo_);
    MainSettings().WriteString(platform::kVexoProjectsKey, "03", "./../demo.vexo");
    Restart();
    EXPECT_EQ(Captions(), std::vector<std::string>{demo_});
    EXPECT_EQ(Stored("demo.vexo"), 1u);
    EXPECT_EQ(Stored(demo_), 1u);
    Choose(1);
    ASSERT_TRUE(ProjectReady());
    EXPECT_EQ(ProjectSettings.ProjectFile, demo_);
}

// Nothing opens for an entry whose file has gone, and the project that is open stays open: nothing is
// closed without a word.
TEST_F(RecentList, AnEntryWhoseFileHasGoneLeavesTheOpenProjectOpen) {
    const fs::path gone = scratch_.dir() / "gone.vexo";
    fs::copy_file(scratch_.project(), gone);
    Open(gone.string());
    OpenDemo();
    ASSERT_EQ(Captions(), (std::vector<std::string>{scratch_.project(), gone.string()}));
    fs::remove(gone);
    const uint64_t session = ProjectSession;
    Choose(2);
    EXPECT_EQ(ProjectSession, session);
    EXPECT_TRUE(ProjectReady());
    EXPECT_EQ(ProjectSettings.ProjectFile, scratch_.project());
    EXPECT_TRUE(messages_.Texts().empty());
    EXPECT_EQ(Captions(), (std::vector<std::string>{scratch_.project(), gone.string()}));
}

} // namespace

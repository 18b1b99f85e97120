// Help goes to the desktop's opener, and how the opener ends decides whether the user is told that no
// browser showed the page: an opener that starts and then fails (no browser) is reported like one
// that cannot start at all.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/main/HelpTopics.h"
#include "app/main/ui/DesktopOpener.h"
#include "app/main/ui/MainForm.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

namespace fs = std::filesystem;
using main_test::WaitFor;

// A folder holding an `xdg-open` that ends with `status`, put first on PATH for the test's lifetime
// (no folder: no opener on PATH at all).
class FakeOpener {
  public:
    explicit FakeOpener(const fs::path &folder, int status) : previous_(std::getenv("PATH")) {
        if (status >= 0) {
            fs::create_directories(folder);
            const fs::path script = folder / "xdg-open";
            std::ofstream(script) << "#!/bin/sh\nexit " << status << "\n";
            fs::permissions(script, fs::perms::owner_all);
            setenv("PATH", (folder.string() + ":" + previous_).c_str(), 1);
        } else {
            setenv("PATH", folder.c_str(), 1); // a folder without an opener
        }
    }
    ~FakeOpener() { setenv("PATH", previous_.c_str(), 1); }

  private:
    std::string previous_;
};

// Whether an opener started by OpenWithDesktop still runs (it is freed once it has ended).
bool OpenerRunning() {
    return !QCoreApplication::instance()->findChildren<QProcess *>().isEmpty();
}

class HelpOpenerTest : public main_test::MainWindowFixture {};

TEST_F(HelpOpenerTest, TheOpenersExitStatusDecidesWhetherThePageCountsAsShown) {
    const struct {
        const char *Name;
        int Status; // -1: no opener on PATH
        bool Reported;
    } cases[] = {
        {"a browser showed it", 0, false}, {"no browser (exit 3)", 3, true}, {"no opener at all", -1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FakeOpener opener(scratch_.dir() / ("opener-" + std::to_string(c.Status)), c.Status);
        bool reported = false;
        OpenWithDesktop("/tmp/page.html", [&] { reported = true; });
        ASSERT_TRUE(WaitFor([] { return !OpenerRunning(); }));
        EXPECT_EQ(reported, c.Reported);
    }
}

TEST_F(HelpOpenerTest, HelpTopicsWithAFailingOpenerSaysNoBrowserShowedThePage) {
    const std::optional<fs::path> page = HelpPage(HelpTopicsContext);
    ASSERT_TRUE(page && fs::is_regular_file(*page)) << "the help pages are installed";
    FakeOpener opener(scratch_.dir() / "opener", 3);
    form_->findChild<QAction *>("HelpTopicsItem")->trigger();
    ASSERT_TRUE(WaitFor([&] { return !messages_.Texts().empty(); }));
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].caption, "Help");
    EXPECT_EQ(messages_.Texts()[0], HelpNoViewerText(*page));
}

} // namespace

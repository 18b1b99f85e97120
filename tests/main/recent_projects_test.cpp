// The recent-project list in the settings store.
#include <gtest/gtest.h>

#include "app/main/RecentProjects.h"
#include "tests/main/main_fixture.h"
#include "tests/platform/file_limits.h"

namespace {

using main_test::ScratchProject;

void Store(const std::vector<std::pair<std::string, std::string>> &values) {
    for (const auto &[name, value] : values)
        MainSettings().WriteString(platform::kVexoProjectsKey, name, value);
}

TEST(RecentProjects, AddingPutsTheNewestFirstAndDropsTheFifth) {
    ScratchProject scratch;
    EXPECT_TRUE(LoadRecentProjects().empty());
    for (const char *p : {"/p/1.vexo", "/p/2.vexo", "/p/3.vexo", "/p/4.vexo", "/p/5.vexo", "/p/6.vexo"})
        AddRecentProject(p);
    EXPECT_EQ(LoadRecentProjects(),
              (std::vector<std::string>{"/p/6.vexo", "/p/5.vexo", "/p/4.vexo", "/p/3.vexo", "/p/2.vexo"}));
    // A project already in the list keeps its place.
    AddRecentProject("/p/3.vexo");
    EXPECT_EQ(LoadRecentProjects()[3], "/p/3.vexo");
    EXPECT_EQ(LoadRecentProjects()[0], "/p/6.vexo");
}

// On a full disk the stored list stays as it was, byte for byte, and the user is told.
TEST(RecentProjects, FullDiskKeepsTheStoredListAndReports) {
    ScratchProject scratch;
    Store({{"01", "/a.vexo"}, {"02", "/b.vexo"}});
    const std::string before = main_test::ReadText(MainSettings().FileName());
    platform::MessageRecorder messages;
    {
        testing_support::FullDisk full(8);
        AddRecentProject("/c.vexo");
        PutRecentProjectFirst("/b.vexo");
    }
    EXPECT_EQ(main_test::ReadText(MainSettings().FileName()), before);
    ASSERT_EQ(messages.Messages().size(), 2u);
    for (const auto &message : messages.Messages()) {
        EXPECT_EQ(message.caption, "Error");
        EXPECT_EQ(message.text, "cannot write " + MainSettings().FileName().string());
    }
}

TEST(RecentProjects, GapsReadAsEmptyUpToTheHighestValue) {
    ScratchProject scratch;
    Store({{"01", "/a.vexo"}, {"03", "/c.vexo"}});
    EXPECT_EQ(LoadRecentProjects(), (std::vector<std::string>{"/a.vexo", "", "/c.vexo"}));
}

TEST(RecentProjects, PutFirstMovesAnEntryToTheTop) {
    ScratchProject scratch;
    Store({{"01", "/a.vexo"}, {"02", "/b.vexo"}, {"03", "/c.vexo"}});
    PutRecentProjectFirst("/c.vexo");
    EXPECT_EQ(LoadRecentProjects(), (std::vector<std::string>{"/c.vexo", "/a.vexo", "/b.vexo"}));
    PutRecentProjectFirst("/d.vexo");
    EXPECT_EQ(LoadRecentProjects(), (std::vector<std::string>{"/d.vexo", "/c.vexo", "/a.vexo", "/b.vexo"}));
}

} // namespace

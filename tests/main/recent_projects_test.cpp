// The recent-project list in the settings store.
#include <gtest/gtest.h>

#include "app/main/RecentProjects.h"
#include "tests/main/main_fixture.h"
#include "tests/platform/file_limits.h"

namespace {

using main_test::ScratchProject;
namespace fs = std::filesystem;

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

// Folders for a project named from a folder beside it: <scratch>/start (made current) and
// <scratch>/proj/multi/m.vexo.
fs::path StartBesideTheProject(const ScratchProject &scratch) {
    fs::create_directories(scratch.dir() / "start");
    fs::create_directories(scratch.dir() / "proj" / "multi");
    main_test::WriteText(scratch.dir() / "proj" / "multi" / "m.vexo", "[GENERAL]\n");
    fs::current_path(scratch.dir() / "start");
    return fs::current_path().parent_path() / "proj" / "multi" / "m.vexo";
}

// Relative, through "..", with "." parts and doubled separators, given again: the list stores the one
// full path, and a project already in it keeps its place.
TEST(RecentProjects, EveryWayOfNamingAProjectGivesItsOneFullPath) {
    ScratchProject scratch;
    const std::string full = StartBesideTheProject(scratch).string();
    const std::string start = fs::current_path().string();
    const auto stored = [] { return main_test::ReadText(MainSettings().FileName()); };
    const char *const spellings[] = {"../proj/multi/m.vexo", "..//proj/./multi/m.vexo",
                                     "../proj/multi/../multi/m.vexo", "./../proj/multi/m.vexo"};
    for (const char *spelling : spellings) {
        SCOPED_TRACE(spelling);
        for (const char *value : {"01", "02", "03", "04", "05"})
            MainSettings().DeleteValue(platform::kVexoProjectsKey, value);
        PutRecentProjectFirst(spelling);
        EXPECT_EQ(stored().find("/."), std::string::npos) << stored();
        EXPECT_EQ(LoadRecentProjects(), std::vector<std::string>{full});
        AddRecentProject("/other.vexo");
        for (const std::string &again : {std::string(spelling), start + "/" + spelling, full})
            AddRecentProject(again);
        EXPECT_EQ(stored().find("/."), std::string::npos) << stored();
        EXPECT_EQ(LoadRecentProjects(), (std::vector<std::string>{"/other.vexo", full}));
    }
    // A file that has gone is named by its full path too.
    AddRecentProject("../proj/gone.vexo");
    EXPECT_EQ(LoadRecentProjects()[0], (fs::path(full).parent_path().parent_path() / "gone.vexo").string());
    EXPECT_EQ(FullProjectPath(""), "");
}

// A list written before (by hand, or relative by an earlier version) is read as full paths while the
// folder vexo started in is current, each file once at its newest place, and stored so: the project's
// folder made current afterwards changes nothing.
TEST(RecentProjects, EntriesStoredBeforeAreStoredAgainAsFullPaths) {
    ScratchProject scratch;
    const std::string full = StartBesideTheProject(scratch).string();
    Store({{"01", "../proj/multi/m.vexo"},
           {"02", "/other//x.vexo"},
           {"03", full},
           {"04", "../proj/./multi/m.vexo"},
           {"05", "/other/x.vexo"}});
    const std::vector<std::string> expected{full, "/other/x.vexo"};
    EXPECT_EQ(LoadRecentProjects(), expected);
    const std::string stored = main_test::ReadText(MainSettings().FileName());
    EXPECT_EQ(stored.find(".."), std::string::npos) << stored;
    EXPECT_EQ(stored.find("03="), std::string::npos) << stored;
    fs::current_path(fs::path(full).parent_path());
    EXPECT_EQ(LoadRecentProjects(), expected);
    EXPECT_EQ(main_test::ReadText(MainSettings().FileName()), stored);
}

// ".." after a symbolic link goes up from where the link points: the entry names the file the system
// opens. A link without ".." after it keeps its name.
TEST(RecentProjects, ALinkFollowedByDotDotIsResolvedAsTheSystemResolvesIt) {
    ScratchProject scratch;
    const fs::path dir = fs::canonical(scratch.dir());
    fs::create_directories(dir / "real" / "sub");
    main_test::WriteText(dir / "real" / "p.vexo", "[GENERAL]\n");
    fs::create_directory_symlink(dir / "real" / "sub", dir / "link");
    EXPECT_EQ(FullProjectPath((dir / "link" / ".." / "p.vexo").string()), (dir / "real" / "p.vexo").string());
    EXPECT_EQ(FullProjectPath((dir / "link" / "." / "q.vexo").string()), (dir / "link" / "q.vexo").string());
}

// A list stored relative that cannot be stored again is still read as full paths; the user hears of
// the store once he changes the list, not at every read (every menu rebuild reads it).
TEST(RecentProjects, AFoldThatCannotBeStoredIsReportedOnlyAtTheNextChange) {
    ScratchProject scratch;
    const std::string full = StartBesideTheProject(scratch).string();
    Store({{"01", "../proj/multi/m.vexo"}});
    platform::MessageRecorder messages;
    testing_support::FullDisk full_disk(8);
    for (int read = 0; read < 3; ++read)
        EXPECT_EQ(LoadRecentProjects(), std::vector<std::string>{full});
    EXPECT_TRUE(messages.Messages().empty());
    PutRecentProjectFirst("/b.vexo");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "cannot write " + MainSettings().FileName().string());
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

#include "platform/paths.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>

namespace platform {
namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;
namespace fs = std::filesystem;

class Paths : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder / "Project" / "Out");
        WriteFile(folder / "Project" / "Out" / "prog.hex", "");
        WriteFile(folder / "Project" / "prog.B00", "");
        WriteFile(folder / "Project" / "Exact.HEX", "");
        WriteFile(folder / "Project" / "exact.hex", "");
    }
    TempFolder folder;
};

TEST_F(Paths, StoredWindowsPathsAreFoundInTheProjectFolder) {
    const fs::path project = folder / "Project";
    struct Case {
        const char *stored;
        fs::path expected;
    };
    const Case cases[] = {
        {".\\OUT\\PROG.HEX", project / "Out" / "prog.hex"}, // upper-cased by the Windows version
        {"Out\\prog.hex", project / "Out" / "prog.hex"},    // relative without ".\"
        {"./Out/prog.hex", project / "Out" / "prog.hex"},   // written by earlier versions of ours
        {"..\\Project\\prog.B00", project / "prog.B00"},    // up a folder without ".\"
        {".\\PROG.b00", project / "prog.B00"},
        {".\\Exact.HEX", project / "Exact.HEX"}, // the exact name wins over other cases
        {".\\EXACT.hex", project / "Exact.HEX"}, // else the first in name order
        {".\\Out\\..\\prog.B00", project / "prog.B00"},
        {".\\missing.hex", project / "missing.hex"}, // not found: as written
        {".\\NOPE\\prog.hex", project / "NOPE" / "prog.hex"},
        {"", fs::path()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResolveStoredPath(project, c.stored), c.expected) << c.stored;

    const fs::path absolute = (folder / "PROJECT" / "OUT" / "PROG.HEX");
    EXPECT_EQ(ResolveStoredPath("/elsewhere", absolute.string()), project / "Out" / "prog.hex");
}

// Look-ups through one FolderListings list each folder once: they find names in any case (the first
// in name order), and a file made after its folder was listed only through new listings.
TEST_F(Paths, FolderListingsListEachFolderOnce) {
    const fs::path project = folder / "Project";
    FolderListings listings;
    EXPECT_EQ(ResolveStoredPath(project, ".\\OUT\\PROG.HEX", &listings), project / "Out" / "prog.hex");
    EXPECT_EQ(listings.Find(project, "EXACT.HEX"), "Exact.HEX");
    EXPECT_EQ(listings.Find(project, "none.hex"), "");
    WriteFile(project / "Later.HEX", "");
    EXPECT_EQ(ResolveStoredPath(project, "LATER.hex", &listings), project / "LATER.hex"); // as written
    EXPECT_EQ(ResolveStoredPath(project, "LATER.hex"), project / "Later.HEX");
    FolderListings again;
    EXPECT_EQ(again.Find(project, "later.hex"), "Later.HEX");
}

TEST_F(Paths, WrittenPathsAreRelativeWithDotBackslash) {
    const fs::path project = folder / "Project";
    EXPECT_EQ(MakeStoredPath(project, project / "Out" / "prog.hex"), ".\\Out\\prog.hex");
    EXPECT_EQ(MakeStoredPath(project, project / "Exact.HEX"), ".\\Exact.HEX");
    EXPECT_EQ(MakeStoredPath(project / "Out", project / "prog.B00"), ".\\..\\prog.B00");
    // A path that starts with "." may go without ".\" in front.
    EXPECT_EQ(MakeStoredPath(project / "Out", project / "prog.B00", StoredPathPrefix::UnlessDotted),
              "..\\prog.B00");
    EXPECT_EQ(MakeStoredPath(project, project / "Out" / "prog.hex", StoredPathPrefix::UnlessDotted),
              ".\\Out\\prog.hex");
    // What we write reads back to the same file.
    for (const StoredPathPrefix prefix : {StoredPathPrefix::Always, StoredPathPrefix::UnlessDotted})
        EXPECT_EQ(
            ResolveStoredPath(project / "Out", MakeStoredPath(project / "Out", project / "prog.B00", prefix)),
            project / "prog.B00");
    EXPECT_EQ(ToNativeSeparators("a\\b\\c.hex"), "a/b/c.hex");
}

// Blanks, "..", and names long enough to pass 255 characters in all, written and read back.
TEST_F(Paths, BlanksDotsAndLongNamesGoBothWays) {
    const fs::path project = folder / "Project";
    const fs::path blanks = folder / "my files" / "a prog.hex";
    const fs::path longName = project / "Out" / (std::string(246, 'x') + ".hex");
    fs::create_directories(blanks.parent_path());
    WriteFile(blanks, "");
    WriteFile(longName, "");
    for (const fs::path &file : {blanks, longName}) {
        const std::string stored = MakeStoredPath(project, file);
        EXPECT_EQ(ResolveStoredPath(project, stored), file) << stored;
        // The same path as an earlier version of ours wrote it.
        EXPECT_EQ(ResolveStoredPath(project, ToNativeSeparators(stored)), file) << stored;
    }
    EXPECT_EQ(MakeStoredPath(project, blanks), ".\\..\\my files\\a prog.hex");
    EXPECT_GE(MakeStoredPath(project, longName).size(), 250u);
}

TEST_F(Paths, NoPathIsCutShort) {
    std::string longName(200, 'n');
    fs::path deep = folder.path();
    for (int i = 0; i < 3; ++i)
        deep /= longName;
    fs::create_directories(deep);
    WriteFile(deep / "file.hex", "");
    std::string stored = ".";
    for (int i = 0; i < 3; ++i)
        stored += "\\" + std::string(200, 'N');
    stored += "\\FILE.HEX";
    EXPECT_EQ(ResolveStoredPath(folder.path(), stored), deep / "file.hex");
}

// A stored path the system would refuse names no file, even where normalising would shorten it to one:
// it resolves to no path, so the loader's existence test fails at once with its message.
TEST_F(Paths, APathLongerThanTheSystemTakesNamesNoFile) {
    const fs::path project = folder / "Project";
    std::string detours;
    for (int i = 0; i < 100; ++i)
        detours += "Out\\..\\";
    EXPECT_EQ(ResolveStoredPath(project, ".\\" + detours + "Out\\PROG.HEX"), project / "Out" / "prog.hex");

    for (const std::size_t size : {std::size_t(PATH_MAX), std::size_t(8) << 20}) {
        std::string stored = ".\\";
        while (stored.size() + 7 + 12 <= size)
            stored += "Out\\..\\";
        stored += "Out\\PROG.HEX";
        stored.insert(2, size - stored.size(), '\\'); // separators only: exactly `size` characters
        ASSERT_EQ(stored.size(), size);
        EXPECT_EQ(ResolveStoredPath(project, stored), fs::path());
    }
}

// A relative path stays in the project's folder whatever its doubled separators and "." steps; ".."
// goes up as written. Never a path from the root: "/Out/prog.hex" exists on no test machine, so a path
// cut to it would come back as written, not found in the project.
TEST_F(Paths, DoubledSeparatorsAndDotsStayInTheProjectFolder) {
    const fs::path project = folder / "Project";
    const fs::path file = project / "Out" / "prog.hex";
    const char *const stored[] = {
        ".//Out/prog.hex",
        ".\\\\Out\\prog.hex",
        ".\\/Out//prog.hex",
        "./\\OUT\\\\PROG.HEX",
        ".//./Out//./prog.hex",
        "././/Out/prog.hex",
        ".//.//.//Out/prog.hex",
        "Out//prog.hex",
        ".//Out//..//Out//prog.hex",
        "..//Project//Out//prog.hex",
        ".\\\\..\\Project\\\\Out\\prog.hex",
        ".//..//Project/./Out/prog.hex",
    };
    for (const char *path : stored)
        EXPECT_EQ(ResolveStoredPath(project, path), file) << path;
    // Up from the project, and up past the folder above it, as written.
    EXPECT_EQ(ResolveStoredPath(project / "Out", ".//..//prog.B00"), project / "prog.B00");
    EXPECT_EQ(ResolveStoredPath(project / "Out", "..\\..\\Project\\prog.B00"), project / "prog.B00");
}

} // namespace
} // namespace platform

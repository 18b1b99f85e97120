// Saves on a full disk: the file on disk stays byte for byte as it was and the writer reports; no
// temporary file is left behind.
#include "platform/file_replace.h"
#include "platform/ini_file.h"
#include "platform/settings.h"
#include "tests/platform/file_limits.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sys/stat.h>

namespace platform {
namespace {

using testing_support::FullDisk;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// The file-size limit FullDisk sets during each save. The starting file stays under it, and the
// 4096-byte value cannot fit.
constexpr rlim_t kDiskRoom = 1024;

std::string Original() {
    std::string text = "[GENERAL]\r\nTYPE=SIMULATOR\r\n; kept byte for byte\r\n[PROGRAM]\r\n";
    // Adds "KEY<size>=value" lines until the text reaches at least 1024 - 100 = 924 bytes, staying
    // below the limit.
    while (text.size() < kDiskRoom - 100)
        text += "KEY" + std::to_string(text.size()) + "=value\r\n";
    return text;
}

std::size_t FilesIn(const fs::path &folder) {
    // Counts the folder's entries, so a temporary file left beside the target makes the count
    // larger than 1.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(FullDisk, EverySaveKeepsTheFileAndReports) {
    // 4096 bytes, four times the limit, so every case's save must cross it.
    const std::string grown(4 * kDiskRoom, 'x');
    struct Case {
        const char *name;
        // Saves `grown` into the file; false and a message when it could not.
        std::function<bool(const fs::path &, std::string &)> save;
    };
    const Case cases[] = {
        {"demo.vexo",
         [&](const fs::path &file, std::string &error) {
             IniFile project(file);
             project.WriteString("PROGRAM", "FILE", grown);
             const bool ok = project.UpdateFile();
             error = project.WriteError();
             return ok;
         }},
        {"settings.ini",
         [&](const fs::path &file, std::string &error) {
             const bool ok = Settings(file).WriteString(kVexoSettingsKey, "Path", grown);
             // Settings::WriteString returns only a bool, so this case supplies its own message.
             error = ok ? "" : "refused";
             return ok;
         }},
        // The fall-back for a folder that takes no new file, reached directly: root ignores folder modes.
        {"in place",
         [&](const fs::path &file, std::string &error) { return RewriteFileInPlace(file, grown, &error); }},
    };
    for (const Case &c : cases) {
        TempFolder folder;
        const fs::path file = folder / c.name;
        WriteFile(file, Original());
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        std::string error;
        bool saved = false;
        {
            // The limit covers only the save inside this block; the reads and checks afterwards
            // run without it.
            const FullDisk full(kDiskRoom);
            saved = c.save(file, error);
        }
        EXPECT_FALSE(saved) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(ReadFile(file), Original()) << c.name;
        // The 0640 mode set before the save must still hold after the failed save.
        EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640)) << c.name;
        EXPECT_EQ(FilesIn(folder.path()), 1u) << c.name << ": a temporary file was left";
    }
}

TEST(RewriteInPlace, GivesExactlyTheNewTextAndKeepsTheFile) {
    TempFolder folder;
    const fs::path file = folder / "a.ini";
    for (const std::string &text :
         {std::string("[S]\nA=1\n"), std::string("[S]\nA=1\nB=a much longer line\n"), std::string("[S]\n"),
          std::string()}) {
        // Each round starts from the same 17-byte file, so the new texts are shorter, longer, much
        // shorter and empty in turn.
        WriteFile(file, "[S]\nA=0123456789\n");
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        std::string error;
        ASSERT_TRUE(RewriteFileInPlace(file, text, &error)) << error;
        EXPECT_EQ(ReadFile(file), text);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        // An unchanged inode shows the file was rewritten in place, not replaced by another file.
        EXPECT_EQ(after.st_ino, before.st_ino); // the same file, as readers that hold it open expect
    }
}

TEST(ReplaceFile, WhatIsNoRegularFileIsNeverWrittenOver) {
    TempFolder folder;
    const fs::path fifo = folder / "a.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Opening a FIFO to write can block with no reader; the guard turns such a hang into a failed
    // run.
    const testing_support::HangGuard guard;
    // Both the FIFO and the folder itself are targets that neither writer may replace.
    for (const fs::path &path : {fifo, folder.path()}) {
        std::string replaceError, inPlaceError;
        EXPECT_FALSE(ReplaceFileContents(path, "[S]\n", {}, &replaceError)) << path;
        EXPECT_FALSE(RewriteFileInPlace(path, "[S]\n", &inPlaceError)) << path;
        EXPECT_FALSE(replaceError.empty());
        EXPECT_FALSE(inPlaceError.empty());
    }
    // The FIFO is still a FIFO, and no other entry appeared in the folder.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(FilesIn(folder.path()), 1u);
}

} // namespace
} // namespace platform

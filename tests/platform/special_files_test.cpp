// A FIFO, a socket or a device where an INI file is expected: the reader reports it at once and never
// blocks, and nothing is written over it.
#include "platform/ini_file.h"
#include "platform/settings.h"
#include "tests/platform/file_limits.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace platform {
namespace {

using testing_support::HangGuard;
using testing_support::TempFolder;
namespace fs = std::filesystem;

// Makes `path` a FIFO, a listening-less bound socket or a link to a character device.
void MakeSpecial(const std::string &kind, const fs::path &path) {
    if (kind == "fifo") {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    } else if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.string().size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    } else {
        fs::create_symlink("/dev/zero", path);
    }
}

TEST(SpecialFiles, ProjectAndSettingsReadersReportWithoutBlocking) {
    for (const std::string kind : {"fifo", "socket", "device"}) {
        TempFolder folder;
        const fs::path project = folder / "demo.vexo";
        MakeSpecial(kind, project);
        const fs::path settingsFile = folder / "settings.ini";
        MakeSpecial(kind, settingsFile);
        const fs::file_type type = fs::status(project).type();

        const HangGuard guard;
        IniFile ini;
        EXPECT_FALSE(ini.Load(project)) << kind;
        EXPECT_EQ(ini.LoadError(), "Cannot open file \"" + project.string() + "\". Not a regular file")
            << kind;
        ini.WriteString("GENERAL", "TYPE", "SIMULATOR");
        EXPECT_FALSE(ini.UpdateFile()) << kind;

        Settings settings(settingsFile);
        EXPECT_FALSE(settings.ReadString(kVexoSettingsKey, "Path")) << kind;
        EXPECT_FALSE(settings.WriteString(kVexoSettingsKey, "Path", "/opt")) << kind;

        EXPECT_EQ(fs::status(project).type(), type) << kind;
        EXPECT_EQ(fs::status(settingsFile).type(), type) << kind;
    }
}

} // namespace
} // namespace platform

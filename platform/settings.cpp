/*
 * Keeps the settings in one INI file through IniFile: every call opens the file anew under one
 * process-wide mutex, reads or edits it, and writes changes back with UpdateFile, making the
 * file's folder first when writing a value or creating a key. It also finds the installation
 * folder from a stored path, the executable's place or the source tree.
 */
#include "platform/settings.h"

#include "platform/ini_file.h"
#include "platform/ini_values.h"
#include "platform/paths.h"

#include <cstdlib>
#include <mutex>

namespace platform {

namespace fs = std::filesystem;

namespace {
// Every change is read, edited and written back whole; one at a time within the process.
std::mutex settingsMutex;
} // namespace

fs::path Settings::DefaultFile() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    fs::path folder;
    if (config && *config) {
        folder = config;
    } else {
        const char *home = std::getenv("HOME");
        // With neither variable set, the file is ./.config/vexo/settings.ini, relative to the
        // working folder.
        folder = fs::path(home ? home : ".") / ".config";
    }
    return folder / "vexo" / "settings.ini";
}

Settings::Settings(fs::path file) : file_(file.empty() ? DefaultFile() : std::move(file)) {}

bool Settings::KeyExists(std::string_view key) const {
    std::lock_guard lock(settingsMutex);
    return IniFile(file_).SectionExists(key);
}

bool Settings::CreateKey(std::string_view key) {
    std::lock_guard lock(settingsMutex);
    IniFile ini(file_);
    // An existing section returns true without rewriting the file.
    if (ini.SectionExists(key)) return true;
    // A section is made by writing into it; the placeholder value goes again at once.
    ini.WriteString(key, "@", "");
    ini.DeleteKey(key, "@");
    // A failure to make the folder is left for UpdateFile to report.
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    return ini.UpdateFile();
}

bool Settings::ValueExists(std::string_view key, std::string_view name) const {
    std::lock_guard lock(settingsMutex);
    return IniFile(file_).ValueExists(key, name);
}

std::optional<std::string> Settings::ReadString(std::string_view key, std::string_view name) const {
    std::lock_guard lock(settingsMutex);
    const IniFile ini(file_);
    if (!ini.ValueExists(key, name)) return std::nullopt;
    // ValueExists is checked first, so an empty stored value reads as "" rather than as nothing.
    return ini.ReadString(key, name, "");
}

std::optional<std::int32_t> Settings::ReadInteger(std::string_view key, std::string_view name) const {
    // No lock here: ReadString takes settingsMutex, which is not recursive.
    const std::optional<std::string> text = ReadString(key, name);
    return text ? ParseInteger(*text) : std::nullopt;
}

bool Settings::WriteString(std::string_view key, std::string_view name, std::string_view value) {
    std::lock_guard lock(settingsMutex);
    IniFile ini(file_);
    ini.WriteString(key, name, value);
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    return ini.UpdateFile();
}

bool Settings::WriteInteger(std::string_view key, std::string_view name, std::int32_t value) {
    // Stored as decimal text, so ReadInteger reads it back through ParseInteger.
    return WriteString(key, name, std::to_string(value));
}

bool Settings::DeleteValue(std::string_view key, std::string_view name) {
    std::lock_guard lock(settingsMutex);
    IniFile ini(file_);
    ini.DeleteKey(key, name);
    return ini.UpdateFile();
}

fs::path ResolveInstallFolder(std::string_view storedPath, const fs::path &executableFolder,
                              const fs::path &sourceDataFolder) {
    // A stored path is returned whether or not it exists.
    if (!storedPath.empty()) return FindIgnoringCase(ToNativeSeparators(storedPath));
    if (!executableFolder.empty()) {
        // For example, /usr/bin gives /usr/share/vexo once lexically_normal removes the "..".
        const fs::path shared = (executableFolder / ".." / "share" / "vexo").lexically_normal();
        std::error_code ec;
        if (fs::is_directory(shared, ec)) return shared;
    }
    return sourceDataFolder;
}

fs::path InstallFolder(const Settings &settings, std::string_view key) {
    return ResolveInstallFolder(settings.ReadString(key, "Path").value_or(""), ExecutableFolder(),
                                VEXO_SOURCE_DATA_DIR);
}

fs::path ExecutableFolder() {
    std::error_code ec;
    // On Linux /proc/self/exe links to the running executable; any error reading it yields an
    // empty path.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

} // namespace platform

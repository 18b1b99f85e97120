// The settings store in place of the Windows registry: one INI file, one section per registry key
// ("Software\TVN\VEXO\Projects"), one line per value. The hives (machine, user) share the file.
// Every write reaches the disk at once, as registry writes do; every read sees the file as it is now.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The registry keys of the suite.
inline constexpr std::string_view kVexoSettingsKey = "Software\\TVN\\VEXO\\Settings";
inline constexpr std::string_view kVexoProjectsKey = "Software\\TVN\\VEXO\\Projects";
inline constexpr std::string_view kDriverSettingsKey = "Software\\TVN\\KeilVexo\\Settings";

class Settings {
  public:
    // $XDG_CONFIG_HOME/vexo/settings.ini, with ~/.config when XDG_CONFIG_HOME is unset or empty.
    static std::filesystem::path DefaultFile();

    // The store in `file`; DefaultFile() when empty. The file and its folder are created on first write.
    explicit Settings(std::filesystem::path file = {});

    const std::filesystem::path &FileName() const { return file_; }

    bool KeyExists(std::string_view key) const;
    // Creates the key (an empty section) when it is missing.
    bool CreateKey(std::string_view key);
    bool ValueExists(std::string_view key, std::string_view name) const;
    // Nothing when the value is missing.
    std::optional<std::string> ReadString(std::string_view key, std::string_view name) const;
    // Nothing when the value is missing or not a number.
    std::optional<std::int32_t> ReadInteger(std::string_view key, std::string_view name) const;
    // Writes return false when the file could not be written.
    bool WriteString(std::string_view key, std::string_view name, std::string_view value);
    bool WriteInteger(std::string_view key, std::string_view name, std::int32_t value);
    bool DeleteValue(std::string_view key, std::string_view name);

  private:
    std::filesystem::path file_;
};

// The installation folder: the stored "Path" value when it is set; otherwise the folder share/vexo beside
// the folder of the executable (<prefix>/bin/vexo -> <prefix>/share/vexo) when it exists; otherwise the
// source tree's data/ folder (runs from the build tree).
std::filesystem::path ResolveInstallFolder(std::string_view storedPath,
                                           const std::filesystem::path &executableFolder,
                                           const std::filesystem::path &sourceDataFolder);
// ResolveInstallFolder with the "Path" value of `key` in `settings`, this process's executable and the
// source tree this build was made from.
std::filesystem::path InstallFolder(const Settings &settings, std::string_view key = kVexoSettingsKey);

// The folder of this process's executable; empty when it cannot be found.
std::filesystem::path ExecutableFolder();

} // namespace platform

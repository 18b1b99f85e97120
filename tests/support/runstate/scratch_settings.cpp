/*
 * Creates a temporary directory and points XDG_CONFIG_HOME at it, and XDG_RUNTIME_DIR too when
 * that is unset. With a core directory it also builds an install folder there. That folder links
 * every entry of the real install except INI and links INI to the core directory. It is then
 * recorded as the path setting.
 */
#include "tests/support/runstate/scratch_settings.h"

#include <cstdlib>
#include <system_error>

#include "platform/settings.h"

namespace runstate {

namespace fs = std::filesystem;

std::optional<fs::path> MakeScratchSettings(const std::string &tool, const std::string &coreDir) {
    std::string pattern = (fs::temp_directory_path() / (tool + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    const fs::path scratch = pattern;
    // Read before XDG_CONFIG_HOME is redirected on the next line.
    const fs::path installed = platform::InstallFolder(platform::Settings());
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 0);
    if (coreDir.empty()) return scratch;
    std::error_code ec;
    const fs::path install = scratch / "install";
    fs::create_directories(install, ec);
    for (const fs::directory_entry &entry : fs::directory_iterator(installed, ec)) {
        if (entry.path().filename() != "INI")
            fs::create_directory_symlink(entry.path(), install / entry.path().filename(), ec);
    }
    fs::create_directory_symlink(fs::absolute(coreDir, ec), install / "INI", ec);
    // On failure the scratch directory is removed and nothing is returned, but the environment
    // variables stay pointed at it.
    if (ec || !platform::Settings().WriteString(platform::kVexoSettingsKey, "Path", install.string())) {
        fs::remove_all(scratch, ec);
        return std::nullopt;
    }
    return scratch;
}

} // namespace runstate

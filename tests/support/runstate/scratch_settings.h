#pragma once
// A settings store of one run only, so that a headless run leaves the user's recent projects and
// placements alone; with a core folder, an installation folder whose INI folder is that one and whose
// other entries are those of the real installation.

#include <filesystem>
#include <optional>
#include <string>

namespace runstate {

// Makes the scratch folder (under the temporary folder, named after `tool`) and points the settings at
// it; the caller removes it at the end. nullopt when it cannot be made.
std::optional<std::filesystem::path> MakeScratchSettings(const std::string &tool, const std::string &coreDir);

} // namespace runstate

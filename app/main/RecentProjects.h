#pragma once
// The five most recent project files, newest first, in the settings store (values "01" to "05" of
// the projects key).

#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings.h"

// The store the main window uses; tests point it at a scratch file.
platform::Settings &MainSettings();
void SetMainSettingsFile(const std::filesystem::path &file);

// Entries 1 .. n, n being the highest number present; a missing entry below n reads as empty.
std::vector<std::string> LoadRecentProjects();
// True when the list has an entry (without reading the store again).
bool HaveRecentProjects();
// Puts `path` first unless it is already in the list (then the order stays); the fifth drops out.
void AddRecentProject(const std::string &path);
// Puts `path` first, wherever it was before (the run script's demo project).
void PutRecentProjectFirst(const std::string &path);

#pragma once
// The five most recent project files, newest first, in the settings store (values "01" to "05" of
// the projects key). Every entry is a project's full path, one entry per file.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/settings.h"

// The store the main window uses; tests point it at a scratch file.
platform::Settings &MainSettings();
void SetMainSettingsFile(const std::filesystem::path &file);

// A project file's full path: made absolute against the current folder, with ".", ".." and doubled
// separators folded, so that every way of naming one file gives one name.
std::string FullProjectPath(const std::string &path);

// Entries 1 .. n, n being the highest number present; a missing entry below n reads as empty. Entries
// stored otherwise (by hand, or relative by an earlier version) are stored again as full paths, each
// file once, at its newest place.
std::vector<std::string> LoadRecentProjects();
// True when the list has an entry (without reading the store again).
bool HaveRecentProjects();
// Puts the full path of `path` first unless it is already in the list (then the order stays); the
// fifth drops out.
void AddRecentProject(const std::string &path);
// Puts the full path of `path` first, wherever it was before (the run script's demo project).
void PutRecentProjectFirst(const std::string &path);

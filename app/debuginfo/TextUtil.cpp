/*
 * Text and path helpers for the debug readers: case mapping of ASCII letters only, truncation to
 * 255 characters, splitting paths written with either separator style, and finding a debug file's
 * source on disk through platform::ResolveStoredPath. ProjectFolder reads the global project
 * settings.
 */
#include "app/debuginfo/TextUtil.h"

#include <filesystem>
#include <system_error>

#include "app/model/vars.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

std::string LowerCase(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string UpperCase(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string ShortString(std::string s) {
    if (s.size() > 255) s.resize(255);
    return s;
}

std::string FileNamePart(const std::string &path) {
    // A colon also cuts, so "C:name.c" gives "name.c".
    std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderOf(const std::string &path) {
    // A colon does not cut here: "C:x.c" gives ".", and "/x.c" gives an empty folder.
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

std::string FindSourceFile(const std::string &pathInFile, const std::string &folder1,
                           const std::string &folder2, platform::FolderListings *listings) {
    std::error_code ec;
    // Separators are made native before the absolute test.
    const bool absolute = fs::path(platform::ToNativeSeparators(pathInFile)).is_absolute();
    if (absolute) {
        const fs::path found = platform::ResolveStoredPath({}, pathInFile, listings);
        // The error_code form turns filesystem errors into a false test instead of an exception.
        if (!found.empty() && fs::is_regular_file(found, ec)) return found.string();
    }
    const std::string name = FileNamePart(pathInFile);
    if (name.empty()) return {};
    // A relative name is taken from the folders given only, never from the process's working folder:
    // that is wherever vexo was started, and a file of the same name there belongs to another program.
    for (const std::string *folder : {&folder1, &folder2}) {
        if (folder->empty()) continue;
        for (const std::string *candidate : {&pathInFile, &name}) {
            // Skips the as-written candidate when it is absolute or already bare. Example:
            // "src/a.c" tries folder plus "src/a.c", then folder plus "a.c".
            if ((absolute || pathInFile == name) && candidate == &pathInFile) continue;
            const fs::path found = platform::ResolveStoredPath(*folder, *candidate, listings);
            if (!found.empty() && fs::is_regular_file(found, ec)) return found.string();
        }
    }
    return {};
}

std::string ProjectFolder() {
    return ProjectSettings.ProjectFile.empty() ? std::string() : FolderOf(ProjectSettings.ProjectFile);
}

/*
 * Maps paths stored in project files, which use backslashes and are relative to the project
 * folder, onto real files on a case-sensitive file system, and builds such stored paths.
 * FolderListings caches one case-folded listing per folder, so FindIgnoringCase reads each folder
 * at most once across lookups that share it. ResolveStoredPath normalises a stored path and then
 * searches for it, while MakeStoredPath goes the other way.
 */
#include "platform/paths.h"

#include "platform/ini_values.h"

#include <algorithm>
#include <climits>

namespace platform {

namespace fs = std::filesystem;

std::string ToNativeSeparators(std::string_view path) {
    std::string native(path);
    // Every backslash becomes '/', so a backslash that is part of a file name cannot survive.
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::string FolderListings::Find(const fs::path &folder, const std::string &name) {
    auto listed = folders_.find(folder);
    // A folder is listed on its first lookup only. A folder that fails to list is cached as empty
    // and never read again through this object.
    if (listed == folders_.end()) {
        listed = folders_.emplace(folder, decltype(folders_)::mapped_type()).first;
        std::error_code ec;
        for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::string entry = it->path().filename().string();
            std::string &best = listed->second[FoldCase(entry)];
            // When names fold alike, the bytewise smallest wins. For example, "MAIN.C" beats
            // "Main.c" because 'A' sorts before 'a'.
            if (best.empty() || entry < best) best = std::move(entry);
        }
    }
    const auto found = listed->second.find(FoldCase(name));
    // An empty string is the "not found" answer.
    return found == listed->second.end() ? std::string() : found->second;
}

std::vector<fs::path> FolderListings::ListedFolders() const {
    std::vector<fs::path> folders;
    for (const auto &listed : folders_)
        folders.push_back(listed.first);
    return folders;
}

fs::path FindIgnoringCase(const fs::path &path, FolderListings *listings) {
    std::error_code ec;
    // symlink_status means a dangling link counts as existing and is returned as given.
    if (path.empty() || fs::exists(fs::symlink_status(path, ec))) return path;

    FolderListings once;
    FolderListings &folders = listings != nullptr ? *listings : once;
    fs::path found = path.root_path();
    // Components that exist are kept as written; the others are replaced by their case-insensitive
    // match. For example, "/Proj/src/MAIN.C" resolves to "/proj/src/main.c" when only the
    // lowercase names exist.
    for (const fs::path &part : path.relative_path()) {
        const fs::path next = found / part;
        const std::string name = part.string();
        // "." and ".." are kept literally; they are never looked up in a listing.
        if (name == "." || name == ".." || fs::exists(fs::symlink_status(next, ec))) {
            found = next;
            continue;
        }
        const std::string match = folders.Find(found, name);
        // At the first component with no match, the input comes back unchanged rather than a
        // partial result.
        if (match.empty()) return path;
        found /= match;
    }
    return found;
}

bool TooLongToNameAFile(std::string_view path) {
    return path.size() >= PATH_MAX;
}

fs::path ResolveStoredPath(const fs::path &projectFolder, std::string_view stored, FolderListings *listings) {
    // Refused before it becomes a path object, whose components cost time and memory in its length (an
    // 8 MB stored path took seconds and hundreds of megabytes).
    if (stored.empty() || TooLongToNameAFile(stored)) return {};
    // Doubled separators after a leading "." ("./" + "/out", ".\\out") still name the project folder's
    // "out": the path is joined to the folder whole, never cut to one that starts at the root.
    fs::path path(ToNativeSeparators(stored));
    if (path.is_relative()) path = projectFolder / path;
    // lexically_normal folds "./", doubled separators and ".." before the search, so no listing is
    // read for them.
    return FindIgnoringCase(path.lexically_normal(), listings);
}

std::string MakeStoredPath(const fs::path &projectFolder, const fs::path &file, StoredPathPrefix prefix) {
    std::error_code ec;
    // Both paths are made absolute and normal, and the relation is computed lexically, without
    // resolving links.
    const fs::path folder = fs::absolute(projectFolder, ec).lexically_normal();
    const fs::path absolute = fs::absolute(file, ec).lexically_normal();
    const fs::path relative = absolute.lexically_relative(folder);
    // An empty relative path, as with different roots, falls back to the absolute path with '/'
    // separators.
    if (relative.empty()) return absolute.generic_string();
    std::string stored = relative.generic_string();
    std::replace(stored.begin(), stored.end(), '/', '\\');
    // For example, with folder "/p", file "/q/b.c" gives "..\q\b.c", which UnlessDotted keeps
    // unprefixed, while "/p/src/a.c" gives ".\src\a.c".
    if (prefix == StoredPathPrefix::UnlessDotted && stored.front() == '.') return stored;
    return ".\\" + stored;
}

// Names starting with '.' are skipped. The extension is compared with its leading dot and ignoring
// ASCII case. is_regular_file follows links, so links to regular files are listed. A listing error
// stops the loop and keeps what was read so far, and sorting gives a stable order.
std::vector<fs::path> ListFilesWithExtension(const fs::path &folder, std::string_view extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        if (!EqualsIgnoringCase(it->path().extension().string(), extension)) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace platform

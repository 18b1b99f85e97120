// Writing a whole file so that readers never see it half written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

struct ReplaceOptions {
    // Write through a symbolic link to the file it names (the link stays a link). When false, a link at
    // the path is itself replaced by the new file.
    bool followSymlinks = true;
    // Permissions for a file that does not exist yet; -1 means 0666 less the umask.
    int newFileMode = -1;
};

// Writes `contents` to a temporary file in the target's folder and renames it over the target, keeping
// the permissions (and, when allowed, the owner) of an existing file. An existing file that is not
// writable is refused, as the system's own profile writes refuse it, and so is one that is no regular file.
// When the folder does not allow a new file but the file itself is writable, the file is rewritten in place
// instead. Returns false and fills `error` (when given) on failure; the target is then unchanged.
bool ReplaceFileContents(const std::filesystem::path &path, std::string_view contents,
                         const ReplaceOptions &options = {}, std::string *error = nullptr);

// The rewrite in place that ReplaceFileContents falls back to: the room for `contents` is taken first, so a
// full disk fails before a byte changes, and a write that fails half way puts the old bytes back.
bool RewriteFileInPlace(const std::filesystem::path &path, std::string_view contents,
                        std::string *error = nullptr);

} // namespace platform

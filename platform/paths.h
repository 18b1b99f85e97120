// File paths written by the Windows versions of the suite, read and written on Linux.
//
// Stored paths use "\" as separator and a leading ".\" for the project folder, and may differ in case
// from the files on disk (".\PROG.HEX" for prog.hex). Paths we write take the same form, relative to
// the project folder, in the file's own case.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/folded_hash.h"

namespace platform {

// "\" becomes "/".
std::string ToNativeSeparators(std::string_view path);

// The entries of folders, for a series of look-ups without regard to case (a symbol file naming a
// source per module): each folder is listed once, however many names are looked up in it. Entries
// made after a folder was listed are not seen.
class FolderListings {
  public:
    // The entry of `folder` named `name` without regard to case, first in name order; "" when none.
    std::string Find(const std::filesystem::path &folder, const std::string &name);
    // The folders listed so far, in path order: each was listed once.
    std::vector<std::filesystem::path> ListedFolders() const;

  private:
    // folder -> folded entry name -> the first entry of that name in name order
    std::map<std::filesystem::path, std::unordered_map<std::string, std::string, FoldedNameHasher>> folders_;
};

// The path as written when it exists; otherwise each component that does not exist as written is
// looked up in its folder without regard to case (the first match in name order wins), through
// `listings` when given. When some component matches nothing, the path is returned as written.
std::filesystem::path FindIgnoringCase(const std::filesystem::path &path, FolderListings *listings = nullptr);

// A path of PATH_MAX characters or more: the system refuses it, so it names no file. Callers leave such a
// path as text: taken apart into components, or copied per bank, it costs time and memory in its length.
bool TooLongToNameAFile(std::string_view path);

// A stored path made usable: separators converted, a relative path (with or without a leading ".\" or
// "./", and with any doubled separators) taken from `projectFolder`, then found without regard to case;
// ".." goes up a folder as written. Empty for an empty path and for one too long to name a file:
// callers show what they show for a missing file. Folders are listed through `listings` when given.
std::filesystem::path ResolveStoredPath(const std::filesystem::path &projectFolder, std::string_view stored,
                                        FolderListings *listings = nullptr);

// Whether a stored relative path that already starts with "." (as "..\prog.hex") gets ".\" in front.
enum class StoredPathPrefix { Always, UnlessDotted };

// The path to store for `file`: relative to `projectFolder`, "\" as separator, ".\" in front.
std::string MakeStoredPath(const std::filesystem::path &projectFolder, const std::filesystem::path &file,
                           StoredPathPrefix prefix = StoredPathPrefix::Always);

// The regular files of `folder` whose extension equals `extension` (".ini") without regard to case,
// sorted by name; hidden files (a leading ".") are left out. Empty when the folder cannot be read.
std::vector<std::filesystem::path> ListFilesWithExtension(const std::filesystem::path &folder,
                                                          std::string_view extension);

} // namespace platform

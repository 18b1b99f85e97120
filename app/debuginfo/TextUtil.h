#pragma once
// Small text and path helpers of the debug-information readers.
#include <string>

#include "platform/paths.h"

// ASCII case mapping (names in object and symbol files are ASCII).
std::string LowerCase(std::string s);
std::string UpperCase(std::string s);

// A short string of the watch rows and files: its first 255 characters.
std::string ShortString(std::string s);

// The file-name part of a path written on Windows or Linux (after the last "\", "/" or ":").
std::string FileNamePart(const std::string &path);

// The folder of a path, without the trailing separator ("." for a bare name).
std::string FolderOf(const std::string &path);

// The source file a debug file names, as a path that exists on this machine: an absolute path as
// written when it exists; otherwise the name as written (relative, "../x.c" too) and then its file-name
// part, each taken from one of the folders in their order (an empty folder is passed over) and found
// without regard to case (folders listed through `listings` when given: a reader that looks up many
// names lists each folder once). A relative name never comes from the process's working folder. ""
// when none is found.
std::string FindSourceFile(const std::string &pathInFile, const std::string &folder1,
                           const std::string &folder2, platform::FolderListings *listings = nullptr);

// The folder of the open project's file, "" when no project file is set.
std::string ProjectFolder();

#pragma once
// The text of a source file as the source window shows it: UTF-8 when the file is valid UTF-8,
// otherwise read as Windows-1250 (the East-European code page the sources were written in).
// Control characters other than tab show as spaces, so a binary file shows as text too.
#include <cstdint>
#include <string>
#include <vector>

struct SourceText {
    bool Found = false;             // the file exists and was read
    std::vector<std::string> Lines; // UTF-8, without line ends
};

// Reads a source file (at most 16 MB; a longer one reads as not found).
SourceText LoadSourceText(const std::string &path);
std::vector<std::string> DecodeSourceLines(const std::vector<std::uint8_t> &bytes);

// The source file of a module: its path as the reader stored it when that is an absolute path that
// exists, else the file it names found in the project folder (any case, Windows separators); "" when
// there is none.
std::string ModuleSourcePath(int module);

// An entry of the Source menu: a module whose source file is named and exists, with that file's path.
struct SourceMenuEntry {
    std::string Path;
    int Module;
};
std::vector<SourceMenuEntry> SourceMenuEntries();

// The words the highlighter shows in bold: the C51 and C keywords, "sfr", and SDCC's "__xdata"
// forms.
const std::vector<std::string> &SourceKeywords();

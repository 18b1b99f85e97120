// INI files with the semantics of the Windows profile functions, shared by every reader and writer of
// the suite (project, core, breakpoint and flash-device files, the driver, Quillet).
//
// Reading:
//  - a line "[name]" opens a section; "key=value" gives a value; lines whose first non-blank character
//    is ";" are comments; other lines are ignored;
//  - section and key names are trimmed and compared without regard to (ASCII) case; the first matching
//    section and the first matching key win;
//  - values are trimmed, and one pair of matching surrounding quotes (" or ') is removed;
//  - CRLF, LF and lone CR line ends and a UTF-8 byte-order mark are accepted; a file with a UTF-16
//    byte-order mark (either byte order) is read as text and written back in UTF-16.
// Reading takes a small multiple of the file's size and time linear in it: the text stays in one
// buffer, and sections and keys are found through compact hash indexes of offsets into it, under a hash
// keyed per process (platform/folded_hash.h), so that no choice of names makes them slow.
// Writing edits the text in memory and changes nothing but the lines written or deleted: every other
// byte (comments, blank lines, order, line ends, the byte-order mark, a missing final line end) stays.
// A new key goes after the last non-blank line of its section, a new section at the end of the file;
// new lines use the line end most used in the file (CRLF in a file that has none yet).
// Nothing reaches the disk before UpdateFile(), which replaces the file atomically.
//
//     platform::IniFile ini("/path/project.vexo");
//     std::string type = ini.ReadString("GENERAL", "TYPE", "");
//     ini.WriteString("PROGRAM", "FILE_TYPE", "HEX");
//     if (!ini.UpdateFile()) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class IniFile {
  public:
    // Larger files are refused: they are no INI file of this suite.
    static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

    IniFile();
    // Loads the file (see Load).
    explicit IniFile(std::filesystem::path path);
    ~IniFile();
    IniFile(IniFile &&);
    IniFile &operator=(IniFile &&) noexcept;

    // Loads `path`. A missing file gives an empty INI and true: the first UpdateFile creates it. A file
    // that cannot be read (a folder, no permission, larger than kMaxFileSize) gives an empty INI, false,
    // and LoadError(); UpdateFile then refuses to overwrite it.
    bool Load(std::filesystem::path path);
    // An INI made from text, with no file behind it (UpdateFile needs SetFileName first).
    static IniFile FromText(std::string_view text);

    const std::filesystem::path &FileName() const;
    void SetFileName(std::filesystem::path path);
    const std::string &LoadError() const;

    // The file's text (a UTF-16 file's as UTF-8; UpdateFile writes it back in UTF-16).
    std::string Text() const;
    // True when a write or delete changed the text since loading or the last UpdateFile.
    bool Modified() const;
    // Writes the text when modified (temporary file + rename, permissions kept, symbolic links followed).
    // Returns false when the file could not be written; the error is in WriteError().
    [[nodiscard]] bool UpdateFile();
    const std::string &WriteError() const;

    // --- reading ---
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The value, or `defaultValue` when the key is missing (a present empty key reads as "").
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // The value as a number (see ParseInteger); `defaultValue` when the key is missing, empty or not a
    // number.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    // The value, or `defaultText` when missing, which must be a number: throws InvalidIntegerError
    // ("'<text>' is not a valid integer value") otherwise.
    std::int32_t ReadNumber(std::string_view section, std::string_view key,
                            std::string_view defaultText) const;
    // ReadInteger(section, key, defaultValue ? 1 : 0) != 0: the "1"/"0" booleans of WriteBool.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // The key names of a section in file order, each name once (first spelling); empty when missing.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // Key names with their values, in file order, each name once with its first value.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;
    // The section names in file order, each name once (first spelling).
    std::vector<std::string> ReadSections() const;

    // --- writing (in memory until UpdateFile) ---
    // Replaces the first matching key's line by "key=value" (unless it already holds that value) or
    // adds the key; creates the section when missing. Line breaks in names and values become blanks.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Decimal.
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    // "1" or "0".
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // "TRUE" or "FALSE", the booleans of the project and core files.
    void WriteTrueFalse(std::string_view section, std::string_view key, bool value);
    // Removes the line of the first matching key.
    void DeleteKey(std::string_view section, std::string_view key);
    // Removes the first matching section: its header and every line up to the next section.
    void EraseSection(std::string_view section);

  private:
    struct Data;
    std::unique_ptr<Data> d_;
};

} // namespace platform

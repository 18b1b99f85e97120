// Numbers and booleans as they appear in the INI files of the suite.
//
// Two boolean forms exist and must not be mixed up:
//  - project and core files write "TRUE"/"FALSE" and test the exact text "TRUE";
//  - files written with IniFile::WriteBool (breakpoint file, open-window list) hold "1"/"0" and read any
//    non-zero integer as true.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Decimal, or hexadecimal with a "0x"/"0X" or "$" prefix, with an optional "+" or "-" in front.
// Decimal must fit a signed 32-bit integer; hexadecimal may use all 32 bits ("$FFFFFFFF" is -1).
// No blanks are allowed anywhere. Returns nothing when the text is not such a number.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// "'<text>' is not a valid integer value"
std::string NotValidIntegerMessage(std::string_view text);

// Thrown by StrToInt and IniFile::ReadNumber; what() is NotValidIntegerMessage(text()).
class InvalidIntegerError : public std::runtime_error {
  public:
    explicit InvalidIntegerError(std::string_view text);
    const std::string &text() const { return text_; }

  private:
    std::string text_;
};

// ParseInteger, throwing InvalidIntegerError when the text is not a number.
std::int32_t StrToInt(std::string_view text);

// ParseInteger, or the default when the text is not a number.
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);

// The project-file boolean: true only for the exact text "TRUE".
bool IsTrueText(std::string_view text);
// "TRUE" or "FALSE".
const char *TrueFalseText(bool value);

// Booleans of IniFile::WriteBool: "1" or "0".
const char *IniBoolText(bool value);

// ASCII case folding, as the INI and path lookups compare names.
std::string FoldCase(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

} // namespace platform

#pragma once
// Field splitting and number reading of SDCC symbol-file lines.
#include <cstdint>
#include <string>
#include <string_view>

// Cuts the text before the first `separator` off the front of `text` and returns it; `text` keeps
// what follows the separator. When the separator is missing, or is the last character, the result
// is the text without its last character and `text` stays as it was (the type-text parsing relies
// on this: "SC:U" gives "SC" and then "U").
std::string_view SplitAt(std::string_view &text, char separator);

// The decimal digits at the start of a field: "12" and "1_0" (a level) and "3d" (an array size)
// all count. False when the field does not start with a digit.
bool LeadingNumber(std::string_view field, std::uint32_t &value);

// The same, 0 when the field does not start with a digit.
std::uint32_t LenientNumber(std::string_view field);

// A hexadecimal address; false when the field is empty or holds anything else.
bool HexNumber(std::string_view field, std::uint32_t &value);

#include "platform/ini_values.h"

#include "platform/hex_digit.h"

namespace platform {

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    bool hex = false;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hex = true;
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == '$') {
        hex = true;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;

    std::uint64_t value = 0;
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (char c : text) {
        const int digit = hex ? HexDigit(c) : ((c >= '0' && c <= '9') ? c - '0' : -1);
        if (digit < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (value > limit) return std::nullopt;
    }
    // Hexadecimal wraps into the signed range, as the 32-bit integer it stands for.
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

std::string NotValidIntegerMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid integer value";
}

InvalidIntegerError::InvalidIntegerError(std::string_view text)
    : std::runtime_error(NotValidIntegerMessage(text)), text_(text) {}

std::int32_t StrToInt(std::string_view text) {
    if (auto value = ParseInteger(text)) return *value;
    throw InvalidIntegerError(text);
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) {
    return ParseInteger(text).value_or(defaultValue);
}

bool IsTrueText(std::string_view text) {
    return text == "TRUE";
}

const char *TrueFalseText(bool value) {
    return value ? "TRUE" : "FALSE";
}

const char *IniBoolText(bool value) {
    return value ? "1" : "0";
}

std::string FoldCase(std::string_view text) {
    std::string folded(text);
    for (char &c : folded)
        c = Lower(c);
    return folded;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

} // namespace platform

#include "agdi/dialog_number.h"

#include "platform/hex_digit.h"

namespace agdi {

namespace {

bool IsHexMark(char c) {
    return c == 'x' || c == 'X';
}

bool IsHexSuffix(char c) {
    return c == 'h' || c == 'H';
}

} // namespace

uint32_t DialogNumber(std::string_view text, uint32_t limit) {
    const bool hex = (!text.empty() && IsHexSuffix(text.back())) || (text.size() >= 2 && IsHexMark(text[1]));
    std::string_view digits = text;
    if (hex) {
        // "1x5" has its mark in the second place too, but no prefix: its "x" is no digit.
        if (digits.size() >= 2 && digits[0] == '0' && IsHexMark(digits[1])) digits.remove_prefix(2);
        if (!digits.empty() && IsHexSuffix(digits.back())) digits.remove_suffix(1);
    }
    if (digits.empty()) return 0;
    uint64_t value = 0;
    for (char c : digits) {
        const int digit = hex ? platform::HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) return 0;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (value >= limit) return 0;
    }
    return static_cast<uint32_t>(value);
}

} // namespace agdi

/*
 * Splits symbol-file fields and reads decimal and hexadecimal numbers from them. The decimal
 * readers stop at the first non-digit, while the hexadecimal reader rejects any such field.
 */
#include "app/debuginfo/CdbText.h"

std::string_view SplitAt(std::string_view &text, char separator) {
    if (text.empty()) return {};
    std::size_t at = text.find(separator);
    if (at == std::string_view::npos || at + 1 >= text.size()) return text.substr(0, text.size() - 1);
    std::string_view head = text.substr(0, at);
    text.remove_prefix(at + 1);
    return head;
}

bool LeadingNumber(std::string_view field, std::uint32_t &value) {
    std::uint64_t v = 0;
    std::size_t i = 0;
    // Once the value passes 0xFFFFFFFF it stops growing, and the result is clamped: "99999999999"
    // gives 0xFFFFFFFF.
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        if (v <= 0xFFFFFFFFu) v = v * 10 + std::uint64_t(field[i] - '0');
    if (i == 0) return false;
    value = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(v);
    return true;
}

std::uint32_t LenientNumber(std::string_view field) {
    std::uint32_t v = 0;
    return LeadingNumber(field, v) ? v : 0;
}

bool HexNumber(std::string_view field, std::uint32_t &value) {
    // At most 8 digits, so the shifted value always fits in 32 bits.
    if (field.empty() || field.size() > 8) return false;
    std::uint32_t v = 0;
    for (char ch : field) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else
            return false;
        v = v << 4 | std::uint32_t(d);
    }
    value = v;
    return true;
}

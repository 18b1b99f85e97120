/*
 * Turns default-model watch rows into the six cell texts of the grid. WatchDebugCells gathers the
 * mark, value, address, memory and type texts. WatchValueText dispatches on the type code and
 * sends scalars to ScalarValueText, which masks the raw bits to the type's width and prints them
 * as hex, binary or decimal, with floats going through WatchFloatText. Type names and the unfold
 * test read the shared pointer, array and structure tables. WatchTypeText recurses through pointer
 * and array targets, and deeper levels past MaxTypeDepth print "...".
 */
#include "app/debuginfo/WatchText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/debuginfo/WatchMemory.h"
#include "app/model/vars.h"

namespace {

// "0x" then at least `digits` upper-case hex digits, zero-padded: Hex(0x1F, 4) gives "0x001F".
// Sixteen bytes hold "0x", eight digits and the terminator for any 32-bit value.
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Exactly `digits` characters, most significant bit first, and bits above them are dropped:
// Binary(5, 8) gives "00000101".
std::string Binary(std::uint32_t value, int digits) {
    std::string text;
    for (int i = digits - 1; i >= 0; --i)
        text += (value >> i) & 1 ? '1' : '0';
    return text;
}

std::string CharSuffix(std::uint32_t byte) {
    return " '" + WatchCharacter(std::uint8_t(byte)) + "'";
}

} // namespace

std::string WatchCharacter(std::uint8_t byte) {
    // Printable ASCII, 0x20 to 0x7E, stands for itself.
    if (byte >= 0x20 && byte < 0x7F) return std::string(1, char(byte));
    // A control character (below 0x20, 0x7F, and Latin-1's 0x80 to 0x9F) would break the cell's text.
    if (byte < 0xA0) return ".";
    return std::string(1, char(byte)); // the Latin-1 character: the grid reads its texts as Latin-1
}

std::string WatchFloatText(std::uint32_t bits, char decimalSeparator) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    // The sign comes from the raw sign bit, so a NaN with that bit set reads "-NAN".
    const bool negative = bits & 0x80000000u;
    if (std::isinf(f)) return negative ? "-INF" : "INF";
    if (std::isnan(f)) return negative ? "-NAN" : "NAN";
    char text[48];
    // The comparison is also true for -0.0, so it prints as +0 and never gets a minus sign.
    std::snprintf(text, sizeof text, "%.6E", double(f == 0.0f ? 0.0f : f));
    std::string s = text;
    const std::size_t e = s.find('E');
    std::string mantissa = s.substr(0, e);
    if (std::size_t dot = mantissa.find('.'); dot != std::string::npos) mantissa[dot] = decimalSeparator;
    // "%E" always writes a sign after the E, so the sign is at e + 1 and the exponent digits
    // follow it.
    const char sign = s[e + 1];
    std::string digits = s.substr(e + 2);
    // Leading exponent zeros are stripped but one digit always stays: "E+00" becomes "E+0" and
    // "E-05" becomes "E-5".
    while (digits.size() > 1 && digits[0] == '0')
        digits.erase(0, 1);
    return mantissa + "E" + sign + digits;
}

std::string ScalarValueText(std::uint8_t code, std::uint32_t v, std::uint8_t format, const char *binarySuffix,
                            char decimalSeparator) {
    const std::string b = binarySuffix;
    switch (code) {
    case T_SCHAR:
    case T_UCHAR: {
        // Only the low byte counts, and the signed form goes through int8_t, so 0xFF reads "-1" as
        // signed and "255" as unsigned. The quoted character follows every format, hex and binary
        // too.
        v &= 0xFF;
        const std::string number = format == AS_HEX   ? Hex(v, 2)
                                   : format == AS_BIN ? Binary(v, 8) + b
                                   : code == T_SCHAR  ? std::to_string(std::int8_t(v))
                                                      : std::to_string(v);
        return number + CharSuffix(v);
    }
    case T_SINT:
    case T_UINT:
        // Example: 0xFFFF reads "-1" as T_SINT and "65535" as T_UINT in decimal.
        v &= 0xFFFF;
        if (format == AS_HEX) return Hex(v, 4);
        if (format == AS_BIN) return Binary(v, 16) + b;
        return code == T_SINT ? std::to_string(std::int16_t(v)) : std::to_string(v);
    case T_SLONG:
    case T_ULONG:
    // Void is shown as a 32-bit long. A float's hex and binary forms show its raw bits.
    case T_VOID:
    case T_FLOAT:
        if (format == AS_HEX) return Hex(v, 8);
        if (format == AS_BIN) return Binary(v, 32) + b;
        if (code == T_FLOAT) return WatchFloatText(v, decimalSeparator);
        return code == T_SLONG ? std::to_string(std::int32_t(v)) : std::to_string(v);
    default:
        return "";
    }
}

bool WatchTypeUnfolds(std::uint8_t code, std::uint32_t index) {
    switch (code) {
    case T_POINTERS:
        return index < DebugPointerTypes.size();
    case T_ARRAYS:
        return index < DebugArrayTypes.size();
    case T_STRUCTURE:
        // A structure unfolds only when its member-list index is in the tables as well, since
        // unfolding reads that list.
        return index < DebugStructTypes.size() &&
               DebugStructTypes[index].MembersIndex < DebugMemberLists.size();
    default:
        return false;
    }
}

std::string WatchValueText(const WatchType &row, char decimalSeparator) {
    switch (row.TypeCode) {
    case T_BIT:
        // Any nonzero Data reads TRUE.
        return row.Value.Kind == WV_EMPTY ? "?" : row.Value.Data ? "TRUE" : "FALSE";
    case T_POINTERS: {
        const DebugPointerType *p = DebugPointerOf(row.TypeIndex);
        if (!p || p->Size < 1 || p->Size > 3 || row.Value.Kind == WV_EMPTY) return "?";
        // The mask keeps only the pointer's own bytes: size 2 keeps 0xFFFF and prints four digits,
        // such as "0x1234", and size 3 keeps 24 bits in six digits.
        return Hex(row.Value.Data & (0xFFFFFFu >> (8 * (3 - p->Size))), 2 * p->Size);
    }
    case T_ARRAYS:
        // Arrays and structures show only a placeholder, because their elements appear in the rows
        // they unfold into.
        return row.TypeIndex < DebugArrayTypes.size() ? "[..]" : "?";
    case T_STRUCTURE:
        return row.TypeIndex < DebugStructTypes.size() ? "{..}" : "?";
    case T_SCHAR:
    case T_UCHAR:
    case T_SINT:
    case T_UINT:
    case T_SLONG:
    case T_ULONG:
    case T_FLOAT:
    case T_VOID:
        if (row.Value.Kind == WV_EMPTY) return "?";
        return ScalarValueText(row.TypeCode, row.Value.Data, row.DisplayFormat, "B", decimalSeparator);
    default:
        return "";
    }
}

std::string WatchTypeText(std::uint8_t code, std::uint32_t index, unsigned depth) {
    static const char *const names[] = {"bit",          "signed char",     "unsigned char",     "signed int",
                                        "unsigned int", "signed long int", "unsigned long int", "float"};
    if (depth > MaxTypeDepth) return "...";
    // Codes up to T_FLOAT index the names table directly, in the order bit to float.
    if (code <= T_FLOAT) return names[code];
    switch (code) {
    case T_POINTERS:
        if (index >= DebugPointerTypes.size()) return "?";
        // Each level adds a prefix: a pointer to an array of 4 unsigned ints reads "*[4]unsigned
        // int". A table that loops back on itself stops at "..." once depth passes MaxTypeDepth.
        return "*" + WatchTypeText(DebugPointerTypes[index].TargetCode, DebugPointerTypes[index].TargetIndex,
                                   depth + 1);
    case T_ARRAYS:
        if (index >= DebugArrayTypes.size()) return "?";
        return "[" + std::to_string(DebugArrayTypes[index].Count) + "]" +
               WatchTypeText(DebugArrayTypes[index].ElementCode, DebugArrayTypes[index].ElementIndex,
                             depth + 1);
    case T_STRUCTURE:
        if (index >= DebugStructTypes.size()) return "?";
        // Structures are named by their tag and not expanded, so a structure that contains itself
        // ends here.
        return DebugStructTypes[index].TagName.empty() ? "struct" : DebugStructTypes[index].TagName;
    case T_FUNCTIONS:
    case T_VOID:
        return "void";
    default:
        return "";
    }
}

std::string WatchMarkText(const WatchType &row) {
    // A row not in scope can be folded but not unfolded.
    if (!row.Expandable || (row.NotInScope && !row.Expanded)) return " ";
    return row.Expanded ? "-" : "+";
}

WatchCells WatchDebugCells(const WatchType &row, char decimalSeparator) {
    // A bit row's address is a bit address whatever its space; its Memory text is its own space's.
    const std::uint8_t space = row.TypeCode == T_BIT ? std::uint8_t(MS_BIT) : row.Space;
    return {WatchMarkText(row),
            row.Name,
            row.NotInScope ? "not in scope" : WatchValueText(row, decimalSeparator),
            WatchAddressText(row.Address, space),
            MemorySpaceText(row.Address, row.Space),
            WatchTypeText(row.TypeCode, row.TypeIndex)};
}

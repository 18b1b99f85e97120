/*
 * Parses and shows back numbers typed into dialog edit fields. ReadNumberEntry picks the base from
 * a suffix or an x prefix, checks the characters and passes the digits to ReadDigits, which
 * saturates against a limit. The Parse*Entry functions use a byte, word or 24-bit limit and
 * rewrite the field in hex. On failure they complain through the installed dialog toolkit and
 * restore the previous value.
 */
#include "agsi/numberentry.h"

#include "agsi/dialogs.h"

#include <cstdio>

namespace agsi {

const char *const InvalidNumberText =
    "You have entered an invalid number!\nThe previous value will be restored.\nExamples:\n"
    "Binary number: 00010010b\nBinary number: 00010010B\nOctal number: 22o\nOctal number: 22O\n"
    "Decimal number: 18\nHex number: 0x12\nHex number: 0X12\nHex number: 12h\nHex number: 12H\n";
const char *const OutOfRangeText = "You have entered a number that is out of range!\n";

namespace {

constexpr size_t MaxEntryLength = 99;

bool IsOneOf(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}
bool AllOf(std::string_view text, std::string_view set) {
    for (char c : text)
        if (!IsOneOf(c, set)) return false;
    return true;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // 99 is above every base, so any non-digit ends the digit loop in ReadDigits.
    return 99;
}

// Reads digits of the base from the start up to the first other character. The value saturates just
// above the limit, so any larger number, also one beyond 32 bits, stays out of range.
NumberEntry ReadDigits(std::string_view digits, int base, uint32_t limit) {
    uint64_t value = 0;
    size_t count = 0;
    for (; count < digits.size() && DigitValue(digits[count]) < base; ++count) {
        value = value * base + DigitValue(digits[count]);
        // Example, limit 0xFF, text "300": 3, 30, then 300 clamps to 256, and further digits keep
        // clamping to 256, so the result is OutOfRange.
        if (value > limit) value = uint64_t(limit) + 1;
    }
    // A text with no digit before its first other character, such as "h", is Invalid.
    if (count == 0) return {NumberEntry::Invalid, 0};
    if (value > limit) return {NumberEntry::OutOfRange, 0};
    return {NumberEntry::Valid, static_cast<uint32_t>(value)};
}

std::string Hex(const char *format, uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void Complain(const char *caption, const char *text) {
    // Without an installed toolkit, or without either function, the user sees nothing, but the
    // field is still restored.
    if (const DialogToolkit *toolkit = InstalledDialogToolkit()) {
        if (toolkit->beep) toolkit->beep();
        if (toolkit->showError) toolkit->showError(caption, text);
    }
}

int32_t ParseEntry(EditField &edit, uint32_t previous, uint32_t limit, std::string (*format)(uint32_t)) {
    const NumberEntry entry = ReadNumberEntry(edit.Text(), limit);
    switch (entry.status) {
    case NumberEntry::Valid:
        edit.SetText(format(entry.value));
        return static_cast<int32_t>(entry.value);
    case NumberEntry::Invalid:
        Complain("Invalid number", InvalidNumberText);
        break;
    case NumberEntry::OutOfRange:
        Complain("Out of range", OutOfRangeText);
        break;
    }
    // Both failures end here; -1 stays apart from any valid value because the largest limit,
    // 0xFFFFFF, fits in 31 bits.
    edit.SetText(format(previous));
    return -1;
}

} // namespace

NumberEntry ReadNumberEntry(std::string_view text, uint32_t limit) {
    // Characters past the 99th are ignored, so the suffix tests look at the 99th character, not
    // the last one typed.
    std::string t(text.substr(0, MaxEntryLength));
    if (t.empty()) return {NumberEntry::Invalid, 0};
    const char last = t.back();

    // The character check lets an o stand anywhere, and ReadDigits stops at the first one: "22o"
    // reads as 18.
    if (last == 'o' || last == 'O') {
        if (!AllOf(t, "01234567oO")) return {NumberEntry::Invalid, 0};
        return ReadDigits(t, 8, limit);
    }
    // The prefix test looks only at the second character and comes before the b suffix test, so
    // "0x1b" is hex 0x1B, not binary.
    const bool xPrefix = t.size() > 1 && (t[1] == 'x' || t[1] == 'X');
    if (last == 'h' || last == 'H' || xPrefix) {
        if (xPrefix) t[0] = '0'; // whatever stands before the x counts as the 0 of "0x"
        if (!AllOf(t, "0123456789abcdefABCDEFhHxX")) return {NumberEntry::Invalid, 0};
        std::string_view digits = t;
        // In the suffix form the h stays among the digits and ends the loop: "12h" reads as 18.
        if (xPrefix) digits.remove_prefix(2);
        return ReadDigits(digits, 16, limit);
    }
    if (last == 'b' || last == 'B') {
        // The suffix is cut off before the check, so only 0 and 1 may remain: "00010010b" reads as
        // 18.
        std::string_view digits(t.data(), t.size() - 1);
        if (digits.empty() || !AllOf(digits, "01")) return {NumberEntry::Invalid, 0};
        return ReadDigits(digits, 2, limit);
    }
    if (!AllOf(t, "0123456789")) return {NumberEntry::Invalid, 0};
    return ReadDigits(t, 10, limit);
}

std::string FormatByte(uint32_t value) {
    return Hex("0x%02X", value);
}
std::string FormatWord(uint32_t value) {
    return Hex("0x%04X", value);
}
std::string FormatTriByte(uint32_t value) {
    return Hex("0x%06X", value);
}

void FormatByteField(EditField &edit, uint32_t value) {
    edit.SetText(FormatByte(value));
}
void FormatWordField(EditField &edit, uint32_t value) {
    edit.SetText(FormatWord(value));
}
void FormatTriByteField(EditField &edit, uint32_t value) {
    edit.SetText(FormatTriByte(value));
}

int32_t ParseByteEntry(EditField &edit, uint32_t previous) {
    return ParseEntry(edit, previous, 0xFF, FormatByte);
}
int32_t ParseWordEntry(EditField &edit, uint32_t previous) {
    return ParseEntry(edit, previous, 0xFFFF, FormatWord);
}
int32_t ParseTriByteEntry(EditField &edit, uint32_t previous) {
    return ParseEntry(edit, previous, 0xFFFFFF, FormatTriByte);
}

} // namespace agsi

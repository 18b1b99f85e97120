/*
 * Parses and formats the integers and booleans of the INI files and folds ASCII case for name
 * comparisons. ParseInteger rejects a few forms itself, hands the rest to ParseTypedNumber and
 * narrows the result to 32 bits. StrToInt and StrToIntDef wrap it, throwing or falling back to a
 * default.
 */
#include "platform/ini_values.h"

#include "platform/typed_number.h"

namespace platform {

namespace {

// Only ASCII A–Z are lowered and every other byte passes unchanged, so folding never depends on
// the locale.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    // The files' grammar is the typed one without blanks and without the bare "x" prefix.
    std::string_view digits = text;
    // The sign is skipped only for this check; the whole text, sign included, still goes to
    // ParseTypedNumber. For example, "-x10" and "+ 5" are refused here.
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits[0] == ' ' || digits[0] == '\t' || digits[0] == 'x' || digits[0] == 'X')
        return std::nullopt;
    const std::optional<TypedNumber> number = ParseTypedNumber(text);
    if (!number) return std::nullopt;
    // Decimal must fit a signed 32-bit integer; hexadecimal wraps into it, as the 32-bit integer it
    // stands for.
    if (!number->Hex && (number->Value > INT32_MAX || number->Value < INT32_MIN)) return std::nullopt;
    // The value passes through uint32_t, so hexadecimal keeps its low 32 bits as a
    // two's-complement number: "$80000000" becomes INT32_MIN.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number->Value));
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

// The comparison is case-sensitive: "true" and "True" are false.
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
    // Different lengths can never match, so the loop may index both views by the same i.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

} // namespace platform

/*
 * Formats, parses and checks the text of the go-to-address field. Each field object keeps its
 * shown text and the code length. All fields read and write the one global LastGotoAddress, which
 * each constructor and each numeric StartEditing overwrite.
 */
#include "app/disasm/GotoAddress.h"

#include <cstdio>

#include "app/model/vars.h"
#include "platform/ini_values.h"

std::string GotoAddressText(uint32_t address) {
    char text[16];
    // The width is a minimum: a larger value takes more digits, and 16 characters hold "0x" plus
    // all 8 hex digits of any uint32_t.
    std::snprintf(text, sizeof text, IsPc16Bit() ? "0x%04X" : "0x%06X", address);
    return text;
}

int GotoAddressMaxLength() {
    return IsPc16Bit() ? 6 : 8;
}

std::optional<int64_t> ReadGotoAddress(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    // Only a lowercase "x" marks hex, and only with a digit after it: "0X1F" and "0x" are read as
    // decimal and fail on the letter.
    const bool hex = text.size() > 2 && text[0] == '0' && text[1] == 'x';
    if (hex) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    // Every character is still checked after value stops growing. Capping near 2^40 keeps
    // value*16+15 far below the int64_t limit, so a long digit string cannot overflow.
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : -1;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return std::nullopt;
        // Far beyond any code address: the same as a number out of range.
        if (value <= (int64_t(1) << 40)) value = value * (hex ? 16 : 10) + digit;
    }
    // For example, "-0x10" gives -16 and "0x1F" gives 31.
    return negative ? -value : value;
}

std::string GotoNotANumberMessage(std::string_view typed) {
    return platform::NotValidIntegerMessage(typed);
}

uint32_t LastGotoAddress = 0;

namespace {
// One for the program, shared by every dialog, which sets it when it opens: a close keeps it.
const GlobalResetEntry Reset{[] { RestoreStart(LastGotoAddress); }, GlobalResetKind::Program};
} // namespace

GotoAddressField::GotoAddressField(uint32_t address, size_t codeLength)
    : text_(GotoAddressText(address)), codeLength_(codeLength) {
    LastGotoAddress = address;
}

std::optional<uint32_t> GotoAddressField::CodeAddress(std::optional<int64_t> value) const {
    // Valid addresses run from 0 to codeLength_ - 1; with codeLength_ 0, none is valid.
    if (!value || *value < 0 || uint64_t(*value) >= codeLength_) return std::nullopt;
    return uint32_t(*value);
}

bool GotoAddressField::StartEditing(const std::string &typed) {
    const std::optional<int64_t> value = ReadGotoAddress(typed);
    if (!value) return false;
    // A negative number names no address: the last one stays.
    if (*value >= 0 && *value <= int64_t(UINT32_MAX)) LastGotoAddress = uint32_t(*value);
    return true;
}

const std::string &GotoAddressField::Leave(const std::string &typed) {
    const std::optional<uint32_t> address = CodeAddress(ReadGotoAddress(typed));
    text_ = GotoAddressText(address ? *address : LastGotoAddress);
    return text_;
}

GotoOk GotoAddressField::Ok(const std::string &typed) const {
    const std::optional<int64_t> value = ReadGotoAddress(typed);
    if (!value) return {GotoOk::NotANumber, 0};
    const std::optional<uint32_t> address = CodeAddress(value);
    return address ? GotoOk{GotoOk::Show, *address} : GotoOk{GotoOk::Close, 0};
}

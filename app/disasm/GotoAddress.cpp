#include "app/disasm/GotoAddress.h"

#include <cstdio>

#include "app/model/vars.h"

std::string GotoAddressText(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, IsPc16Bit() ? "0x%04X" : "0x%06X", address);
    return text;
}

int GotoAddressMaxLength() {
    return IsPc16Bit() ? 6 : 8;
}

std::optional<uint64_t> ReadGotoAddress(std::string_view text) {
    const bool hex = text.size() > 2 && text[0] == '0' && text[1] == 'x';
    if (hex) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : -1;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return std::nullopt;
        // Far above any code address: the same as a number out of range.
        if (value > (uint64_t(1) << 40)) return value;
        value = value * (hex ? 16 : 10) + uint64_t(digit);
    }
    return value;
}

namespace {
// The address when it lies within code memory.
std::optional<uint32_t> CodeAddress(std::string_view text) {
    const std::optional<uint64_t> value = ReadGotoAddress(text);
    if (!value || *value >= CodeMemory.size()) return std::nullopt;
    return uint32_t(*value);
}
} // namespace

uint32_t LastGotoAddress = 0;

namespace {
// One for the program, shared by every dialog, which sets it when it opens: a close keeps it.
const GlobalResetEntry Reset{[] { RestoreStart(LastGotoAddress); }, GlobalResetKind::Program};
} // namespace

GotoAddressField::GotoAddressField(uint32_t address) : text_(GotoAddressText(address)) {
    LastGotoAddress = address;
}

void GotoAddressField::StartEditing(const std::string &typed) {
    const std::optional<uint64_t> value = ReadGotoAddress(typed);
    // A text that is no number keeps the last address instead of failing the conversion.
    if (value && *value <= UINT32_MAX) LastGotoAddress = uint32_t(*value);
}

const std::string &GotoAddressField::Leave(const std::string &typed) {
    const std::optional<uint32_t> address = CodeAddress(typed);
    text_ = GotoAddressText(address ? *address : LastGotoAddress);
    return text_;
}

std::optional<uint32_t> GotoAddressField::Ok(const std::string &typed) {
    // A text that is no number takes the leaving rule instead of failing the conversion.
    if (!ReadGotoAddress(typed)) return CodeAddress(Leave(typed));
    return CodeAddress(typed);
}

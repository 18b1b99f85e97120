/*
 * Packs, unpacks and reads bit-field layouts, and appends named entries to ModuleTable while it
 * holds fewer than MaxModules.
 */
#include "app/debuginfo/LegacyTypes.h"

#include "app/debuginfo/ReaderSupport.h"
#include "app/model/vars.h"

std::uint32_t PackBitField(const BitFieldType &field) {
    // Position 2, width 3, signed packs to 2 | 2 << 3 | 0x80 = 0x92.
    return std::uint32_t(field.Position & 7) | std::uint32_t((field.Width - 1) & 15) << 3 |
           (field.Signed ? 0x80u : 0u);
}

BitFieldType UnpackBitField(std::uint32_t packed) {
    return {std::uint8_t(packed & 7), std::uint8_t((packed >> 3 & 15) + 1), (packed & 0x80) != 0};
}

std::int32_t BitFieldValue(const BitFieldType &field, std::uint32_t bytes) {
    const std::uint32_t bits = bytes >> field.Position & ((1u << field.Width) - 1);
    const std::uint32_t sign = 1u << (field.Width - 1);
    // Width 3 holding bits 101 (5), signed: sign bit 4 is set, so the value is 5 - 8 = -3.
    return field.Signed && (bits & sign) != 0 ? std::int32_t(bits) - std::int32_t(sign << 1)
                                              : std::int32_t(bits);
}

unsigned BitFieldBytes(const BitFieldType &field) {
    // Position 6 and width 4 span bits 6 to 9: (6 + 4 + 7) / 8 = 2 bytes.
    return (field.Position + field.Width + 7u) / 8u;
}

bool AddLegacyModule(const std::string &name) {
    if (ModuleTable.size() >= MaxModules) return false;
    ModuleTable.push_back({});
    ModuleTable.back().Name = name;
    return true;
}

#pragma once
// Type references of the legacy symbol model, shared by the legacy readers.
#include <cstdint>
#include <vector>

#include "app/model/VexoTypes.h"

// Code 14 of the legacy model: an unknown or unresolved type.
inline constexpr std::uint8_t LT_UNKNOWN = 14;
// Code 11 of the legacy model: a function.
inline constexpr std::uint8_t LT_FUNCTION = 11;
// Code 15 of the legacy model: a CODE symbol of no known type.
inline constexpr std::uint8_t LT_CODE_LABEL = 15;
// Code 16 of the legacy model (SDCC): a structure member that is a bit-field; its type index is its
// layout, packed (PackBitField).
inline constexpr std::uint8_t LT_BIT_FIELD = 16;

// A bit-field: `Width` bits from bit `Position` of the bytes at its member's offset, least significant
// byte first.
struct BitFieldType {
    std::uint8_t Position = 0; // 0 to 7: whole bytes belong to the member's offset
    std::uint8_t Width = 1;    // 1 to 16, as SDCC allows
    bool Signed = false;
};
// One byte: the position in bits 0 to 2, the width less one in bits 3 to 6, the sign in bit 7.
std::uint32_t PackBitField(const BitFieldType &field);
BitFieldType UnpackBitField(std::uint32_t packed);
// Its value in the bytes read from the member's offset (the first in bits 0 to 7).
std::int32_t BitFieldValue(const BitFieldType &field, std::uint32_t bytes);
// How many bytes hold it.
unsigned BitFieldBytes(const BitFieldType &field);

struct LegacyTypeRef {
    std::uint8_t Code = LT_UNKNOWN;
    std::uint32_t Index = 0;
};

// A new module entry (within the 16-bit module limit); false when the limit is reached.
bool AddLegacyModule(const std::string &name);

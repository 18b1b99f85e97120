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

struct LegacyTypeRef {
    std::uint8_t Code = LT_UNKNOWN;
    std::uint32_t Index = 0;
};

// A new module entry (within the 16-bit module limit); false when the limit is reached.
bool AddLegacyModule(const std::string &name);

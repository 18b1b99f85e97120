#pragma once
// The number rule of the driver's set-up dialogs.

#include <cstdint>
#include <string_view>

namespace agdi {

// A number typed into the set-up dialogs' address and byte fields: hexadecimal with a "0x"/"0X" prefix or an
// "h"/"H" suffix, otherwise decimal digits only. Anything else, or a value of `limit` or more, is 0.
uint32_t DialogNumber(std::string_view text, uint32_t limit);

} // namespace agdi

#pragma once
// DriverOptions: the driver's whole configuration as one option string, its parser and its formatter.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace agdi {

// Longest -MF / -MD value kept (the host's path limit, without the zero).
inline constexpr size_t kOptionPathMax = 259;

struct DriverOptions {
    uint32_t flags = 0;    // -O: 0x02 serves XDATA reads from the cache
    uint8_t interface = 0; // -T: 0 WYRL, 1 JTAG
    uint16_t clock = 1;    // -F, MHz
    uint8_t irPrefix = 0, irPostfix = 0, drPrefix = 0, drPostfix = 0; // -IR -IO -DR -DO
    uint32_t waitStates = 0;                                          // -W
    uint32_t readBack = 0;                                            // -L
    uint32_t upload = 0;                                              // -U
    uint32_t codeCache = 0;                                           // -C
    uint32_t excludeEnable = 0, excludeStart = 0, excludeEnd = 0;     // -EE -ES -ED
    uint32_t bankEnable = 0;                                          // -BE
    uint8_t bankCount = 0;                                            // -BX
    uint32_t bankStart = 0, bankEnd = 0, bankSfr = 0;                 // -BS -BK -BR
    std::array<uint8_t, 256> bankSelect{};                            // -B n, one per bank
    std::string flashFile, flashFolder;                               // -MF -MD

    bool operator==(const DriverOptions &) const = default;
};

// Sets the keys that have a parse default, then reads the keys of `text` (the others keep their
// values). Numbers are decimal with an optional sign and saturate at their field's limits; a -MF/-MD
// value ends at a blank unless it is written in double quotes.
void ParseDriverOptions(std::string_view text, DriverOptions &options);

// The option string as the host stores it.
std::string FormatDriverOptions(const DriverOptions &options);

} // namespace agdi

/*
 * Builds a name-to-value table from a linker map by reading it line by line. A line counts as a
 * symbol when its first three tokens are a two-character tag ending in a colon, a value made only
 * of hex digits, and a name. Symbol looks a name up in that table. AreaStart and AreaLength look
 * up the name with an s_ or l_ prefix and fall back to 0.
 */
#include "tests/diff/sdcc_map.h"

#include <fstream>
#include <sstream>

namespace vexo::difftest {

std::optional<SdccMap> SdccMap::Read(const std::string &path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    SdccMap map;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string space, value, name;
        // Symbol lines: a one-letter space tag with a colon, a hex value, the name.
        if (!(fields >> space >> value >> name) || space.size() != 2 || space[1] != ':') continue;
        // Lines with a colon tag whose second token holds any non-hex character are skipped here,
        // so std::stoul below only ever parses hex digits.
        if (value.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) continue;
        // emplace leaves an existing key alone, so when a name appears twice the first value read
        // is the one kept.
        map.symbols_.emplace(name, static_cast<uint32_t>(std::stoul(value, nullptr, 16)));
    }
    return map;
}

std::optional<uint32_t> SdccMap::Symbol(const std::string &name) const {
    auto it = symbols_.find(name);
    if (it == symbols_.end()) return std::nullopt;
    return it->second;
}

uint32_t SdccMap::AreaStart(const std::string &area) const {
    return Symbol("s_" + area).value_or(0);
}

uint32_t SdccMap::AreaLength(const std::string &area) const {
    return Symbol("l_" + area).value_or(0);
}

} // namespace vexo::difftest

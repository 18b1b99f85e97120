// Reads the symbol table of a linker map written by SDCC's sdld (mcs51).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vexo::difftest {

// Symbols of the map's area/global lines ("C:   00000062  _done"), by name.
class SdccMap {
  public:
    // Empty when the file cannot be read.
    static std::optional<SdccMap> Read(const std::string &path);

    std::optional<uint32_t> Symbol(const std::string &name) const;
    // Start and length of a linker area from its s_NAME and l_NAME symbols (0, 0 when absent).
    uint32_t AreaStart(const std::string &area) const;
    uint32_t AreaLength(const std::string &area) const;

  private:
    std::map<std::string, uint32_t> symbols_;
};

} // namespace vexo::difftest

#pragma once
// Pieces shared by the readers: growing the code tables, adding modules and line records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/model/VexoTypes.h"

// Grows (never shrinks) a table to n entries.
template <class Table> void GrowTo(Table &table, std::size_t n) {
    if (table.size() < n) table.resize(n);
}

// Module indexes are 16-bit in the line tables: a file with more modules adds no more.
inline constexpr std::size_t MaxModules = 0x10000;

// The line map entry and line record of one line item.
void StoreLine(SourceIndexTableType &lineMap, CommentsTableType &records, std::uint32_t address,
               std::uint16_t module, std::uint32_t line, bool growLineMap);

#pragma once
// Operations on the debug-information tables that every reader and window shares. The tables
// themselves (both symbol models, LineMap, LineRecords, ModuleTable) live in app/model/vars.h.
#include <cstdint>

#include "app/model/VexoTypes.h"

// Looks for a symbol named "main" (compared in lower case): among the public symbols in the legacy
// model, otherwise among the debug symbols. The address of the last match goes to `address`, which
// is left alone when nothing matches.
bool FindMainAddress(std::uint32_t &address);

// Orders line records by address, descending; records of one address by line, descending; records
// equal in both keep their reading order.
void SortLineRecords(CommentsTableType &records);

// Rebuilds PublicSymbols from the module-level symbols of every module: unique by exact name (the
// first module wins), a static (SDCC) by name in its module; ordered by type code, then by lower-cased
// name (of equal ones, in module order).
void BuildPublicSymbols();

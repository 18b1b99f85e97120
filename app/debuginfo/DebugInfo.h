#pragma once
// The debug information of the loaded program: the tables of the default symbol model and the
// operations that every reader and window share.
#include <cstdint>

// Empties every table of the default symbol model and the debug watch list, and zeroes
// ReentrantStackInfo.
void ClearDebugInfo();

// Looks for a symbol named "main" (compared in lower case): among the public symbols in the legacy
// model, otherwise among the debug symbols. The address of the last match goes to `address`.
bool FindMainAddress(std::uint32_t& address);

#pragma once
// The one way a symbol reaches a watch window, for drops and for "Add Symbol to Watch...": the window of
// the project's symbol model opens first when it is closed, then the symbol is added and shown.
#include <cstddef>
#include <functional>

#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/SymbolTree.h"
#include "app/model/VexoTypes.h"

// The main window's opener of the watch window of the symbol model in use.
extern std::function<void()> OpenWatchWindow;

// A symbol of the default model (DebugGlobalSymbols when `global`).
void AddSymbolToWatchWindow(const DebugSymbolType &symbol, bool global);
// A symbol of the legacy model: module-level, or a local of the function block `function`.
void AddSymbolToWatchWindow(std::size_t module, const LegacySymbolType &symbol,
                            const DebugBlockType *function);
// The symbol of an explorer node (a drop, "Add Symbol to Watch..."); a node naming no data symbol adds
// nothing.
void AddTreeRowToWatchWindow(const SymbolTreeRow &row);

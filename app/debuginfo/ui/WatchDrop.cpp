/*
 * Routes a symbol to the watch window of the symbol model in use, first calling OpenWatchWindow
 * when WatchWinOpen is false. The two AddSymbolToWatchWindow overloads add to the default list or
 * the legacy list, then ask the matching form, if one exists, to show the result.
 * AddTreeRowToWatchWindow picks the symbol out of the global tables by the row's kind and indexes,
 * and adds nothing when any index is out of range.
 */
#include "app/debuginfo/ui/WatchDrop.h"

#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/ui/WatchDebugWin.h"
#include "app/debuginfo/ui/WatchWin.h"
#include "app/model/constants.h"
#include "app/model/vars.h"

// Empty until the main window sets it; while empty, symbols still reach the lists but no window is
// opened.
std::function<void()> OpenWatchWindow;

namespace {

void EnsureOpen() {
    // Does nothing when a window is already open or no opener is set.
    if (!WatchWinOpen && OpenWatchWindow) OpenWatchWindow();
}

} // namespace

void AddSymbolToWatchWindow(const DebugSymbolType &symbol, bool global) {
    EnsureOpen();
    AddWatchDebugSymbol(symbol, global);
    // WatchDebugForm stays null when no default window exists, for example with OpenWatchWindow
    // empty; the symbol is then only in the list.
    if (WatchDebugForm != nullptr) WatchDebugForm->ShowNewRows();
}

void AddSymbolToWatchWindow(std::size_t module, const LegacySymbolType &symbol,
                            const DebugBlockType *function) {
    EnsureOpen();
    // A non-null block makes the watch a local scoped by LocalScope to that block; a module-level
    // symbol gets an empty LegacyScope.
    AddLegacyWatch(module, symbol, function != nullptr,
                   function ? LocalScope(symbol, *function) : LegacyScope{});
    if (WatchForm != nullptr) WatchForm->ShowAddedWatch();
}

void AddTreeRowToWatchWindow(const SymbolTreeRow &row) {
    using Kind = SymbolTreeRow::Kind;
    switch (row.What) {
    case Kind::DebugSymbol:
        if (row.Index < DebugSymbols.size()) AddSymbolToWatchWindow(DebugSymbols[row.Index], false);
        return;
    case Kind::GlobalSymbol:
        if (row.Index < DebugGlobalSymbols.size())
            AddSymbolToWatchWindow(DebugGlobalSymbols[row.Index], true);
        return;
    case Kind::BlockSymbol: {
        if (row.Module >= ModuleTable.size()) return;
        const std::vector<DebugBlockType> &blocks = ModuleTable[row.Module].Blocks;
        // The block and the symbol index are both checked before indexing, so a row that no longer
        // matches the tables adds nothing.
        if (row.Block >= blocks.size() || row.Index >= blocks[row.Block].Symbols.size()) return;
        AddSymbolToWatchWindow(row.Module, blocks[row.Block].Symbols[row.Index],
                               &blocks[FunctionBlock(blocks, row.Block)]);
        return;
    }
    case Kind::Public: {
        // A public symbol is watched as the module-level symbol its entry names: of two modules'
        // statics of one name, each node has an entry of its own.
        if (row.Index >= PublicSymbols.size()) return;
        const PublicSymbolType &entry = PublicSymbols[row.Index];
        if (entry.Module < ModuleTable.size() && entry.SymbolIndex < ModuleTable[entry.Module].Symbols.size())
            AddSymbolToWatchWindow(entry.Module, ModuleTable[entry.Module].Symbols[entry.SymbolIndex],
                                   nullptr);
        return;
    }
    // Rows naming no data symbol add nothing.
    case Kind::None:
    case Kind::LibraryFunction:
        return;
    }
}

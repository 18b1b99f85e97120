/*
 * Builds the symbol explorers' trees as flat rows in tree order, one builder for each
 * debug-information model, and answers what a selected row offers. LegacySymbolRows reads
 * PublicSymbols and ModuleTable and writes each block symbol's TreeIndex. LegacySelection and
 * LegacyJumpAddress match that TreeIndex against a row number, so they need the rows of the latest
 * build. DefaultSymbolRows reorders DebugSymbols and DebugGlobalSymbols in place before it indexes
 * them, so its rows' Index fields hold only against the sorted tables. Ancestry is never stored:
 * RootOf and SymbolRowPath recover it by walking up to rows of smaller Depth.
 */
#include "app/debuginfo/SymbolTree.h"

#include <algorithm>

#include "app/debuginfo/LegacyTypes.h"
#include "app/debuginfo/TextUtil.h"
#include "app/model/vars.h"

namespace {

constexpr int LegacyImages[18] = {8, 11, 14, 12, 15, 13, 16, 10, 2, 5, 7, 3, 0, 0, 18, 17, 0, 0};
constexpr int DefaultImages[18] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 15, 15, 1, 1, 16, 15};

// Maps a type code to a picture through one of the tables; a code of 18 or more gets picture 0.
int ImageOf(const int (&table)[18], std::uint8_t code) {
    return code < 18 ? table[code] : 0;
}

// Legacy type codes: 0..10 data, 11 function and 15 CODE label code.
int LegacyKindOf(std::uint8_t code) {
    if (code <= 10) return 1;
    // Any other code above 10 gives 0, so the selection offers neither Add nor Jump.
    return code == LT_FUNCTION || code == LT_CODE_LABEL ? 2 : 0;
}

// Compares names exactly, case included, across every module, and stops at the first match. A bare
// name therefore cannot tell which module's function it is.
bool IsLibraryFunction(const std::string &name) {
    for (const DebugModuleType &m : ModuleTable)
        for (const LibraryFunctionType &f : m.LibraryFunctions)
            if (f.Name == name) return true;
    return false;
}

// Resolves a public entry to its module's symbol, or to null when either index is out of range, so
// a stale entry gives no jump instead of reading past a table.
const LegacySymbolType *PublicTarget(const PublicSymbolType &p) {
    if (p.Module >= ModuleTable.size() || p.SymbolIndex >= ModuleTable[p.Module].Symbols.size())
        return nullptr;
    return &ModuleTable[p.Module].Symbols[p.SymbolIndex];
}

// The row's root: the nearest row above at depth 0.
std::size_t RootOf(const std::vector<SymbolTreeRow> &rows, std::size_t row) {
    // Row 0 ends the walk whatever its depth. Example: depths 0,1,2,2 give RootOf(3) the steps
    // 3→2→1→0, which returns 0.
    while (row > 0 && rows[row].Depth > 0)
        --row;
    return row;
}

bool UnderGlobals(const std::vector<SymbolTreeRow> &rows, std::size_t row) {
    // Only the first root can be the globals subtree, and only when titled so; in a default tree
    // without globals row 0 is a module, and this gives false.
    return RootOf(rows, row) == 0 && !rows.empty() && rows[0].Text == "Global Symbols";
}

// Sorts the entries among their positions by type code, then lower-cased name; equal keys keep
// their order.
template <class Pick> void SortAmongPositions(std::vector<DebugSymbolType> &table, Pick picked) {
    // The picked entries' positions are kept so the sorted entries go back into exactly those
    // slots, leaving unpicked entries, such as other modules' symbols, where they were.
    std::vector<std::size_t> at;
    std::vector<DebugSymbolType> entries;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (picked(table[i])) {
            at.push_back(i);
            entries.push_back(table[i]);
        }
    // Stable, so "Foo" and "foo" with one type code keep their table order.
    std::stable_sort(entries.begin(), entries.end(), [](const DebugSymbolType &a, const DebugSymbolType &b) {
        if (a.TypeCode != b.TypeCode) return a.TypeCode < b.TypeCode;
        return LowerCase(a.Name) < LowerCase(b.Name);
    });
    for (std::size_t k = 0; k < at.size(); ++k)
        table[at[k]] = entries[k];
}

} // namespace

std::vector<SymbolTreeRow> LegacySymbolRows() {
    std::vector<SymbolTreeRow> rows;
    // The legacy tree always has this root at row 0, even with no public symbols, which
    // UnderGlobals relies on.
    rows.push_back({0, "Global Symbols", -1});
    for (std::size_t i = 0; i < PublicSymbols.size(); ++i)
        rows.push_back({1, PublicSymbols[i].Name, ImageOf(LegacyImages, PublicSymbols[i].TypeCode),
                        SymbolTreeRow::Kind::Public, 0, 0, std::uint32_t(i)});
    for (std::size_t m = 0; m < ModuleTable.size(); ++m) {
        DebugModuleType &module = ModuleTable[m];
        // The module's picture depends only on whether it has library functions.
        rows.push_back({0, module.Name, module.LibraryFunctions.empty() ? 1 : 19});
        // A block's level may skip levels (SDCC counts levels 1, 3, ...): it goes at most one
        // below the block before it, never below a symbol.
        int blockDepth = 0;
        for (std::size_t b = 0; b < module.Blocks.size(); ++b) {
            DebugBlockType &block = module.Blocks[b];
            // Block 0 is the function level: it resets blockDepth to 1, and its row carries the
            // module index that LegacyJumpAddress reads.
            if (block.Number == 0) {
                blockDepth = 1;
                rows.push_back({1, block.Name, 3, SymbolTreeRow::Kind::None, std::uint32_t(m)});
            } else {
                // Example with SDCC's levels: block 0 gives depth 1, block 1 gives min(2,2)=2,
                // block 3 gives min(4,3)=3; a later block 1 then climbs back to min(2,4)=2.
                blockDepth = std::min(block.Number + 1, blockDepth + 1);
                rows.push_back({blockDepth, "Block", 4});
            }
            for (std::size_t s = 0; s < block.Symbols.size(); ++s) {
                LegacySymbolType &symbol = block.Symbols[s];
                // The row number the symbol is about to get; it stays valid only until the rows
                // are rebuilt.
                symbol.TreeIndex = std::uint32_t(rows.size());
                rows.push_back({blockDepth + 1, symbol.Name, ImageOf(LegacyImages, symbol.TypeCode),
                                SymbolTreeRow::Kind::BlockSymbol, std::uint32_t(m), std::uint32_t(b),
                                std::uint32_t(s)});
            }
        }
        // Library functions follow all of the module's blocks, one level below the module.
        for (std::size_t f = 0; f < module.LibraryFunctions.size(); ++f)
            rows.push_back({1, module.LibraryFunctions[f].Name, 3, SymbolTreeRow::Kind::LibraryFunction,
                            std::uint32_t(m), 0, std::uint32_t(f)});
    }
    return rows;
}

int LegacySelection(const std::vector<SymbolTreeRow> &rows, std::size_t row) {
    if (row >= rows.size() || rows[row].Depth == 0) return 0;
    const std::string &text = rows[row].Text;
    const bool globals = UnderGlobals(rows, row);
    // Matched by name alone at any depth, so a non-global row named like a library function offers
    // a jump.
    if (!globals && IsLibraryFunction(text)) return 2;
    int result = 0;
    // Depth-1 rows compare exactly under "Global Symbols" and without regard to case elsewhere.
    // There is no break, so the last matching public entry decides.
    if (rows[row].Depth == 1) {
        for (const PublicSymbolType &p : PublicSymbols)
            if (globals ? p.Name == text : LowerCase(p.Name) == LowerCase(text))
                result = LegacyKindOf(p.TypeCode);
        return result;
    }
    // Deeper rows are block symbols, found through TreeIndex alone; the last match wins.
    for (const DebugModuleType &m : ModuleTable)
        for (const DebugBlockType &b : m.Blocks)
            for (const LegacySymbolType &s : b.Symbols)
                if (s.TreeIndex == row) result = LegacyKindOf(s.TypeCode);
    return result;
}

bool LegacyJumpAddress(const std::vector<SymbolTreeRow> &rows, std::size_t row, std::uint32_t &address) {
    if (row >= rows.size() || rows[row].Depth == 0) return false;
    const std::string &text = rows[row].Text;
    if (rows[row].Depth == 1) {
        const bool globals = UnderGlobals(rows, row);
        // Two modules' static functions of one name are two entries: the node's module is searched
        // first (its own entry's under "Global Symbols"), so that each jumps to its own function.
        const SymbolTreeRow &node = rows[row];
        const bool entry = node.What == SymbolTreeRow::Kind::Public && node.Index < PublicSymbols.size();
        // A public row takes its entry's module; any other depth-1 row takes its own Module field,
        // which function and library-function rows carry.
        const std::uint32_t module = entry ? PublicSymbols[node.Index].Module : node.Module;
        // The first pass takes only the node's module, the second any other, and only code entries
        // whose target resolves count.
        for (const bool ownModule : {true, false})
            for (const PublicSymbolType &p : PublicSymbols) {
                const bool named = globals ? p.Name == text : LowerCase(p.Name) == LowerCase(text);
                const LegacySymbolType *target = PublicTarget(p);
                if (ownModule == (p.Module == module) && named && LegacyKindOf(p.TypeCode) == 2 &&
                    target != nullptr) {
                    address = target->Address;
                    return true;
                }
            }
    }
    // Reached when no public code entry matched. Library functions are then matched by exact name
    // at any depth.
    for (const DebugModuleType &m : ModuleTable)
        for (const LibraryFunctionType &f : m.LibraryFunctions)
            if (f.Name == text) {
                address = f.Address;
                return true;
            }
    // Both name and TreeIndex must match, so a namesake in another block is not taken.
    for (const DebugModuleType &m : ModuleTable)
        for (const DebugBlockType &b : m.Blocks)
            for (const LegacySymbolType &s : b.Symbols)
                if (s.Name == text && s.TreeIndex == row && LegacyKindOf(s.TypeCode) == 2) {
                    address = s.Address;
                    return true;
                }
    return false;
}

std::vector<SymbolTreeRow> DefaultSymbolRows() {
    // Runs on every call. Each module is sorted only within its own positions, so symbols of
    // different modules never trade places.
    for (std::size_t m = 0; m < DebugModules.size(); ++m)
        SortAmongPositions(DebugSymbols, [m](const DebugSymbolType &s) { return s.Module == m; });
    SortAmongPositions(DebugGlobalSymbols, [](const DebugSymbolType &) { return true; });

    std::vector<SymbolTreeRow> rows;
    if (!DebugGlobalSymbols.empty()) {
        // Unlike the legacy tree, this root exists only when there are global symbols.
        rows.push_back({0, "Global Symbols", 14});
        for (std::size_t i = 0; i < DebugGlobalSymbols.size(); ++i)
            rows.push_back({1, DebugGlobalSymbols[i].Name,
                            ImageOf(DefaultImages, DebugGlobalSymbols[i].TypeCode),
                            SymbolTreeRow::Kind::GlobalSymbol, 0, 0, std::uint32_t(i)});
    }
    int depth = 0; // the scope depth of the symbols, not reset between modules
    for (std::size_t m = 0; m < DebugModules.size(); ++m) {
        const BlockType &module = DebugModules[m];
        // Lower-cased once per module, so that addSymbols can drop function symbols that also open
        // a scope.
        std::vector<std::string> scopeNames;
        for (const DebugScopeType &scope : module.Scopes)
            scopeNames.push_back(LowerCase(scope.Name));
        // The symbols of (depth, scope) under a node at tree depth `level`.
        auto addSymbols = [&](int symbolDepth, std::uint32_t scope, int level) {
            for (std::size_t i = 0; i < DebugSymbols.size(); ++i) {
                const DebugSymbolType &s = DebugSymbols[i];
                if (s.Module != m || s.Depth != symbolDepth || s.Scope != scope) continue;
                // A function whose name, regardless of case, matches one of the module's scopes is
                // shown as that scope's node rather than as a leaf.
                if (s.TypeCode == T_FUNCTIONS &&
                    std::find(scopeNames.begin(), scopeNames.end(), LowerCase(s.Name)) != scopeNames.end())
                    continue;
                rows.push_back({level, s.Name, ImageOf(DefaultImages, s.TypeCode),
                                SymbolTreeRow::Kind::DebugSymbol, 0, 0, std::uint32_t(i)});
            }
        };
        rows.push_back({0, module.ModuleName, 0});
        // Module-level symbols are those of depth 0 and scope 0, one level under the module row.
        addSymbols(0, 0, 1);
        int current = 0; // tree depth of the current node; -1 none (the next scope is a root)
        for (std::size_t k = 0; k < module.Scopes.size(); ++k) {
            const DebugScopeType &scope = module.Scopes[k];
            // Kind 2 closes a scope: both counters step back, clamped. current can reach -1,
            // making the next scope a depth-0 row.
            if (scope.Kind == 2) {
                depth = std::max(depth - 1, 0);
                current = std::max(current - 1, -1);
                continue;
            }
            // A kind-0 scope is named with picture 1; any other opening kind is an unnamed "Block"
            // with picture 2.
            SymbolTreeRow node{current + 1, scope.Kind == 0 ? scope.Name : "Block", scope.Kind == 0 ? 1 : 2};
            if (scope.Kind == 0) {
                // A named scope is tied to the first DebugSymbols entry of this module with the
                // same exact name, so its node can be watched or jumped from.
                for (std::size_t i = 0; i < DebugSymbols.size(); ++i)
                    if (DebugSymbols[i].Module == m && DebugSymbols[i].Name == scope.Name) {
                        node.What = SymbolTreeRow::Kind::DebugSymbol;
                        node.Index = std::uint32_t(i);
                        break;
                    }
            }
            rows.push_back(node);
            current = node.Depth;
            ++depth;
            // Scope k's symbols carry Scope k+1, since 0 means module level. Example: the first
            // opening makes current 1 and depth 1, so symbols of depth 1 and scope 1 sit at tree
            // depth 2.
            addSymbols(depth, std::uint32_t(k + 1), current + 1);
        }
    }
    return rows;
}

bool DefaultWatchable(const SymbolTreeRow &row) {
    // Only the two symbol kinds refer to a debug symbol; every other row gives false.
    const std::vector<DebugSymbolType> *table = row.What == SymbolTreeRow::Kind::DebugSymbol ? &DebugSymbols
                                                : row.What == SymbolTreeRow::Kind::GlobalSymbol
                                                    ? &DebugGlobalSymbols
                                                    : nullptr;
    if (table == nullptr || row.Index >= table->size()) return false;
    const std::uint8_t code = (*table)[row.Index].TypeCode;
    // Watchable codes are all those ordered below T_FUNCTIONS.
    return code < T_FUNCTIONS;
}

bool DefaultJumpable(const SymbolTreeRow &row) {
    const std::vector<DebugSymbolType> *table = row.What == SymbolTreeRow::Kind::DebugSymbol ? &DebugSymbols
                                                : row.What == SymbolTreeRow::Kind::GlobalSymbol
                                                    ? &DebugGlobalSymbols
                                                    : nullptr;
    if (table == nullptr || row.Index >= table->size()) return false;
    const std::uint8_t code = (*table)[row.Index].TypeCode;
    return code == T_FUNCTIONS || code == T_VOID || code == T_LABEL;
}

std::uint32_t DefaultSymbolAddress(const SymbolTreeRow &row) {
    const std::vector<DebugSymbolType> &table =
        row.What == SymbolTreeRow::Kind::GlobalSymbol ? DebugGlobalSymbols : DebugSymbols;
    return row.Index < table.size() ? table[row.Index].Address : 0;
}

std::string SymbolRowPath(const std::vector<SymbolTreeRow> &rows, std::size_t row) {
    if (row >= rows.size()) return {};
    std::string path = rows[row].Text;
    int depth = rows[row].Depth;
    // Takes each row above whose depth is below the last one taken. Example: rows "M"0, "f"1,
    // "Block"2, "x"2: row 3 skips row 2, adds "f", then "M", giving "M/f/x".
    for (std::size_t k = row; k-- > 0 && depth > 0;)
        if (rows[k].Depth < depth) {
            depth = rows[k].Depth;
            path = rows[k].Text + "/" + path;
        }
    return path;
}

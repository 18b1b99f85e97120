/*
 * Finds a watch row's symbol again after a program load. WatchScopePath builds the hint of module,
 * function and block nesting under which a symbol is stored. DebugProgramSymbols indexes every
 * watchable global and local symbol once by the pair of name and that path. Find looks a row up by
 * the same pair and uses the row's stored address only when the pair names symbols at more than
 * one place.
 */
#include "app/debuginfo/WatchDebugSymbols.h"

#include <algorithm>

#include "app/debuginfo/TextUtil.h"
#include "app/model/vars.h"

namespace {

// What the symbol explorer offers to watch: no function, label or unknown type.
bool Watchable(const DebugSymbolType &s) {
    return s.TypeCode != T_FUNCTIONS && s.TypeCode != T_VOID && s.TypeCode != T_LABEL &&
           s.TypeCode != T_UNKNOWN;
}

} // namespace

std::string WatchScopePath(const DebugSymbolType &symbol, bool global) {
    // Globals get a fixed prefix instead of a module name, so a global and a module static of the
    // same name never share a key.
    if (global) return ShortString("\\\\Global\\\\" + symbol.Name);
    const std::string module =
        symbol.Module < DebugModules.size() ? DebugModules[symbol.Module].ModuleName : "";
    std::string path = "\\\\" + module + "\\\\";
    if (symbol.Scope == 0 || symbol.Module >= DebugModules.size()) return ShortString(path + symbol.Name);
    const std::vector<DebugScopeType> &scopes = DebugModules[symbol.Module].Scopes;
    // Scope counts from 1 and is clamped to the table, so a Scope past the end uses the module's
    // last scope.
    const std::size_t s = std::min<std::size_t>(symbol.Scope, scopes.size());
    if (s == 0) return ShortString(path + symbol.Name);
    if (scopes[s - 1].Kind == 0) return ShortString(path + scopes[s - 1].Name + "\\\\" + symbol.Name);
    // A nested block scope walks back to the nearest enclosing scope of Kind 0 and then adds one
    // "Block" segment per level above 1. For example, with Depth 3 the path gets two "Block\\"
    // segments between that scope's name and the symbol.
    for (std::size_t k = s - 1; k-- > 0;) {
        if (scopes[k].Kind != 0) continue;
        path += scopes[k].Name + "\\\\";
        for (unsigned level = 1; level < symbol.Depth; ++level)
            path += "Block\\\\";
        return ShortString(path + symbol.Name);
    }
    return ShortString(path);
}

bool DebugProgramHasSymbols() {
    return !DebugSymbols.empty() || !DebugGlobalSymbols.empty();
}

DebugProgramSymbols::DebugProgramSymbols() {
    const auto add = [this](const DebugSymbolType &s, bool global) {
        if (!Watchable(s)) return;
        const DebugWatchSymbol found{&s, global};
        // The key is name plus scope path, and try_emplace keeps the first entry. That first entry
        // becomes First, and globals are visited before locals.
        auto [entry, first] = symbols_.try_emplace({s.Name, WatchScopePath(s, global)});
        Named &n = entry->second;
        if (first) n.First = found;
        // OnePlace turns false only when a later symbol of the same key lands at a new address and
        // space pair. Repeats at a known place change nothing.
        if (n.ByPlace.try_emplace({s.Address, s.Space}, found).second && !first) n.OnePlace = false;
    };
    for (const DebugSymbolType &s : DebugGlobalSymbols)
        add(s, true);
    for (const DebugSymbolType &s : DebugSymbols)
        add(s, false);
}

std::optional<DebugWatchSymbol> DebugProgramSymbols::Find(const WatchType &row) const {
    const auto named = symbols_.find({row.Name, row.ScopePath});
    if (named == symbols_.end()) return std::nullopt;
    // With a single place, the symbol is found even if its address moved since the file was saved.
    if (named->second.OnePlace) return named->second.First;
    const auto at = named->second.ByPlace.find({row.Address, row.Space});
    if (at == named->second.ByPlace.end()) return std::nullopt;
    return at->second;
}

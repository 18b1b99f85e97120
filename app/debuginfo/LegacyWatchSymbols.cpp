#include "app/debuginfo/LegacyWatchSymbols.h"

#include "app/model/vars.h"

namespace {

// FNV-1a: the same check of a name on every platform and in every version.
std::uint32_t NameCheck(const std::string &name) {
    std::uint32_t h = 2166136261u;
    for (const char c : name)
        h = (h ^ std::uint8_t(c)) * 16777619u;
    return h;
}

// Symbols a watch can show: scalars, pointers, arrays and structures (no function, no code label).
bool Watchable(const LegacySymbolType &s) {
    return s.TypeCode <= T_STRUCTURE;
}

std::uint8_t PlaceSpace(const LegacySymbolType &s) {
    return s.NoAddress ? 0xFF : s.Space;
}

// The kinds of module symbol the second spare field names.
constexpr std::uint32_t StaticSymbol = 1;
constexpr std::uint32_t PublicSymbol = 2;

std::uint32_t ModuleCheck(const std::string &name) {
    const std::uint32_t check = NameCheck(name);
    return check != 0 ? check : 1;
}

// Of several symbols one name may mean, the one; of two or more, the one at the stored place.
std::optional<LegacyWatchSymbol> OneOf(const std::vector<LegacyWatchSymbol> &found, std::uint32_t address,
                                       std::uint8_t space) {
    if (found.size() == 1) return found.front();
    for (const LegacyWatchSymbol &f : found)
        if (f.Symbol->Address == address && PlaceSpace(*f.Symbol) == space) return f;
    return std::nullopt;
}

} // namespace

std::size_t FunctionBlock(const std::vector<DebugBlockType> &blocks, std::size_t block) {
    std::size_t function = block;
    while (function > 0 && blocks[function].Name.empty())
        --function;
    return function;
}

WatchSpares SparesOf(const DebugBlockType &function) {
    if (function.CodeEnd == 0) return {};
    const std::uint32_t end = function.CodeEnd + 1;
    // A range the check does not fit beside (no code address goes so high) is named by itself.
    if (function.CodeStart > 0xFFFFFF || function.CodeEnd >= 0x1FFFFFF) return {function.CodeStart, end};
    // Guards against a rebuild that gives a function's whole range, and its local's place, to another
    // function of the same size (two functions swapped): the range alone would name that one.
    const std::uint32_t check = NameCheck(function.Name);
    return {function.CodeStart | (1 + check % 255) << 24, end | ((check >> 8) & 0x7F) << 25};
}

WatchSpares SparesOf(const DebugModuleType &module, const LegacySymbolType &symbol) {
    // Guards against a watch of a static showing another module's static of its name once a relink has
    // moved it: the name and the stored place alone cannot tell them apart.
    return {ModuleCheck(module.Name), symbol.FileScope ? StaticSymbol : PublicSymbol};
}

bool LegacyProgramHasSymbols() {
    for (const DebugModuleType &m : ModuleTable) {
        if (!m.Symbols.empty()) return true;
        for (const DebugBlockType &b : m.Blocks)
            if (!b.Symbols.empty()) return true;
    }
    return false;
}

LegacyProgramSymbols::LegacyProgramSymbols() {
    for (std::size_t m = 0; m < ModuleTable.size(); ++m) {
        const DebugModuleType &module = ModuleTable[m];
        for (const LegacySymbolType &s : module.Symbols) {
            if (!Watchable(s)) continue;
            const LegacyWatchSymbol found{m, &s, nullptr};
            const Place place{s.Address, PlaceSpace(s)};
            auto [entry, first] = globals_.try_emplace(s.Name);
            Global &g = entry->second;
            if (first) g.First = found;
            if (g.ByPlace.try_emplace(place, found).second && !first) g.OnePlace = false;
            g.All.push_back(found);
        }
        for (std::size_t b = 0; b < module.Blocks.size(); ++b) {
            const DebugBlockType &function = module.Blocks[FunctionBlock(module.Blocks, b)];
            for (const LegacySymbolType &s : module.Blocks[b].Symbols) {
                if (!Watchable(s)) continue;
                const LegacyWatchSymbol found{m, &s, &function};
                const Place place{s.Address, PlaceSpace(s)};
                Unnamed &u = unnamed_[{s.Name, place}];
                if (function.CodeEnd != 0) {
                    if (u.Ranged.empty() || u.Ranged.back().Function != &function) u.Ranged.push_back(found);
                    const WatchSpares named = SparesOf(function);
                    locals_.try_emplace({s.Name, place, named.Spare1, named.Spare2}, found);
                    // As a file of an earlier version names it: the range alone.
                    locals_.try_emplace({s.Name, place, function.CodeStart, function.CodeEnd + 1}, found);
                } else if (!u.Unranged) {
                    u.Unranged = true;
                    u.First = found;
                }
            }
        }
    }
}

std::optional<LegacyWatchSymbol> LegacyProgramSymbols::Find(const WatchSymbolType &w) const {
    const Place stored{w.Address, w.Space};
    if (w.Local == 0) {
        const auto g = globals_.find(w.Name);
        if (g == globals_.end()) return std::nullopt;
        if (w.Spare1 != 0 || w.Spare2 != 0) return FindInModule(g->second, w);
        if (g->second.OnePlace) return g->second.First;
        const auto at = g->second.ByPlace.find(stored);
        if (at == g->second.ByPlace.end()) return std::nullopt;
        return at->second;
    }
    if (w.Spare1 != 0 || w.Spare2 != 0) {
        const auto l = locals_.find({w.Name, stored, w.Spare1, w.Spare2});
        if (l == locals_.end()) return std::nullopt;
        return l->second;
    }
    // A file that names no function: where functions have ranges the PC's decides (FunctionsHolding).
    const auto u = unnamed_.find({w.Name, stored});
    if (u == unnamed_.end() || !u->second.Ranged.empty() || !u->second.Unranged) return std::nullopt;
    return u->second.First;
}

std::optional<LegacyWatchSymbol> LegacyProgramSymbols::FindInModule(const Global &named,
                                                                    const WatchSymbolType &w) const {
    std::vector<LegacyWatchSymbol> own, publics;
    for (const LegacyWatchSymbol &s : named.All) {
        if (ModuleCheck(ModuleTable[s.Module].Name) == w.Spare1) own.push_back(s);
        if (!s.Symbol->FileScope) publics.push_back(s);
    }
    // A public global is the one of its name in whichever module defines it now.
    if (w.Spare2 == PublicSymbol && !publics.empty()) return OneOf(publics, w.Address, w.Space);
    if (w.Spare2 == StaticSymbol || w.Spare2 == PublicSymbol) return OneOf(own, w.Address, w.Space);
    return std::nullopt; // spares this debugger does not write for a module's symbol (edited by hand)
}

std::vector<LegacyWatchSymbol> LegacyProgramSymbols::FunctionsHolding(const WatchSymbolType &w) const {
    if (w.Local == 0 || w.Spare1 != 0 || w.Spare2 != 0) return {};
    const auto u = unnamed_.find({w.Name, Place{w.Address, w.Space}});
    return u == unnamed_.end() ? std::vector<LegacyWatchSymbol>{} : u->second.Ranged;
}

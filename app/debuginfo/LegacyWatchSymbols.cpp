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

} // namespace

std::size_t FunctionBlock(const std::vector<DebugBlockType> &blocks, std::size_t block) {
    std::size_t function = block;
    while (function > 0 && blocks[function].Name.empty())
        --function;
    return function;
}

FunctionSpares SparesOf(const DebugBlockType &function) {
    if (function.CodeEnd == 0) return {};
    const std::uint32_t end = function.CodeEnd + 1;
    // A range the check does not fit beside (no code address goes so high) is named by itself.
    if (function.CodeStart > 0xFFFFFF || function.CodeEnd >= 0x1FFFFFF) return {function.CodeStart, end};
    // Guards against a rebuild that gives a function's whole range, and its local's place, to another
    // function of the same size (two functions swapped): the range alone would name that one.
    const std::uint32_t check = NameCheck(function.Name);
    return {function.CodeStart | (1 + check % 255) << 24, end | ((check >> 8) & 0x7F) << 25};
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
        }
        for (std::size_t b = 0; b < module.Blocks.size(); ++b) {
            const DebugBlockType &function = module.Blocks[FunctionBlock(module.Blocks, b)];
            for (const LegacySymbolType &s : module.Blocks[b].Symbols) {
                if (!Watchable(s)) continue;
                const LegacyWatchSymbol found{m, &s, &function};
                const Place place{s.Address, PlaceSpace(s)};
                Unnamed &u = unnamed_[{s.Name, place}];
                if (function.CodeEnd != 0) {
                    u.Ranged = true;
                    const FunctionSpares named = SparesOf(function);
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
    // A file that names no function cannot say which function's local it means where functions have
    // ranges: only a program that knows none binds it.
    const auto u = unnamed_.find({w.Name, stored});
    if (u == unnamed_.end() || u->second.Ranged || !u->second.Unranged) return std::nullopt;
    return u->second.First;
}

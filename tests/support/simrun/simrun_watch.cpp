/*
 * Turns simrun's --watch, --watch-file and --save-watch options into watches on whichever debug
 * model is active, with LegacySymbolMode choosing between the legacy rows and the default
 * WatchDebugList, and prints them as key=value lines. ParseExpr turns each EXPR into a symbol plus
 * the row names to unfold to. The model's Add function adds the symbol as a new watch, and the
 * path walk then expands one row per step, searching the rebuilt list for the next name.
 * TakeWatchOption runs while the arguments are read, LoadRunWatchFile before the run, and
 * PrintRunWatches after it.
 */
#include "simrun_watch.h"

#include <cstdio>
#include <optional>

#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/WatchDebugList.h"
#include "app/debuginfo/WatchText.h"
#include "app/model/vars.h"

namespace {

// EXPR: stars, a symbol ("NAME", "MODULE:NAME", "FUNCTION/NAME#K") and selectors ("[K]", ".M", "->M").
struct WatchExpr {
    unsigned stars = 0;
    std::string module, function, name;
    unsigned nth = 1;
    std::vector<std::string> steps; // child names to unfold to, without indentation and marks' spaces
};

// Steps hold no spaces, so row names are compared with every space removed; indentation and the
// spaces inside marks then do not matter.
std::string NoSpaces(std::string s) {
    std::erase(s, ' ');
    return s;
}

// Returns nullopt for an empty name, a #K that is 0 or does not begin with digits, an unclosed
// '[', a '-' that does not start "->", or a '.' or "->" with no member. Example: "*p->x[2]" gives
// stars 1, name p and steps "|-->*", "|-->x", "[2]", "|-->*"; the leading stars are unfolded last,
// after every selector.
std::optional<WatchExpr> ParseExpr(const std::string &text) {
    WatchExpr e;
    std::size_t i = 0;
    while (i < text.size() && text[i] == '*') {
        ++e.stars;
        ++i;
    }
    // The symbol ends at the first selector character; a '-' that does not begin "->" is rejected
    // later, in the selector loop.
    const std::size_t end = text.find_first_of("[.-", i);
    std::string head = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
    // #K picks the K-th match (default 1); std::stoul throws on text that does not begin with
    // digits, and the throw becomes a failed parse.
    if (std::size_t hash = head.find('#'); hash != std::string::npos) {
        try {
            e.nth = unsigned(std::stoul(head.substr(hash + 1)));
        } catch (...) {
            return std::nullopt;
        }
        head.resize(hash);
    }
    // A ':' is checked first, so a head that contains both ':' and '/' is split only as
    // MODULE:NAME.
    if (std::size_t colon = head.find(':'); colon != std::string::npos) {
        e.module = head.substr(0, colon);
        head = head.substr(colon + 1);
    } else if (std::size_t slash = head.find('/'); slash != std::string::npos) {
        e.function = head.substr(0, slash);
        head = head.substr(slash + 1);
    }
    e.name = head;
    if (e.name.empty() || e.nth == 0) return std::nullopt;
    std::string rest = end == std::string::npos ? "" : text.substr(end);
    while (!rest.empty()) {
        if (rest[0] == '[') {
            const std::size_t close = rest.find(']');
            if (close == std::string::npos) return std::nullopt;
            // A subscript step keeps its brackets, e.g. "[2]", and must equal a whole despaced row
            // name.
            e.steps.push_back(rest.substr(0, close + 1));
            rest = rest.substr(close + 1);
            continue;
        }
        const bool arrow = rest.rfind("->", 0) == 0;
        if (!arrow && rest[0] != '.') return std::nullopt;
        rest = rest.substr(arrow ? 2 : 1);
        const std::size_t stop = rest.find_first_of("[.-");
        const std::string member = rest.substr(0, stop);
        if (member.empty()) return std::nullopt;
        // An arrow first unfolds the pointer's "*" row and then the member under it, so "->m" adds
        // two steps where ".m" adds one.
        if (arrow) e.steps.push_back("|-->*");
        e.steps.push_back("|-->" + member);
        rest = stop == std::string::npos ? "" : rest.substr(stop);
    }
    for (unsigned k = 0; k < e.stars; ++k)
        e.steps.push_back("|-->*");
    return e;
}

// Prints the six keys of watch n (1-based), one line each, in a fixed order.
void Print(std::size_t n, const std::string &expr, const std::string &value, const std::string &hex,
           const std::string &address, const std::string &memory, const std::string &type) {
    std::printf(
        "watch%zu.expr=%s\nwatch%zu.value=%s\nwatch%zu.hex=%s\nwatch%zu.address=%s\nwatch%zu.memory=%s\n"
        "watch%zu.type=%s\n",
        n, expr.c_str(), n, value.c_str(), n, hex.c_str(), n, address.c_str(), n, memory.c_str(), n,
        type.c_str());
}

// ---- the legacy model

bool AddLegacy(const WatchExpr &e) {
    // With a function given, the module part is ignored. Every module's blocks named like the
    // function are searched, together with the unnamed blocks that follow each one. Matches are
    // counted across all of them, and the nth is added as a local watch scoped to the function's
    // block.
    if (!e.function.empty()) {
        unsigned seen = 0;
        for (std::size_t m = 0; m < ModuleTable.size(); ++m) {
            const std::vector<DebugBlockType> &blocks = ModuleTable[m].Blocks;
            for (std::size_t f = 0; f < blocks.size(); ++f) {
                if (blocks[f].Name != e.function) continue;
                // The b == f test admits the named block itself; later blocks are taken only while
                // they are unnamed, so the walk stops at the next named block.
                for (std::size_t b = f; b < blocks.size() && (b == f || blocks[b].Name.empty()); ++b)
                    for (const LegacySymbolType &s : blocks[b].Symbols)
                        if (s.Name == e.name && ++seen == e.nth) {
                            AddLegacyWatch(m, s, true, LocalScope(s, blocks[f]));
                            return true;
                        }
            }
        }
        return false;
    }
    // Without a function, nth is not used: the first symbol with the name and a TypeCode up to
    // T_STRUCTURE, in the named module or in any module, becomes a global watch.
    for (std::size_t m = 0; m < ModuleTable.size(); ++m) {
        if (!e.module.empty() && ModuleTable[m].Name != e.module) continue;
        for (const LegacySymbolType &s : ModuleTable[m].Symbols)
            if (s.Name == e.name && s.TypeCode <= T_STRUCTURE) {
                AddLegacyWatch(m, s, false);
                return true;
            }
    }
    return false;
}

// The row (1-based) the steps lead to from the newest watch, unfolding on the way; 0 when one is missing.
std::uint32_t LegacyPath(const WatchExpr &e) {
    BuildLegacyWatchRows();
    std::uint32_t row = LegacyWatches.WatchList.back().Row;
    // Each step unfolds the current row, rebuilds the rows and takes the first row after it whose
    // despaced name equals the step. The search runs to the end of the list, not only over
    // children. Example: row 3 is unfolded and "|-->x" is found at index 4, giving row 5.
    for (const std::string &step : e.steps) {
        if (!ToggleLegacyRow(row)) return 0;
        const std::vector<LegacyWatchRow> rows = BuildLegacyWatchRows();
        std::uint32_t found = 0;
        for (std::size_t r = row; r < rows.size() && !found; ++r)
            if (NoSpaces(rows[r].Name) == step) found = std::uint32_t(r + 1);
        if (!found) return 0;
        row = found;
    }
    return row;
}

std::string LegacyWatch(std::size_t n, const std::string &text) {
    const std::optional<WatchExpr> e = ParseExpr(text);
    if (!e || !AddLegacy(*e)) return "--watch " + text + " names no symbol";
    const std::uint32_t row = LegacyPath(*e);
    if (row == 0) return "--watch " + text + " names no element";
    const LegacyWatchRow shown = BuildLegacyWatchRows()[row - 1];
    std::string hex = shown.Value;
    // Hex is read by switching the item to AS_HEX, rebuilding and switching back to AS_DEFAULT;
    // when the switch fails, hex repeats the default value.
    if (SetLegacyFormat(shown.Item, AS_HEX)) {
        hex = BuildLegacyWatchRows()[row - 1].Value;
        SetLegacyFormat(shown.Item, AS_DEFAULT);
    }
    Print(n, text, shown.Value, hex, shown.Address, shown.Memory, shown.Type);
    return "";
}

// ---- the default model

bool AddDefault(const WatchExpr &e) {
    // Global symbols are tried first, and only for a bare NAME; the first one with that name wins,
    // and nth is not used.
    if (e.function.empty() && e.module.empty())
        for (const DebugSymbolType &s : DebugGlobalSymbols)
            if (s.Name == e.name) {
                AddWatchDebugSymbol(s, true);
                return true;
            }
    unsigned seen = 0;
    for (const DebugSymbolType &s : DebugSymbols) {
        // Symbols whose Module index lies outside DebugModules are skipped before that index is
        // used.
        if (s.Name != e.name || s.Module >= DebugModules.size()) continue;
        if (!e.module.empty() && DebugModules[s.Module].ModuleName != e.module) continue;
        if (e.function.empty()) {
            // Without a function, only Scope 0 symbols count, and the first such match is taken.
            if (s.Scope != 0) continue;
        } else {
            const std::vector<DebugScopeType> &scopes = DebugModules[s.Module].Scopes;
            std::string function;
            // Walks down from index min(Scope, size) - 1 to the nearest scope of Kind 0 and takes
            // its name as the enclosing function; the name stays empty when no such scope is
            // found.
            for (std::size_t k = std::min<std::size_t>(s.Scope, scopes.size()); k-- > 0;)
                if (scopes[k].Kind == 0) {
                    function = scopes[k].Name;
                    break;
                }
            // Only matches inside that function advance seen, so "main/i#2" takes the second i
            // whose enclosing Kind 0 scope is named main.
            if (s.Scope == 0 || function != e.function || ++seen != e.nth) continue;
        }
        AddWatchDebugSymbol(s, false);
        return true;
    }
    return false;
}

std::string DefaultWatch(std::size_t n, const std::string &text) {
    const std::optional<WatchExpr> e = ParseExpr(text);
    if (!e || !AddDefault(*e)) return "--watch " + text + " names no symbol";
    // The new watch is taken to be the last entry. Each step unfolds the current entry and takes
    // the first later entry whose despaced name matches. A found value of 0 means none, and it
    // never clashes with a real hit because the search starts at index + 1.
    std::size_t index = WatchDebugList.size() - 1;
    for (const std::string &step : e->steps) {
        if (!ToggleWatchExpansion(index)) return "--watch " + text + " names no element";
        std::size_t found = 0;
        for (std::size_t r = index + 1; r < WatchDebugList.size() && !found; ++r)
            if (NoSpaces(WatchDebugList[r].Name) == step) found = r;
        if (!found) return "--watch " + text + " names no element";
        index = found;
    }
    // The row is copied, so setting AS_HEX changes only the copy used for the hex cell and leaves
    // the list's own format as it was.
    WatchType row = WatchDebugList[index];
    const WatchCells cells = WatchDebugCells(row);
    row.DisplayFormat = AS_HEX;
    Print(n, text, cells.Value, WatchDebugCells(row).Value, cells.Address, cells.Memory, cells.Type);
    return "";
}

} // namespace

// Returns false, with i untouched, when argv[i] is none of the three options. Otherwise returns
// true with i moved onto the value, or with error set when no value follows. --watch values
// accumulate, while --watch-file and --save-watch keep the last value given.
bool TakeWatchOption(int argc, char **argv, int &i, WatchRunOptions &options, std::string &error) {
    const std::string arg = argv[i];
    std::string *target = arg == "--watch-file"   ? &options.file
                          : arg == "--save-watch" ? &options.save
                                                  : nullptr;
    if (arg != "--watch" && !target) return false;
    if (i + 1 >= argc) {
        error = arg + " needs a value";
        return true;
    }
    if (target)
        *target = argv[++i];
    else
        options.exprs.push_back(argv[++i]);
    return true;
}

// With no file given, the result counts as loaded; otherwise it is whether the active model's
// loader reports Loaded.
bool LoadRunWatchFile(const WatchRunOptions &options) {
    if (options.file.empty()) return true;
    return LegacySymbolMode ? LoadWatchList(options.file) == LegacyFileResult::Loaded
                            : LoadWatchDebugList(options.file) == WatchFileResult::Loaded;
}

std::string PrintRunWatches(const WatchRunOptions &options, bool fileRefused) {
    if (!LegacySymbolMode) WatchDebugRunUpdate();
    // Watches are numbered from 1 in argument order. The first EXPR that fails ends the printing
    // and its message is returned; the watches before it are already printed.
    for (std::size_t n = 0; n < options.exprs.size(); ++n) {
        const std::string error =
            LegacySymbolMode ? LegacyWatch(n + 1, options.exprs[n]) : DefaultWatch(n + 1, options.exprs[n]);
        if (!error.empty()) return error;
    }
    // The file's rows are printed after the --watch additions, so they include those watches and
    // their unfolded rows.
    if (!options.file.empty()) {
        if (fileRefused) {
            std::printf("watch_file=refused\n");
        } else if (LegacySymbolMode) {
            std::size_t n = 0;
            for (const LegacyWatchRow &r : BuildLegacyWatchRows())
                std::printf("row.%zu=%s|%s|%s|%s|%s\n", ++n, r.Name.c_str(), r.Value.c_str(),
                            r.Address.c_str(), r.Memory.c_str(), r.Type.c_str());
        } else {
            std::size_t n = 0;
            for (const WatchType &row : WatchDebugList) {
                const WatchCells c = WatchDebugCells(row);
                std::printf("row.%zu=%s|%s|%s|%s|%s\n", ++n, c.Name.c_str(), c.Value.c_str(),
                            c.Address.c_str(), c.Memory.c_str(), c.Type.c_str());
            }
        }
    }
    // Saving comes last, so the saved list also holds the watches and expansions added above.
    if (!options.save.empty()) {
        const bool saved = LegacySymbolMode ? SaveWatchList(options.save) : SaveWatchDebugList(options.save);
        if (!saved) return "cannot write '" + options.save + "'";
    }
    return "";
}

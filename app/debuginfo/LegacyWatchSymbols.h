#pragma once
// A legacy watch read back from a file, found again among the symbols of the program loaded now: the
// module symbol of its name in the module the file names, or the local of the function it names.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/model/VexoTypes.h"
#include "app/model/WatchTypes.h"

// The function a module's block (below blocks.size()) belongs to: the named block at or before it
// (block 0 when none is).
std::size_t FunctionBlock(const std::vector<DebugBlockType> &blocks, std::size_t block);

// What the spare fields of a watch file carry; 0 and 0 name nothing (as another program, or a version
// of this one before they were used, writes them):
//  - for a local, its function: the first address and the end (exclusive), with a check of the
//    function's name above the address bits (bits 24 to 31 of the first, never 0, and 25 to 31 of the
//    end); a file of an earlier version names the range alone (bits 24 to 31 of the first 0);
//  - for a module's symbol, its module: a check of the module's name (never 0), then 1 for a static of
//    the module or 2 for a public global.
struct WatchSpares {
    std::uint32_t Spare1 = 0;
    std::uint32_t Spare2 = 0;
    bool operator==(const WatchSpares &) const = default;
};
// The spares of a function whose code range the program knows; 0 and 0 for one it does not know.
WatchSpares SparesOf(const DebugBlockType &function);
// The spares of a symbol of the module.
WatchSpares SparesOf(const DebugModuleType &module, const LegacySymbolType &symbol);

// Whether any module of the program holds a symbol (a HEX or BIN program holds none).
bool LegacyProgramHasSymbols();

struct LegacyWatchSymbol {
    std::size_t Module = 0;
    const LegacySymbolType *Symbol = nullptr;
    const DebugBlockType *Function = nullptr; // a local's function; null for a module symbol
};

// The symbols of ModuleTable by name, read once for a whole watch list; ModuleTable must not change
// while this lives.
class LegacyProgramSymbols {
  public:
    LegacyProgramSymbols();

    // The symbol a watch of the file means, or none:
    //  - a module's symbol (Local 0) whose spares name its module: for a static, the symbol of its name
    //    in that module; for a public global, the public symbol of its name, or where none is public its
    //    module's; of several, the one at the stored place; spares of another form name nothing;
    //  - a module's symbol whose spares name nothing: the module symbol of its name; of several at
    //    different places (statics of two modules), the one at the stored place;
    //  - a local: the local of its name at the stored place (address and space) in the function the
    //    spare fields name by its whole range and name; where they name no function, the one of a
    //    program that knows no function range, as a watch added there has none (FunctionsHolding gives
    //    the others).
    std::optional<LegacyWatchSymbol> Find(const WatchSymbolType &watch) const;

    // The locals a local of a file that names no function (spares 0) may be: in each function of a known
    // range, the first local of its name at the stored place, in module and block order.
    std::vector<LegacyWatchSymbol> FunctionsHolding(const WatchSymbolType &watch) const;

  private:
    using Place = std::pair<std::uint32_t, std::uint8_t>; // address, space (0xFF: none known)
    struct Global {
        LegacyWatchSymbol First;
        bool OnePlace = true;
        std::map<Place, LegacyWatchSymbol> ByPlace; // the first at each place
        std::vector<LegacyWatchSymbol> All;         // in module order
    };
    struct Unnamed {
        LegacyWatchSymbol First; // the first whose function has no known range
        bool Unranged = false;
        std::vector<LegacyWatchSymbol> Ranged; // the first of each function of a known range
    };
    using LocalKey = std::tuple<std::string, Place, std::uint32_t, std::uint32_t>;

    std::optional<LegacyWatchSymbol> FindInModule(const Global &named, const WatchSymbolType &watch) const;

    std::map<std::string, Global, std::less<>> globals_;
    std::map<LocalKey, LegacyWatchSymbol> locals_; // by name, place and the function's spares
    std::map<std::pair<std::string, Place>, Unnamed> unnamed_;
};

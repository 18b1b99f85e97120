#pragma once
// A default watch row read back from a file, found again among the symbols of the program loaded now
// by the place its scope path names: its module, function and blocks.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/VexoTypes.h"
#include "app/model/WatchTypes.h"

// Where a symbol lives, shown as the hint of its row: "\\Global\\P1", "\\MAIN\\main\\Block\\i"...
std::string WatchScopePath(const DebugSymbolType &symbol, bool global);

// Whether the program has any symbol (a HEX or BIN program has none).
bool DebugProgramHasSymbols();

struct DebugWatchSymbol {
    const DebugSymbolType *Symbol = nullptr;
    bool Global = false; // of DebugGlobalSymbols
};

// The watchable symbols of DebugGlobalSymbols and DebugSymbols by name and scope path, read once for a
// whole watch list; the tables must not change while this lives.
class DebugProgramSymbols {
  public:
    DebugProgramSymbols();

    // The symbol of the row's name whose scope path is the row's (a static of its own module, a local
    // of its own function); of several at different places, the one at the row's stored place.
    std::optional<DebugWatchSymbol> Find(const WatchType &row) const;

  private:
    using Place = std::pair<std::uint32_t, std::uint8_t>; // address, space
    struct Named {
        DebugWatchSymbol First;
        bool OnePlace = true;
        std::map<Place, DebugWatchSymbol> ByPlace; // the first at each place
    };
    std::map<std::pair<std::string, std::string>, Named> symbols_; // by name and scope path
};

#pragma once
// The legacy model's watch list (LegacyWatches): adding symbols with copies of their types, the rows
// of the grid with their nested nodes, the window's commands and the "v2.00" watch file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/debuginfo/LegacyWatchSymbols.h"
#include "app/model/VexoTypes.h"
#include "app/model/WatchTypes.h"

// Copies of one watch's types stop at this many descriptors and this nesting.
inline constexpr std::size_t MaxWatchDescriptors = 4096;
inline constexpr unsigned MaxWatchNesting = 16;
// An array with more nodes than this is not copied (its watch shows "?").
inline constexpr std::uint64_t MaxArrayNodes = 1u << 20;

// Where a local can be read: the code range of its function (SDCC), or always; and what the watch file
// names for the watch: a local's function (Spares 0 and 0: the code range, if any, names it), a module
// symbol's module.
struct LegacyScope {
    LegacyScope(std::uint32_t codeStart = 0, std::uint32_t codeEnd = 0, WatchSpares spares = {})
        : CodeStart(codeStart), CodeEnd(codeEnd), Spares(spares) {}
    std::uint32_t CodeStart;
    std::uint32_t CodeEnd; // inclusive; 0: no limit
    WatchSpares Spares;
};

// The scope rule of a local: locals in registers, on a stack or in the overlay segment hold their value
// only while their function runs; `function` is the block of the function the local belongs to. A local
// of any place belongs to its function: a watch read back from a file binds to that function's only.
LegacyScope LocalScope(const LegacySymbolType &symbol, const DebugBlockType &function);

// Whether the PC is inside the code range a watch of a local keeps (always for the others).
bool LegacyWatchInScope(const WatchSymbolType &watch);

// A local read from a file that names no function takes the local of the function the PC is in (its
// type and range), or is not in scope; every other watch stays as it is. Before a watch is shown.
void FollowThePc(WatchSymbolType &watch);

// Adds a watch of a module's symbol (local 1 for a block symbol) with its own type copies; a module
// symbol's watch names its module in the spare fields.
void AddLegacyWatch(std::size_t module, const LegacySymbolType &symbol, bool local, LegacyScope scope = {});

// The grid's item on a row.
enum class LegacyItemKind : std::uint8_t { None, Watch, ArrayNode, Member, PointerTarget };
struct LegacyWatchItem {
    LegacyItemKind Kind = LegacyItemKind::None;
    std::uint32_t Watch = 0;
    std::uint32_t Descriptor = 0; // array, structure or pointer descriptor
    std::uint32_t Node = 0;       // array node or member index
};

struct LegacyWatchRow {
    std::string Mark, Name, Value, Address, Memory, Type;
    LegacyWatchItem Item;
};

// Rebuilds the rows (row 1 is the first), storing in every shown node the row it went to; nodes not
// shown keep the row they had. With `fetchFromBoard`, a hardware project reads each watch in external
// memory from the board just before it is shown.
std::vector<LegacyWatchRow> BuildLegacyWatchRows(char decimalSeparator = '.', bool fetchFromBoard = false);

// The value texts of the scalar and pointer watches, each for the row it was shown in last.
struct LegacyWatchValue {
    std::uint32_t Row = 0;
    std::string Text;
};
std::vector<LegacyWatchValue> LegacyWatchValues(char decimalSeparator = '.');

// The item a click on the row remembers: a watch, or one level below an unfolded watch (the elements
// of an array, the members of a structure, a pointer's target); deeper rows remember nothing.
LegacyWatchItem LegacyItemAtRow(std::uint32_t row);

// Double-click or "*": flips every node whose stored row is the row, hidden ones too; false when none is.
bool ToggleLegacyRow(std::uint32_t row);
// "Delete": the watches on the row; nested rows remove nothing.
void DeleteLegacyRow(std::uint32_t row);
// The display format of the item ("Default", "Hex", "Binary", "/"); false when it has none.
bool SetLegacyFormat(const LegacyWatchItem &item, std::uint8_t format);
bool CycleLegacyFormat(const LegacyWatchItem &item);
// The item's display format (AS_DEFAULT for an item without one).
std::uint8_t LegacyFormat(const LegacyWatchItem &item);
// The type code of the item, 0xFF when none.
std::uint8_t LegacyItemType(const LegacyWatchItem &item);

// The "v2.00" stream of the lists, and back. Decoding works on a copy: a stream without the header
// changes nothing (false); a damaged watch ends the reading with the watches read before it.
std::vector<std::uint8_t> EncodeLegacyWatches(const LegacyWatchLists &lists);
bool DecodeLegacyWatches(std::span<const std::uint8_t> bytes, LegacyWatchLists &lists);

// Loading: a file that cannot be read changes nothing (Refused); one without the header empties the
// lists (Refused as well). Each watch read shows its symbol as the program loaded now has it (found by
// LegacyProgramSymbols): its place, its type (copied anew, the unfoldings carried over where the type
// keeps them; a watch or member whose type code changed comes folded, in the default format) and its
// scope; a watch whose symbol the program lacks is never in scope. A local of a file
// that names no function shows the local of the function the PC is in (FollowThePc). A program
// without symbols (a HEX or BIN one) leaves every watch at its stored place.
enum class LegacyFileResult { Loaded, Refused };
LegacyFileResult LoadWatchList(const std::string &path);
bool SaveWatchList(const std::string &path);

// The project's watch file: its name upper-cased, cut before the first "VEXO", then "WCH", in its folder.
std::string ProjectWatchFileName(const std::string &projectFile);

// Nodes of an array of these dimensions: the sub-array nodes in pre-order, then the elements.
std::uint64_t ArrayNodeCount(const std::vector<std::uint32_t> &dimensions);
// The node of sub-array i at level (1-based) below the node `parentNode` (ignored at level 1).
std::uint64_t SubArrayNode(const std::vector<std::uint32_t> &dimensions, unsigned level,
                           std::uint64_t parentNode, std::uint64_t i);

// The one external read a rebuild of the grid makes before it shows a watch in XDATA, PDATA or HDATA:
// the whole object at its effective address. Size 0: nothing to read.
struct WatchedObjectRead {
    std::uint32_t Address = 0;
    std::uint32_t Size = 0;
};
WatchedObjectRead WatchedObject(const WatchSymbolType &watch);

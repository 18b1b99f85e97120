#pragma once
// The default model's watch list (WatchDebugList): adding symbols, unfolding rows into child rows,
// the commands of the watch window, the refresh after a debug command and the "v2.02" watch file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/debuginfo/WatchDebugSymbols.h"
#include "app/model/VexoTypes.h"
#include "app/model/WatchTypes.h"

inline constexpr std::size_t WatchRecordSize = 568;
inline constexpr char WatchFileVersion[] = "v2.02";

// Appends a row for a symbol of DebugSymbols (global false) or DebugGlobalSymbols (true) and reads it;
// while a command has the model the row comes without a value (WatchValuesOwed).
void AddWatchDebugSymbol(const DebugSymbolType &symbol, bool global);

// Unfolds or folds the row (a pointer, array or structure whose type the tables hold); false when the
// row does not unfold. The child rows are read as AddWatchDebugSymbol reads.
bool ToggleWatchExpansion(std::size_t index);

// Removes `count` rows from `start` on that carry `token`, with their own children; no other row.
void DeleteChildRows(std::uint32_t token, std::uint32_t count, std::size_t start);

// "Delete": a row the user added, with its children; child rows are not removed alone.
void DeleteWatchRow(std::size_t index);
// "Default", "Hex", "Binary" and the "/" key; bit rows keep their format for "/".
void SetWatchDisplayFormat(std::size_t index, std::uint8_t format);
void CycleWatchDisplayFormat(std::size_t index);

// Reads every row again (children at their parents' new addresses); the result says, per row, whether
// its value changed (shown red after a debug command, not after a reset or a load).
std::vector<bool> WatchDebugRunUpdate();

// A token no row of the list carries.
std::uint32_t NewWatchToken();

// One row as the 568 bytes of the file, and back (the value is masked by its kind; a kind the file
// format does not know gives an empty value).
std::vector<std::uint8_t> EncodeWatchRecord(const WatchType &row);
WatchType DecodeWatchRecord(std::span<const std::uint8_t> record);

// Makes a list read from a file consistent: Expandable from the type, children only below an unfolded
// row with one token per expansion, counts as found, no orphan rows.
void RepairWatchList(std::vector<WatchType> &rows);

enum class WatchFileResult { Loaded, Refused };
// Reads a "v2.02" file. A file without the header, or with no record, leaves the list as it was
// (Refused for a wrong header). Loaded rows are repaired and keep the values the file stored. Where the
// program loaded now has symbols, each watch shows its symbol (found by DebugProgramSymbols) as the
// program has it: its place and type, its rows unfolded anew from that type where they were unfolded
// (read, unless the program left them as they were); a watch whose symbol the program lacks shows
// "not in scope". A program without symbols (a HEX or BIN one) leaves every row at its stored place.
WatchFileResult LoadWatchDebugList(const std::string &path);
// Writes the header and every row; false when the file cannot be written.
bool SaveWatchDebugList(const std::string &path);

#pragma once
// The rows of the two watch windows. The default window's row is also, field by field, the record of
// its watch file; the legacy window keeps its own copies of the type descriptions, so that its file
// is complete without the program.
#include <cstdint>
#include <string>
#include <vector>

// The value a default watch row read last: the kind says which part of Data counts.
enum WatchValueKind : std::uint16_t {
    WV_EMPTY = 0,
    WV_BOOLEAN = 0x0B,
    WV_BYTE = 0x11,
    WV_WORD = 0x12,
    WV_LONG = 0x13,
};

struct WatchValue {
    std::uint16_t Kind = WV_EMPTY;
    std::uint32_t Data = 0; // a boolean is 0xFFFF (true) or 0
    bool operator==(const WatchValue &) const = default;
};

struct WatchType {
    std::string Name; // short string
    WatchValue Value;
    std::uint32_t Address = 0;
    std::uint8_t TypeCode = 0;
    std::uint32_t TypeIndex = 0;
    std::uint8_t Space = 0;
    std::uint32_t Module = 0;
    std::uint32_t Scope = 0;
    std::uint8_t Depth = 0;
    std::uint8_t DisplayFormat = 0; // WatchSymbolDisplayFormatType
    std::uint32_t Parent = 0;       // token of the expansion that made the row; 0 for a watch added by hand
    std::uint32_t ChildCount = 0;
    std::uint8_t Expandable = 0;
    std::uint8_t Expanded = 0;
    std::string ScopePath; // short string
    // The file record the row was read from (empty for a row made here): its bytes without meaning
    // (reserved, the value's unused ones, the strings' tails) are written back as they were.
    std::vector<std::uint8_t> Record;
    // Not stored: a row read back from a file whose symbol the program loaded now does not have, and
    // its children. It is not read (its place may hold another variable now) and does not unfold; it
    // is written back as it was read.
    bool NotInScope = false;
};

// A local of a legacy watch file that names no function, as one function of the program has it.
struct WatchFunctionLocal {
    std::uint32_t CodeStart = 0;
    std::uint32_t CodeEnd = 0; // exclusive
    std::uint8_t TypeCode = 0;
    std::uint32_t Descriptor = 0;
};

// The legacy window: one watch the user added, with its descriptor tree.
struct WatchSymbolType {
    std::string Name;
    std::uint32_t Address = 0;
    std::uint8_t Space = 0;
    std::uint8_t TypeCode = 0;
    std::uint32_t Descriptor = 0; // into WatchTypes, WatchArrays or WatchStructures by TypeCode
    std::uint8_t Local = 0;
    // The function of a local, or the module of a module's symbol, as the file carries them (0 and 0:
    // none; LegacyWatchSymbols.h has the forms).
    std::uint32_t Spare1 = 0;
    std::uint32_t Spare2 = 0;
    std::uint8_t DisplayFormat = 0;
    std::uint8_t Expanded = 0;
    std::uint32_t Row = 0;
    // Not stored: the code range in which the watch holds its value, in the program loaded now (end 0:
    // always; an empty range: never).
    std::uint32_t ScopeStart = 0;
    std::uint32_t ScopeEnd = 0; // exclusive
    // Not stored: a local of a file that names no function, in every function that has a local of its
    // name at its place; the one the PC is in shows.
    std::vector<WatchFunctionLocal> Functions{};
};

struct WatchPointerType {
    std::uint8_t Size = 0;
    std::uint8_t TargetCode = 0;
    std::uint8_t Space = 0;
    std::uint32_t TargetDescriptor = 0;
    std::uint8_t Expanded = 0;
    std::uint32_t Row = 0;
    std::uint8_t DisplayFormat = 0;
};

struct WatchArrayType {
    std::vector<std::uint32_t> Dimensions; // outermost first
    std::uint8_t ElementCode = 0;
    std::vector<std::uint32_t> Descriptors; // one per element, for pointer and structure elements
    std::uint32_t ElementSize = 0;
    // One entry per node of the array's tree: the sub-array nodes, then the elements.
    std::vector<std::uint8_t> ExpandedFlags;
    std::vector<std::uint32_t> Rows;
    std::vector<std::uint8_t> Formats;
};

struct WatchElementType {
    std::string Name;
    std::uint8_t TypeCode = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Descriptor = 0;
    std::uint8_t DisplayFormat = 0;
};

struct WatchStructureType {
    std::string TagName;
    std::uint32_t Size = 0;
    std::vector<WatchElementType> Elements;
    std::vector<std::uint8_t> ExpandedFlags;
    std::vector<std::uint32_t> Rows;
};

// The legacy window's list and descriptor tables, kept together so a file is read into a copy first.
struct LegacyWatchLists {
    std::vector<WatchSymbolType> WatchList;
    std::vector<WatchPointerType> WatchTypes;
    std::vector<WatchArrayType> WatchArrays;
    std::vector<WatchStructureType> WatchStructures;
};

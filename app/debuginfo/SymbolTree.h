#pragma once
// The symbol explorers' trees as rows in tree order (the row index is the node's absolute index),
// and what each node offers: a watch, a jump to code. Built directly from the tables, so a block
// nested deeper than its parent plus one is placed one level below its parent.
#include <cstdint>
#include <string>
#include <vector>

struct SymbolTreeRow {
    int Depth = 0;
    std::string Text;
    int Image = -1; // index into the explorer's pictures; -1 the tree's default
    enum class Kind : std::uint8_t {
        None,            // a root, module, function or block node
        Public,          // Index into PublicSymbols
        LibraryFunction, // Module, Index into its LibraryFunctions
        BlockSymbol,     // Module, Block, Index into that block's Symbols
        DebugSymbol,     // Index into DebugSymbols
        GlobalSymbol,    // Index into DebugGlobalSymbols
    };
    Kind What = Kind::None;
    std::uint32_t Module = 0;
    std::uint32_t Block = 0;
    std::uint32_t Index = 0;
};

// The legacy model's tree: "Global Symbols" with the public symbols, then each module with its
// blocks, their symbols and its library functions. Writes each block symbol's TreeIndex.
std::vector<SymbolTreeRow> LegacySymbolRows();

// What the legacy explorer's selection offers: 0 nothing, 1 a data symbol (Add), 2 code (Jump).
int LegacySelection(const std::vector<SymbolTreeRow> &rows, std::size_t row);
// "Jump to Code..." of a legacy node: the code address, false when the node names none.
bool LegacyJumpAddress(const std::vector<SymbolTreeRow> &rows, std::size_t row, std::uint32_t &address);

// The default model's tree; sorts DebugSymbols per module and DebugGlobalSymbols by type code,
// then lower-cased name (the tables stay sorted).
std::vector<SymbolTreeRow> DefaultSymbolRows();
// A symbol that the watch window can show / whose code can be shown.
bool DefaultWatchable(const SymbolTreeRow &row);
bool DefaultJumpable(const SymbolTreeRow &row);
// The symbol's address (DebugSymbol or GlobalSymbol rows).
std::uint32_t DefaultSymbolAddress(const SymbolTreeRow &row);

// The node's texts from its root joined by "/" (winview's paths).
std::string SymbolRowPath(const std::vector<SymbolTreeRow> &rows, std::size_t row);

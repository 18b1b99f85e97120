#pragma once
// Source lines of code addresses and code addresses of source lines, by the line map: where a
// function's opening line and its first statement share an address, the entry the map kept (the
// later record) is the line of that address. Lines are 1-based; modules index ModuleTable.
//
// SDCC programs carry each function's code range. Where they do, a line is looked up only inside
// the function holding the address, so code without line records (library and start-up code)
// belongs to no line rather than to the last line above it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/model/VexoTypes.h"

// A function's code, first to last address (both inside).
struct CodeRangeType {
    std::uint32_t Start = 0;
    std::uint32_t End = 0;
};

struct SourceLinesStateType {
    std::vector<CodeRangeType> FunctionRanges; // ascending by Start; empty without SDCC ranges
    // Lines of modules whose source file the reader did not find (SDCC makes no module of them):
    // the code address of each, with the file's name as the line record writes it.
    std::map<std::uint32_t, std::string> MissingSourceLines;
};
extern SourceLinesStateType SourceLinesState;
inline std::vector<CodeRangeType> &FunctionRanges = SourceLinesState.FunctionRanges;
inline std::map<std::uint32_t, std::string> &MissingSourceLines = SourceLinesState.MissingSourceLines;

// Adds functions' ranges, kept in ascending order of start (of equal starts, in the order added); a
// range ending before its start is dropped. One sort for all: added one by one in descending order,
// each would move every range after it.
void AddFunctionRanges(std::vector<CodeRangeType> ranges);

// A module and line; Line 0 means none.
struct SourceLocation {
    int Module = -1;
    std::uint32_t Line = 0;
    bool Valid() const { return Module >= 0 && Line != 0; }
};

// One code table with its line information, executed marks and software breakpoints: the flat
// tables, or one bank's.
struct CodeLines {
    const SourceIndexTableType *LineMap = nullptr;
    const CommentsTableType *Records = nullptr;
    const ExecutedMarksType *Executed = nullptr;
    BooleanTableType *Software = nullptr;
};
// Whether `address` is marked executed in `marks`.
bool Flagged(const ExecutedMarksType &marks, std::uint32_t address);
CodeLines FlatCodeLines();
CodeLines BankCodeLines(std::size_t bank);
// The flat tables without banking, every bank's with it.
std::vector<CodeLines> AllCodeLines();

// The addresses whose line-map entry has this module and line (line start or not), ascending.
std::vector<std::uint32_t> LineAddresses(const CodeLines &code, int module, std::uint32_t line);

// The line start that `address` belongs to: itself when it starts a line (inside a known function or
// not), else the nearest lower line start, not below the start of the function holding it (SDCC).
// False when there is none.
bool OwningLineStart(const CodeLines &code, std::uint32_t address, std::uint32_t &start);

// The line of a module left out for its missing source file that `address` belongs to: the one at
// it, else the nearest one below it, not below the start of the function holding it (SDCC). File is
// nullptr when there is none.
struct MissingSourceLine {
    std::uint32_t Address = 0;
    const std::string *File = nullptr;
};
MissingSourceLine MissingLineOwning(std::uint32_t address);

// The line-map line of a line start; none without a line start.
SourceLocation LineAt(const CodeLines &code, std::uint32_t lineStart);

// Where the PC is in the source: the line of its owning line start; none past the line map.
SourceLocation PcSourceLine(std::uint32_t pc);

// The marks of one module's lines, computed once per change rather than per painted row. Each
// vector is indexed by line and as long as the highest marked line + 1.
struct SourceLineMarks {
    std::vector<std::uint8_t> Software;
    std::vector<std::uint8_t> Opcode;
    std::vector<std::uint8_t> Pc;
    bool Has(const std::vector<std::uint8_t> &kind, std::uint32_t line) const {
        return line < kind.size() && kind[line] != 0;
    }
};
// Software and opcode breakpoints mark the line of their owning line start; the enabled PC
// breakpoint marks the line-map line at exactly its address.
SourceLineMarks ComputeSourceLineMarks(int module);

bool LineHasSoftwareBreakpoint(int module, std::uint32_t line);
bool LineHasOpcodeBreakpoint(int module, std::uint32_t line);
bool LineHasPcBreakpoint(int module, std::uint32_t line);

/*
 * Maps code addresses to source lines and lines back to addresses through a line map, which holds
 * a module, a line and a line-start flag for each address. When function ranges are present, they
 * bound the backward search for a line start, so code outside every function owns no line.
 * OwningLineStart answers for one address. OwningStarts applies the same rule to every flagged
 * address in one pass. ComputeSourceLineMarks collects those owning starts in each code table,
 * flat or per bank, and marks their lines for one module. Ranges must come through
 * AddFunctionRanges, since FunctionHolding's binary search needs them sorted by start.
 */
#include "app/debuginfo/SourceLines.h"

#include <algorithm>
#include <unordered_set>

#include "app/model/BreakPoints.h"
#include "app/model/vars.h"

SourceLinesStateType SourceLinesState;

namespace {

// Registers a reset that clears the function ranges and the missing-source lines together.
const GlobalResetEntry Reset{[] { SourceLinesState = {}; }};

// The function holding `address`, or nullptr.
const CodeRangeType *FunctionHolding(std::uint32_t address) {
    // The first range starting after the address is found here; the one before it is the last
    // range starting at or below the address. Example: with ranges 0x100..0x1FF and 0x300..0x3FF,
    // address 0x250 finds the second, steps back to the first, and gets nullptr because 0x250 >
    // 0x1FF.
    auto after = std::upper_bound(FunctionRanges.begin(), FunctionRanges.end(), address,
                                  [](std::uint32_t a, const CodeRangeType &r) { return a < r.Start; });
    // The address lies below every range's start.
    if (after == FunctionRanges.begin()) return nullptr;
    --after;
    return address <= after->End ? &*after : nullptr;
}

// The line starts owning a flagged address of `flags`, in one ascending pass.
std::unordered_set<std::uint32_t> OwningStarts(const CodeLines &code, const BooleanTableType &flags) {
    std::unordered_set<std::uint32_t> starts;
    const SourceIndexTableType &lineMap = *code.LineMap;
    // Only addresses covered by both tables are scanned.
    const std::size_t n = std::min(flags.size(), lineMap.size());
    const bool ranged = !FunctionRanges.empty();
    std::size_t range = 0;
    bool haveStart = false;
    std::uint32_t start = 0;
    // `start` tracks the latest line start at or below `a`, and `range` only moves forward, so the
    // scan stays linear instead of searching backwards for each flag.
    for (std::uint32_t a = 0; a < n; ++a) {
        if (lineMap[a].LineStart != 0) {
            haveStart = true;
            start = a;
        }
        // A flagged address before the first line start has no owner.
        if (!haveStart || LoadCodeBreakpointFlag(flags[a]) != 1) continue;
        // As OwningLineStart: a line starting at the address is its line, in a known range or not.
        if (ranged && start != a) {
            // Ranges ending below `a` are skipped for good, because `a` only grows.
            while (range < FunctionRanges.size() && FunctionRanges[range].End < a)
                ++range;
            // The flag is dropped when `a` lies in no range, or when the latest line start lies
            // before its function's start, which is OwningLineStart's floor.
            if (range == FunctionRanges.size() || FunctionRanges[range].Start > a ||
                start < FunctionRanges[range].Start)
                continue;
        }
        // A set, so several flagged addresses of one line give one start.
        starts.insert(start);
    }
    return starts;
}

// Marks the line-map line of each address that belongs to the module.
template <class Addresses>
void MarkLines(std::vector<std::uint8_t> &marks, const SourceIndexTableType &lineMap, int module,
               const Addresses &addresses) {
    for (const std::uint32_t a : addresses) {
        if (a >= lineMap.size() || lineMap[a].Module != module || lineMap[a].Line == 0) continue;
        const std::uint32_t line = lineMap[a].Line;
        // The vector stays as long as the highest marked line plus one.
        if (marks.size() <= line) marks.resize(std::size_t(line) + 1, 0);
        marks[line] = 1;
    }
}

} // namespace

void AddFunctionRanges(std::vector<CodeRangeType> ranges) {
    for (const CodeRangeType &r : ranges)
        if (r.End >= r.Start) FunctionRanges.push_back(r);
    // The whole list is re-sorted, earlier ranges included; stable_sort keeps ranges with equal
    // starts in the order they were added.
    std::stable_sort(FunctionRanges.begin(), FunctionRanges.end(),
                     [](const CodeRangeType &a, const CodeRangeType &b) { return a.Start < b.Start; });
}

bool Flagged(const ExecutedMarksType &marks, std::uint32_t address) {
    // An address past the table counts as not flagged; only the value 1 counts as flagged.
    return address < marks.size() && marks[address] == 1;
}

CodeLines FlatCodeLines() {
    return {&LineMap, &LineRecords, &ExecutedMarks, &SoftwareBreakpoints};
}

CodeLines BankCodeLines(std::size_t bank) {
    return {&BankTable.BankLineMaps[bank], &BankTable.BankLineRecords[bank],
            &BankTable.BankExecutedMarks[bank], &BankTable.BankSoftwareBreakpoints[bank]};
}

std::vector<CodeLines> AllCodeLines() {
    std::vector<CodeLines> all;
    if (ProjectSettings.Banking == 0) {
        all.push_back(FlatCodeLines());
        return all;
    }
    // The bank count is clamped to the shortest per-bank vector, so BankCodeLines never indexes
    // past any of them.
    const std::size_t banks = std::min({std::size_t(BankTable.BankCount), BankTable.BankLineMaps.size(),
                                        BankTable.BankLineRecords.size(), BankTable.BankExecutedMarks.size(),
                                        BankTable.BankSoftwareBreakpoints.size()});
    for (std::size_t b = 0; b < banks; ++b)
        all.push_back(BankCodeLines(b));
    return all;
}

std::vector<std::uint32_t> LineAddresses(const CodeLines &code, int module, std::uint32_t line) {
    std::vector<std::uint32_t> addresses;
    if (line == 0) return addresses;
    const SourceIndexTableType &lineMap = *code.LineMap;
    for (std::uint32_t a = 0; a < lineMap.size(); ++a)
        if (lineMap[a].Module == module && lineMap[a].Line == line) addresses.push_back(a);
    return addresses;
}

bool OwningLineStart(const CodeLines &code, std::uint32_t address, std::uint32_t &start) {
    const SourceIndexTableType &lineMap = *code.LineMap;
    if (address >= lineMap.size()) return false;
    // A line starting at the address is its line also outside every known range: a function whose
    // end the file does not give, or whose block the reader dropped, has no range.
    if (lineMap[address].LineStart != 0) {
        start = address;
        return true;
    }
    std::uint32_t floor = 0;
    // Without ranges the floor stays 0, so the search may run down to address 0.
    if (!FunctionRanges.empty()) {
        const CodeRangeType *f = FunctionHolding(address);
        // With ranges, an address in no function owns no line.
        if (f == nullptr) return false;
        floor = f->Start;
    }
    // Searches below the address, with the floor included: for floor 0x100, address 0x105 and line
    // starts at 0x100 and 0x103, it checks 0x104, then 0x103, and returns 0x103.
    for (std::uint32_t a = address; a > floor;) {
        if (lineMap[--a].LineStart != 0) {
            start = a;
            return true;
        }
    }
    return false;
}

MissingSourceLine MissingLineOwning(std::uint32_t address) {
    // Stepping back from upper_bound gives the last missing line at or below the address.
    auto at = MissingSourceLines.upper_bound(address);
    if (at == MissingSourceLines.begin()) return {};
    --at;
    // An exact match needs no range check, just as a line start at the address does.
    if (!FunctionRanges.empty() && at->first != address) {
        const CodeRangeType *f = FunctionHolding(address);
        if (f == nullptr || at->first < f->Start) return {};
    }
    return {at->first, &at->second};
}

SourceLocation LineAt(const CodeLines &code, std::uint32_t lineStart) {
    const SourceIndexTableType &lineMap = *code.LineMap;
    // Only a line start yields a location; any other address gives an invalid one.
    if (lineStart >= lineMap.size() || lineMap[lineStart].LineStart == 0) return {};
    return {lineMap[lineStart].Module, lineMap[lineStart].Line};
}

SourceLocation PcSourceLine(std::uint32_t pc) {
    // Uses the flat tables only, whatever the banking setting.
    const CodeLines code = FlatCodeLines();
    std::uint32_t start = 0;
    if (!OwningLineStart(code, pc, start)) return {};
    return LineAt(code, start);
}

SourceLineMarks ComputeSourceLineMarks(int module) {
    SourceLineMarks marks;
    for (const CodeLines &code : AllCodeLines()) {
        // Each code table's software flags resolve against that table's own line map.
        MarkLines(marks.Software, *code.LineMap, module, OwningStarts(code, *code.Software));
        // The PC address is looked up at exactly that address, not at its owning line start, in
        // every table's map, so it can mark a line in each bank.
        if (PcBreakpoint.Enabled == 1)
            MarkLines(marks.Pc, *code.LineMap, module, std::vector<std::uint32_t>{PcBreakpoint.Address});
    }
    const CodeLines flat = FlatCodeLines();
    // Opcode breakpoints come from the flat tables only.
    MarkLines(marks.Opcode, *flat.LineMap, module, OwningStarts(flat, OpcodeBreakpoints));
    return marks;
}

bool LineHasSoftwareBreakpoint(int module, std::uint32_t line) {
    // Each query recomputes every mark, so painting many rows should go through
    // ComputeSourceLineMarks once.
    const SourceLineMarks marks = ComputeSourceLineMarks(module);
    return marks.Has(marks.Software, line);
}

bool LineHasOpcodeBreakpoint(int module, std::uint32_t line) {
    const SourceLineMarks marks = ComputeSourceLineMarks(module);
    return marks.Has(marks.Opcode, line);
}

bool LineHasPcBreakpoint(int module, std::uint32_t line) {
    const SourceLineMarks marks = ComputeSourceLineMarks(module);
    return marks.Has(marks.Pc, line);
}

// The SDCC symbol-file reader.
//
// Reads what SDCC 4 writes as well as the older form: levels such as "1_0", local scopes that carry
// their module ("Lmain.main"), array sizes such as "3d", block numbers counted across the whole file,
// static functions and file statics (scope "F<file>"), and the pdata space. Locals kept in registers
// or on a stack get their register list or frame offset; functions get their code range; the linker's
// map beside the file gives the frame pointers and the overlay segment, and each module's linked
// listing the addresses of its bit variables, which the symbol file leaves out.
#include "app/debuginfo/ReadCdb.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/debuginfo/ByteCursor.h"
#include "app/debuginfo/CdbText.h"
#include "app/debuginfo/DebugInfo.h"
#include "app/debuginfo/LegacyTypes.h"
#include "app/debuginfo/ReaderSupport.h"
#include "app/debuginfo/SourceLines.h"
#include "app/debuginfo/TextUtil.h"
#include "app/model/hexfile.h"
#include "app/model/vars.h"
#include "platform/bounded_read.h"
#include "platform/folded_hash.h"
#include "platform/opcodetables.h"

namespace {

// A symbol file and a module source are read up to these lengths.
constexpr std::size_t MaxCdbFileSize = std::size_t(64) << 20;
constexpr std::size_t MaxSourceFileSize = std::size_t(16) << 20;

std::string_view Text(const std::vector<std::uint8_t> &bytes) {
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

// Type texts nest one link per level; a text deeper than this is not followed.
constexpr unsigned MaxTypeDepth = 64;
// C arrays have a few dimensions; of a damaged text with thousands only this many are kept.
constexpr std::size_t MaxArrayDimensions = 16;

// One element's size in an array of `total` bytes, 0 (unknown) when the dimensions do not fit in it.
// The element count never outgrows `total`, so it cannot overflow nor come out as 0.
std::uint32_t ElementSize(std::uint32_t total, const std::vector<std::uint32_t> &dimensions) {
    std::uint64_t elements = 1;
    for (std::uint32_t d : dimensions) {
        elements *= d == 0 ? 1 : d;
        if (elements > total) return 0;
    }
    return std::uint32_t(total / elements);
}

std::uint8_t CdbSpace(std::string_view field) {
    switch (field.empty() ? '\0' : field[0]) {
    case 'E':
    case 'I':
    case 'R':
        return MS_DATA;
    case 'F':
        return MS_XDATA;
    case 'G':
        return MS_IDATA;
    case 'H':
        return MS_BDATA;
    case 'J':
        return MS_BIT;
    case 'P':
        return MS_PDATA;
    default:
        return MS_CODE;
    }
}

// Where a symbol lives, from the fields after its type: ",R,0,0,[r6,r7]" (registers, least
// significant byte first), ",B,1,-3" (internal stack), ",A,1,2" (external stack), ",E,0,0" (an
// address that an "L:" record gives).
void Place(LegacySymbolType &symbol, std::string_view fields) {
    std::string_view registers;
    const std::size_t open = fields.find('[');
    if (open != std::string_view::npos) {
        registers = fields.substr(open + 1);
        registers = registers.substr(0, registers.find(']'));
        fields = fields.substr(0, open);
    }
    std::vector<std::string_view> parts;
    while (!fields.empty()) {
        std::size_t comma = fields.find(',');
        parts.push_back(fields.substr(0, comma));
        if (comma == std::string_view::npos) break;
        fields.remove_prefix(comma + 1);
    }
    // parts[0] is empty (the text starts with a comma), then space, on-stack flag, stack offset.
    const std::string_view space = parts.size() > 1 ? parts[1] : std::string_view();
    symbol.Space = CdbSpace(space);
    symbol.NoAddress = true;
    if (space == "R" && open != std::string_view::npos) {
        std::uint32_t address = 0xFFFFFFFF;
        unsigned n = 0;
        while (!registers.empty() && n < 4) {
            std::string_view name = registers.substr(0, registers.find(','));
            registers.remove_prefix(std::min(registers.size(), name.size() + 1));
            std::uint32_t number = 0;
            if (name.size() < 2 || (name[0] != 'r' && name[0] != 'R') ||
                !LeadingNumber(name.substr(1), number))
                return; // not a register of the bank: no location known
            address &= ~(0xFFu << (8 * n));
            address |= std::min<std::uint32_t>(number, 0xFE) << (8 * n);
            ++n;
        }
        symbol.Space = MS_REGISTERS;
        symbol.Address = address; // all 0xFF: the compiler kept no location
        symbol.NoAddress = false;
        return;
    }
    if ((space == "B" || space == "A") && parts.size() > 3) {
        std::string_view offset = parts[3];
        const bool negative = !offset.empty() && offset[0] == '-';
        std::uint32_t magnitude = 0;
        if (!LeadingNumber(negative ? offset.substr(1) : offset, magnitude)) return;
        symbol.Space = space == "B" ? MS_IDATA_STACK : MS_PDATA_STACK;
        symbol.Address = negative ? 0u - magnitude : magnitude;
        symbol.NoAddress = false;
    }
}

// The epilogue that SDCC may place after a function's end label: a few moves and pops, then the return.
constexpr unsigned MaxEpilogue = 8;

// MOV (not MOVC or MOVX) and POP, the instructions of an epilogue before its return.
bool EpilogueInstruction(std::uint8_t op) {
    return (op >= 0x74 && op <= 0x7F) || (op >= 0x85 && op <= 0x8F) || op == 0x90 || op == 0x92 ||
           op == 0xA2 || (op >= 0xA6 && op <= 0xAF) || op == 0xD0 || (op >= 0xE5 && op <= 0xEF) || op >= 0xF5;
}

// A function's last byte from its end label, which SDCC writes where the function's exit begins: at
// its return, or before the moves that load the value it returns ("mov dpl,r6; mov dph,a; ret" in
// the large model); the label of a naked function lies past its last byte, where the next function
// starts (`next`: the lowest start of another function at or above the label). The label itself
// where no return follows it so.
std::uint32_t ReturnOf(std::uint32_t start, std::uint32_t label, std::uint32_t next) {
    if (label == next) return label > start ? label - 1 : label;
    const opcodes::Table &lengths = IsPc16Bit() ? opcodes::InstrLength16 : opcodes::InstrLength24;
    std::uint32_t a = label;
    for (unsigned n = 0; n < MaxEpilogue && a < next && a < CodeMemory.size(); ++n) {
        const std::uint8_t op = CodeMemory[a];
        if (op == 0x22 || op == 0x32) return a; // RET, RETI
        if (!EpilogueInstruction(op)) break;
        a += lengths[op];
    }
    return label;
}

// The fields of a line, split at blanks.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

std::vector<std::string_view> TextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// A function name as written in a local scope: "main" or, from SDCC 4, "module.main".
std::string_view FunctionName(std::string_view scope) {
    std::size_t dot = scope.rfind('.');
    return dot == std::string_view::npos ? scope : scope.substr(dot + 1);
}

// The text after the record letter and scope letter ("G$", "C$"...), or "" when the line ends first.
std::string_view After(std::string_view body, std::size_t n) {
    return body.size() > n ? body.substr(n) : std::string_view();
}

// A table keyed by names read from the file: keyed hashing, so names chosen to share slots cannot make
// the reading quadratic.
template <class Value> using NameMap = std::unordered_map<std::string, Value, platform::KeyedNameHasher>;
using NameSet = std::unordered_set<std::string, platform::KeyedNameHasher>;

// A block of a function's locals while the file is read, with its symbols' positions by name.
struct LocalBlock {
    DebugBlockType Block;
    NameMap<std::vector<std::size_t>> SymbolsByName;
};
struct FunctionLocals {
    std::vector<LocalBlock> Blocks; // in the order they were created
    // (the scope as written, SDCC block number) -> index in Blocks: "a.init" and "b.init" number their
    // blocks each from its own module's count, also where both attach to one function.
    std::map<std::pair<std::string, std::uint32_t>, std::size_t> ByScope;
};

class CdbReader {
  public:
    // The records look modules, functions and symbols up by name, also those of modules already in
    // the table: every one is indexed, so that a file of n records reads in time that grows with n.
    CdbReader(const std::string &path, const std::vector<std::string_view> &lines,
              platform::FolderListings &listings)
        : cdbFolder_(FolderOf(path)), listings_(listings) {
        for (std::string_view line : lines)
            if (line.size() > 2 && line.substr(0, 2) == "M:") moduleNames_.emplace(line.substr(2));
        for (const DebugModuleType &m : ModuleTable)
            moduleNames_.insert(m.Name);
        for (std::size_t m = 0; m < ModuleTable.size(); ++m) {
            indexModule(m);
            for (std::size_t b = 0; b < ModuleTable[m].Blocks.size(); ++b)
                indexBlock(m, b, ModuleTable[m].Name);
            for (std::size_t s = 0; s < ModuleTable[m].Symbols.size(); ++s)
                indexSymbol(m, s);
        }
    }

    void line(std::string_view text) {
        if (text.size() < 3) return;
        std::string_view body = text.substr(2);
        switch (text[0]) {
        case 'F':
            if (body[0] == 'G')
                function(After(body, 2), {});
            else if (body[0] == 'F')
                function(withoutFile(body), fileOf(body));
            break;
        case 'L':
            if (body[0] == 'C')
                lineRecord(After(body, 2));
            else if (body[0] == 'G')
                moduleAddress(After(body, 2), {});
            else if (body[0] == 'F')
                moduleAddress(withoutFile(body), fileOf(body));
            else if (body[0] == 'L')
                localAddress(After(body, 1));
            else if (body[0] == 'X')
                functionEnd(After(body, 1));
            break;
        case 'M':
            module(std::string(body));
            break;
        case 'S':
            if (body[0] == 'G')
                moduleSymbol(After(body, 2), {});
            else if (body[0] == 'F')
                moduleSymbol(withoutFile(body), fileOf(body));
            else if (body[0] == 'L')
                localSymbol(After(body, 1));
            break;
        case 'T': {
            // One space after the text, as the field splitting expects of a structure record.
            std::string padded = std::string(body) + " ";
            structure(padded);
            break;
        }
        default:
            break;
        }
    }

    // After the last record: what the linker's files beside the symbol file add.
    void finish(const std::string &path) {
        placeLocalBlocks();
        reachReturns();
        linkerMap(path);
        for (std::size_t m = 0; m < ModuleTable.size(); ++m)
            bitAddresses(ModuleTable[m]);
        // The source lines look addresses up by function range.
        std::vector<CodeRangeType> ranges;
        for (const DebugModuleType &m : ModuleTable)
            for (const DebugBlockType &b : m.Blocks)
                if (b.CodeEnd != 0) ranges.push_back({b.CodeStart, b.CodeEnd});
        AddFunctionRanges(std::move(ranges));
    }

  private:
    // "F<file>$name$..." (a static function or file static): the text after the file.
    static std::string_view withoutFile(std::string_view body) {
        SplitAt(body, '$');
        return body;
    }
    // The file of such a record.
    static std::string_view fileOf(std::string_view body) { return SplitAt(body, '$').substr(1); }

    // The functions a record of `name` means, in module order: the global functions of that name for a
    // global's record, the static functions of that name of the file `file` for a static's.
    template <class Action> void forFunctions(std::string_view name, std::string_view file, Action action) {
        const std::string key = functionKey(file, name);
        const auto modules = functionModules_.find(key);
        if (modules == functionModules_.end()) return;
        for (const std::size_t m : modules->second) {
            const int f = functionBlock(m, key);
            if (f >= 0) action(ModuleTable[m].Blocks[std::size_t(f)]);
        }
    }

    // "G$main$0$0:1D0" or "Fmain$helper$0$0:6B": a function's end label (see ReturnOf).
    void functionEnd(std::string_view body) {
        std::string_view file;
        if (!body.empty() && body[0] == 'F') file = fileOf(body);
        SplitAt(body, '$');
        std::string_view name = SplitAt(body, '$');
        SplitAt(body, '$');
        SplitAt(body, ':');
        std::uint32_t address = 0;
        if (!HexNumber(body, address)) return;
        forFunctions(name, file, [&](DebugBlockType &b) { b.CodeEnd = address; });
    }

    // Each function's code range reaches its return, whatever order its end label and its epilogue
    // come in: its lines and the scope of its locals hold up to its last byte.
    void reachReturns() {
        std::vector<std::uint32_t> starts;
        for (const DebugModuleType &m : ModuleTable)
            for (const DebugBlockType &b : m.Blocks)
                if (!b.Name.empty() && b.CodeStart != 0) starts.push_back(b.CodeStart);
        std::sort(starts.begin(), starts.end());
        for (DebugModuleType &m : ModuleTable)
            for (DebugBlockType &b : m.Blocks) {
                if (b.CodeEnd == 0) continue;
                auto next = std::lower_bound(starts.begin(), starts.end(), b.CodeEnd);
                if (next != starts.end() && *next == b.CodeStart) // its own: a function of a return only
                    next = std::upper_bound(next, starts.end(), b.CodeStart);
                b.CodeEnd = ReturnOf(b.CodeStart, b.CodeEnd, next == starts.end() ? UINT32_MAX : *next);
            }
    }

    // The linker's map: where the frame pointers "_bp" and "_bpx" and the overlay segment are.
    void linkerMap(const std::string &path) {
        std::string map = path.size() > 4 ? path.substr(0, path.size() - 4) : path;
        map = FindSourceFile(FileNamePart(map) + ".map", FolderOf(path), {}, &listings_);
        if (map.empty()) return;
        const platform::FileBytes file = platform::ReadWholeFile(map, MaxCdbFileSize);
        for (std::string_view line : TextLines(Text(file.Bytes))) {
            std::vector<std::string_view> f = Fields(line);
            std::uint32_t value = 0, size = 0;
            if (f.size() >= 2 && (f[1] == "_bp" || f[1] == "_bpx") && HexNumber(f[0], value))
                (f[1] == "_bp" ? ReentrantStackInfo.IbpAddress : ReentrantStackInfo.PbpAddress) = value;
            else if (f.size() >= 3 && f[0] == "OSEG" && HexNumber(f[1], value) && HexNumber(f[2], size)) {
                ReentrantStackInfo.OsegStart = value;
                ReentrantStackInfo.OsegSize = size;
            }
        }
    }

    // The module's linked listing gives the bit variables' addresses ("000003   81 _flag::").
    void bitAddresses(DebugModuleType &m) {
        bool wanted = false;
        for (const LegacySymbolType &s : m.Symbols)
            wanted = wanted || (s.TypeCode == T_BIT && s.NoAddress);
        if (!wanted) return;
        std::string rst = FindSourceFile(m.Name + ".rst", cdbFolder_, ProjectFolder(), &listings_);
        if (rst.empty()) return;
        // Modules of one name share their listing: it is read once.
        auto [listed, first] = listingLabels_.try_emplace(rst);
        std::map<std::string, std::uint32_t, std::less<>> &labels = listed->second;
        if (first) {
            const platform::FileBytes file = platform::ReadWholeFile(rst, MaxCdbFileSize);
            for (std::string_view line : TextLines(Text(file.Bytes))) {
                std::vector<std::string_view> f = Fields(line);
                std::uint32_t address = 0;
                if (f.size() < 3 || f.back().size() < 3 || f.back()[0] != '_' || f.back().back() != ':')
                    continue;
                std::string_view label = f.back().substr(1);
                label = label.substr(0, label.find(':'));
                if (HexNumber(f[0], address)) labels.emplace(label, address);
            }
        }
        for (LegacySymbolType &s : m.Symbols) {
            auto found = labels.find(s.Name);
            if (s.TypeCode != T_BIT || !s.NoAddress || found == labels.end()) continue;
            s.Address = found->second;
            s.Space = MS_BIT;
            s.NoAddress = false;
        }
    }

    bool haveModule() const { return !ModuleTable.empty(); }
    DebugModuleType &lastModule() { return ModuleTable.back(); }

    void module(const std::string &name) {
        moduleRecord_ = name;
        const std::string written = name + ".c";
        std::string source = FindSourceFile(written, ProjectFolder(), cdbFolder_, &listings_);
        // Guards against showing another module's lines for this one's: a file found only in another
        // case that another module of the program is named after (util.c for M:Util beside M:util)
        // is that module's, and this one's own file (Util.c) is missing.
        const std::string found = FileNamePart(source);
        const std::string stem = found.substr(0, found.size() - std::min<std::size_t>(found.size(), 2));
        if (found != written && LowerCase(found.substr(stem.size())) == ".c" && stem != name &&
            moduleNames_.count(stem) != 0)
            source.clear();
        const std::optional<std::uint32_t> lines = source.empty() ? std::nullopt : lineCount(source);
        // Also for a module whose records attach to the previous one: guards against its structure
        // taking the previous module's structure of that name (two modules' structures are two types).
        structs_.clear();
        // Without its source the records that follow stay with the previous module; its lines are
        // kept aside, so that showing one of them can say which file is missing.
        if (!lines) {
            missingSources_.insert(written);
            missingFolded_.insert(LowerCase(written));
            return;
        }
        if (!AddLegacyModule(name)) return;
        // Guards against opening no file or another one: the path found, in its own case (a name
        // lower-cased misses Util.c on a case-sensitive file system).
        lastModule().SourceFile = source;
        lastModule().LineCount = *lines;
        indexModule(ModuleTable.size() - 1);
    }

    // The number of lines of a source file, read once however many module records name it; none
    // when it cannot be read.
    std::optional<std::uint32_t> lineCount(const std::string &source) {
        auto [known, first] = sourceLines_.try_emplace(source);
        if (first) {
            const platform::FileBytes file = platform::ReadWholeFile(source, MaxSourceFileSize);
            if (file.Status == platform::ReadStatus::Ok)
                known->second = std::uint32_t(TextLines(Text(file.Bytes)).size());
        }
        return known->second;
    }

    // A global function, or a static function of the module `file` names.
    void function(std::string_view body, std::string_view file) {
        std::string name(SplitAt(body, '$'));
        if (!haveModule() || name.empty()) return;
        // A block of the record's scope already named like the lower-cased name (exact comparison)
        // takes the record. One of the other scope does not: z's global init, its records following
        // m1's static init where z's source is missing, is a function of its own.
        if (functionBlocks_.back().count(functionKey(file, LowerCase(name))) != 0) return;
        lastModule().Blocks.push_back({name, 0, {}});
        lastModule().Blocks.back().FileScope = !file.empty();
        indexBlock(ModuleTable.size() - 1, lastModule().Blocks.size() - 1, file);
    }

    // A global, or a static of the module `file` names.
    void moduleSymbol(std::string_view body, std::string_view file) {
        if (!haveModule()) return;
        std::string name(SplitAt(body, '$'));
        SplitAt(body, '$'); // level
        SplitAt(body, '('); // block
        std::string_view type = SplitAt(body, ')');
        LegacyTypeRef t = typeFromText(type, 0);
        LegacySymbolType symbol{name, 0, 0, t.Code, t.Index, 0};
        Place(symbol, body);
        symbol.FileScope = !file.empty();
        lastModule().Symbols.push_back(symbol);
        const std::size_t m = ModuleTable.size() - 1, s = lastModule().Symbols.size() - 1;
        if (file.empty())
            indexSymbol(m, s);
        else
            staticSymbols_[staticKey(file, name)].emplace_back(m, s);
    }

    // A static's name in its file's scope.
    static std::string staticKey(std::string_view file, std::string_view name) {
        return std::string(file) + "$" + std::string(name);
    }
    // A function's name in its scope: "init" for a global function, "m1$init" for m1's static one.
    static std::string functionKey(std::string_view file, std::string_view name) {
        return file.empty() ? std::string(name) : staticKey(file, name);
    }

    // The indexes of the modules, their named blocks and their module-level symbols.
    void indexModule(std::size_t m) {
        functionBlocks_.resize(m + 1);
        locals_.resize(m + 1);
        // The first module of a source file takes its lines.
        const std::string file = FileNamePart(ModuleTable[m].SourceFile);
        sourceModules_.emplace(file, m);
        sourceFolded_.emplace(LowerCase(file), m);
    }
    // A function's block by its name in its scope; a static function's `file` is the one its record names.
    void indexBlock(std::size_t m, std::size_t b, std::string_view file) {
        const DebugBlockType &block = ModuleTable[m].Blocks[b];
        if (block.Name.empty()) return;
        std::string key = functionKey(block.FileScope ? file : std::string_view(), block.Name);
        if (!functionBlocks_[m].emplace(key, b).second) return;
        std::vector<std::size_t> &modules = functionModules_[key];
        if (modules.empty() || modules.back() != m) modules.push_back(m);
    }
    void indexSymbol(std::size_t m, std::size_t s) {
        const LegacySymbolType &symbol = ModuleTable[m].Symbols[s];
        if (symbol.FileScope)
            staticSymbols_[staticKey(ModuleTable[m].Name, symbol.Name)].emplace_back(m, s);
        else
            symbolsByName_[symbol.Name].emplace_back(m, s);
    }

    // The position of the module's first block of the function `key` (see functionKey), or -1.
    int functionBlock(std::size_t module, const std::string &key) const {
        const auto found = functionBlocks_[module].find(key);
        return found == functionBlocks_[module].end() ? -1 : int(found->second);
    }

    // The function a local scope names in the module: "m1.init" (in the older form "init" among m1's
    // records) is m1's static init where m1 has one, else the global init.
    int scopeFunction(std::size_t module, std::string_view scope) const {
        const std::string_view function = FunctionName(scope);
        const std::string_view file = function.size() == scope.size()
                                          ? std::string_view(moduleRecord_)
                                          : scope.substr(0, scope.size() - function.size() - 1);
        const int f = functionBlock(module, staticKey(file, function));
        return f >= 0 ? f : functionBlock(module, std::string(function));
    }

    // SDCC numbers blocks across the file: each (function, scope, block number) gets its own unnamed
    // block, created at first sight, and placed after the function's block and the unnamed blocks
    // already there when the file has been read (placeLocalBlocks). Null when there is none and
    // `create` is false.
    LocalBlock *localBlock(std::size_t module, int function, std::string_view scope, std::uint32_t blockId,
                           bool create, std::uint16_t level) {
        if (!create && locals_[module].count(std::size_t(function)) == 0) return nullptr;
        FunctionLocals &locals = locals_[module][std::size_t(function)];
        std::pair<std::string, std::uint32_t> key(scope, blockId);
        if (const auto found = locals.ByScope.find(key); found != locals.ByScope.end())
            return &locals.Blocks[found->second];
        if (!create) return nullptr;
        locals.ByScope.emplace(std::move(key), locals.Blocks.size());
        locals.Blocks.push_back({DebugBlockType{"", level, {}}, {}});
        return &locals.Blocks.back();
    }

    // Each function's local blocks after its block and the unnamed blocks already there, in the order
    // they were created. Kept aside until now: inserted one by one, each would move every block after it.
    void placeLocalBlocks() {
        for (std::size_t module = 0; module < locals_.size(); ++module) {
            if (locals_[module].empty()) continue;
            std::vector<DebugBlockType> &blocks = ModuleTable[module].Blocks;
            std::vector<DebugBlockType> placed;
            auto locals = locals_[module].begin();
            for (std::size_t i = 0; i < blocks.size();) {
                const std::size_t at = i++;
                placed.push_back(std::move(blocks[at]));
                if (locals == locals_[module].end() || locals->first != at) continue;
                while (i < blocks.size() && blocks[i].Name.empty())
                    placed.push_back(std::move(blocks[i++]));
                for (LocalBlock &local : locals->second.Blocks)
                    placed.push_back(std::move(local.Block));
                ++locals;
            }
            blocks = std::move(placed);
        }
        locals_.clear();
    }

    void localSymbol(std::string_view body) {
        if (!haveModule()) return;
        const std::string_view scope = SplitAt(body, '$');
        const std::size_t module = ModuleTable.size() - 1;
        const int f = scopeFunction(module, scope);
        if (f < 0) return;
        // For the scope's address records: where its symbols went.
        std::vector<std::pair<std::size_t, int>> &functions = scopeFunctions_[std::string(scope)];
        if (functions.empty() || functions.back() != std::make_pair(module, f))
            functions.emplace_back(module, f);
        std::string name(SplitAt(body, '$'));
        std::uint32_t level = 0, blockId = 0;
        if (!LeadingNumber(SplitAt(body, '$'), level) || !LeadingNumber(SplitAt(body, '('), blockId)) return;
        std::string_view type = SplitAt(body, ')');
        LegacyTypeRef t = typeFromText(type, 0);
        LegacySymbolType symbol{name, 0, 0, t.Code, t.Index, 0};
        Place(symbol, body);
        LocalBlock &block =
            *localBlock(module, f, scope, blockId, true, std::uint16_t(level > 0xFFFF ? 0xFFFF : level));
        block.SymbolsByName[symbol.Name].push_back(block.Block.Symbols.size());
        block.Block.Symbols.push_back(symbol);
    }

    void structure(std::string_view body) {
        if (!haveModule()) return;
        SplitAt(body, '$');
        const std::string name(SplitAt(body, '['));
        // Known before its members: a member pointing to its own structure refers to this entry.
        const std::uint32_t index = namedStructure(name);
        SplitAt(body, '(');
        // Every pass takes at least one ")" off the text, which always ends in the added space.
        while (body.find(')') != std::string_view::npos) {
            SplitAt(body, '{');
            std::uint32_t offset = LenientNumber(SplitAt(body, '}'));
            SplitAt(body, '$');
            std::string member(SplitAt(body, '$'));
            SplitAt(body, '$');
            SplitAt(body, '(');
            std::string_view type = SplitAt(body, ')');
            SplitAt(body, ')');
            LegacyTypeRef t = memberType(type, offset);
            lastModule().Structures[index].Elements.push_back({member, t.Code, offset, t.Index});
        }
    }

    void lineRecord(std::string_view body) {
        const std::string written(SplitAt(body, '$'));
        // The file as the record writes it first, found or missing: where Util.c and util.c are both
        // modules' files, each keeps its own module's lines. Then the first module of that file in any
        // case (a file whose case differs from its record).
        auto found = sourceModules_.find(written);
        if (found == sourceModules_.end()) {
            const std::string folded = LowerCase(written);
            if (missingSources_.count(written) != 0 ||
                (found = sourceFolded_.find(folded)) == sourceFolded_.end()) {
                if (missingFolded_.count(folded) != 0) missingLine(written, body);
                return;
            }
        }
        const std::size_t module = found->second;
        std::uint32_t line = 0, address = 0;
        if (!LeadingNumber(SplitAt(body, '$'), line)) return;
        SplitAt(body, '$');
        SplitAt(body, ':');
        if (!HexNumber(body, address) || line > ModuleTable[module].LineCount) return;
        StoreLine(LineMap, LineRecords, address, std::uint16_t(module), line, false);
    }

    // A line of a module whose source was not found (body = line$level$block:address).
    static void missingLine(const std::string &file, std::string_view body) {
        SplitAt(body, '$');
        SplitAt(body, '$');
        SplitAt(body, ':');
        std::uint32_t address = 0;
        if (HexNumber(body, address)) MissingSourceLines.emplace(address, file);
    }

    // The address of a global, or of a static of the module `file` names; also the first address of
    // a function's code.
    void moduleAddress(std::string_view body, std::string_view file) {
        std::string_view name = SplitAt(body, '$');
        SplitAt(body, '$');
        SplitAt(body, ':');
        std::uint32_t address = 0;
        if (!HexNumber(body, address)) return;
        // A global's reaches every module-level symbol of that name, in any module, but no static: a
        // static's reaches only its own file's (guards against every module's "count" taking the
        // address of the last one's).
        const auto &index = file.empty() ? symbolsByName_ : staticSymbols_;
        if (const auto found = index.find(file.empty() ? std::string(name) : staticKey(file, name));
            found != index.end())
            for (const auto &[m, at] : found->second) {
                LegacySymbolType &s = ModuleTable[m].Symbols[at];
                s.Address = address;
                s.NoAddress = false;
            }
        forFunctions(name, file, [&](DebugBlockType &b) { b.CodeStart = address; });
    }

    void localAddress(std::string_view body) {
        const std::string_view scope = SplitAt(body, '$');
        std::string_view name = SplitAt(body, '$');
        SplitAt(body, '$');
        std::uint32_t blockId = 0, address = 0;
        if (!LeadingNumber(SplitAt(body, ':'), blockId) || !HexNumber(body, address)) return;
        // A scope reaches the functions its local symbols went to, and not another module's function
        // of that name (guards against every module's locals taking the addresses of the last one's).
        const auto functions = scopeFunctions_.find(std::string(scope));
        if (functions == scopeFunctions_.end()) return;
        for (const auto &[module, f] : functions->second) {
            LocalBlock *block = localBlock(module, f, scope, blockId, false, 0);
            if (block == nullptr) continue;
            const auto found = block->SymbolsByName.find(std::string(name));
            if (found == block->SymbolsByName.end()) continue;
            for (const std::size_t s : found->second) {
                block->Block.Symbols[s].Address = address;
                block->Block.Symbols[s].NoAddress = false;
            }
        }
    }

    // A structure member's type. "SB" is a bit-field here ("{1}SB3$4:U": 4 bits from bit 3 of the bytes
    // at the member's offset, unsigned), where elsewhere it is a bit variable: read as a bit, its value
    // would come from a bit address. The offset moves to the byte of the field's first bit.
    LegacyTypeRef memberType(std::string_view text, std::uint32_t &offset) {
        std::string_view sign = text;
        SplitAt(sign, '}');
        const std::string_view link = SplitAt(sign, ':');
        if (link.substr(0, 2) != "SB") return typeFromText(text, 0);
        std::string_view layout = link.substr(2);
        std::uint32_t position = 0, width = 0;
        if (!LeadingNumber(SplitAt(layout, '$'), position) || !LeadingNumber(layout, width) || width == 0 ||
            width > 16 || position > 0xFFFF)
            return {};
        const std::uint64_t byte = std::uint64_t(offset) + position / 8;
        // Its offset shares the watch file's offset field with its layout (see the watch file's members).
        if (byte > 0xFFFFFF) return {};
        offset = std::uint32_t(byte);
        return {LT_BIT_FIELD, PackBitField({std::uint8_t(position % 8), std::uint8_t(width), sign == "S"})};
    }

    // The code and index of a type text such as "{2}SI:S", "{3}DG,SC:U" or "{24}DA3d,DA4d,SI:S".
    LegacyTypeRef typeFromText(std::string_view text, unsigned depth) {
        if (depth > MaxTypeDepth || !haveModule()) return {};
        std::string_view whole = text;
        SplitAt(text, '}');
        std::string_view link = SplitAt(text, ':').substr(0, 2);
        std::string_view sign = text;
        if (link == "SC") return {std::uint8_t(sign == "S" ? T_SCHAR : T_UCHAR), 0};
        if (link == "SI") return {std::uint8_t(sign == "S" ? T_SINT : T_UINT), 0};
        if (link == "SL") return {std::uint8_t(sign == "S" ? T_SLONG : T_ULONG), 0};
        if (link == "SX" || link == "SB") return {T_BIT, 0};
        if (link == "SF") return {T_FLOAT, 0};
        if (link == "DG" || link == "DC" || link == "DX" || link == "DD" || link == "DI" || link == "DP")
            return {T_POINTERS, pointer(whole, depth)};
        if (link == "DA") return {T_ARRAYS, array(whole, depth)};
        if (link == "DF") return {LT_FUNCTION, 0};
        if (link == "ST") return {T_STRUCTURE, structureReference(whole)};
        return {};
    }

    std::uint32_t pointer(std::string_view text, unsigned depth) {
        SplitAt(text, '{');
        std::uint32_t size = LenientNumber(SplitAt(text, '}'));
        std::string_view link = SplitAt(text, ',');
        PointerSymbolType p;
        p.Space = link == "DX"   ? MS_XDATA
                  : link == "DG" ? MS_GENERIC
                  : link == "DC" ? MS_CODE
                  : link == "DD" ? MS_DATA
                  : link == "DP" ? MS_PDATA
                                 : MS_IDATA;
        if (size == 0) size = p.Space == MS_GENERIC ? 3 : (p.Space == MS_DATA || p.Space == MS_IDATA) ? 1 : 2;
        p.Size = std::uint8_t(size > 0xFF ? 0xFF : size);
        std::uint32_t index = std::uint32_t(lastModule().Pointers.size());
        lastModule().Pointers.push_back(p);
        elementSize_ = 0;
        LegacyTypeRef target = typeFromText(text, depth + 1);
        lastModule().Pointers[index].TargetCode = target.Code;
        lastModule().Pointers[index].TargetIndex = target.Index;
        return index;
    }

    std::uint32_t array(std::string_view text, unsigned depth) {
        SplitAt(text, '{');
        std::uint32_t total = LenientNumber(SplitAt(text, '}'));
        ArraySymbolType a;
        bool dimensionsDropped = false;
        while (text.find(',') != std::string_view::npos && text.substr(0, 2) == "DA") {
            std::size_t before = text.size();
            const std::uint32_t dimension = LenientNumber(After(SplitAt(text, ','), 2));
            if (a.Dimensions.size() < MaxArrayDimensions)
                a.Dimensions.push_back(dimension);
            else
                dimensionsDropped = true;
            if (text.size() == before) break; // a trailing "," ends the text
        }
        std::uint32_t index = std::uint32_t(lastModule().Arrays.size());
        lastModule().Arrays.push_back({});
        elementSize_ = dimensionsDropped ? 0 : ElementSize(total, a.Dimensions);
        LegacyTypeRef element = typeFromText(text, depth + 1);
        elementSize_ = 0;
        a.ElementCode = element.Code;
        a.ElementIndex = element.Index;
        lastModule().Arrays[index] = std::move(a);
        return index;
    }

    // "{6}STpoint:S": the structure of that name in this module. Its size is known only from the
    // texts that refer to it: the one of a structure symbol, or the element size of an array.
    std::uint32_t structureReference(std::string_view text) {
        std::string_view size = SplitAt(text, '}');
        std::uint32_t bytes = size.empty() || size[0] != '{' ? elementSize_ : LenientNumber(size.substr(1));
        elementSize_ = 0;
        std::string_view tagged = SplitAt(text, ':');
        const std::string name(tagged.size() > 2 ? tagged.substr(2) : std::string_view());
        // Kept by name also before its record: guards against a structure named before its
        // definition (SDCC writes types in its own order) having no members.
        const std::uint32_t index = namedStructure(name);
        if (index < lastModule().Structures.size() && lastModule().Structures[index].Size == 0)
            lastModule().Structures[index].Size = bytes;
        return index;
    }

    // The index of the module's structure of that name, made at its first mention: its definition or
    // a reference to it, in whatever order they come. One never defined stays without members.
    std::uint32_t namedStructure(const std::string &name) {
        auto [named, first] = structs_.try_emplace(name, std::uint32_t(lastModule().Structures.size()));
        if (first) {
            lastModule().Structures.push_back({});
            lastModule().Structures.back().TagName = name;
        }
        return named->second;
    }

    std::string cdbFolder_;
    platform::FolderListings &listings_; // each folder the sources are looked up in, listed once
    NameMap<std::uint32_t> structs_;     // the structures of the module being read, by name
    NameSet moduleNames_;                // the module records' names
    std::unordered_map<std::string, std::optional<std::uint32_t>, platform::KeyedNameHasher> sourceLines_;
    std::map<std::string, std::map<std::string, std::uint32_t, std::less<>>> listingLabels_; // by listing
    NameSet missingSources_; // the source names of modules whose source was not found, as records write them
    NameSet missingFolded_;  // the same in lower case
    // Per module: the local blocks of each function, by the position of the function's block.
    std::vector<std::map<std::size_t, FunctionLocals>> locals_;
    // Per module: each function key -> the position of the first block of that key (see functionBlock).
    std::vector<NameMap<std::size_t>> functionBlocks_;
    NameMap<std::vector<std::size_t>> functionModules_; // function key -> the modules that have one, in order
    std::string moduleRecord_;                          // the name of the last module record read
    // A global's name, a static's "file$name" -> its symbols (module, position).
    NameMap<std::vector<std::pair<std::size_t, std::size_t>>> symbolsByName_;
    NameMap<std::vector<std::pair<std::size_t, std::size_t>>> staticSymbols_;
    // A local scope ("a.init", or "init" in the older form) -> the (module, function block) its symbols
    // went to.
    NameMap<std::vector<std::pair<std::size_t, int>>> scopeFunctions_;
    NameMap<std::size_t> sourceModules_; // a source's file name on disk -> the first module of it
    NameMap<std::size_t> sourceFolded_;  // the same in lower case
    std::uint32_t elementSize_ = 0;
};

} // namespace

platform::ReadReport ReadCdbFile(const std::string &path, platform::FolderListings *listings) {
    LineMap.resize(CodeMemory.size());
    const platform::FileBytes file = platform::ReadWholeFile(path, MaxCdbFileSize);
    const std::vector<std::string_view> lines = TextLines(Text(file.Bytes));
    platform::FolderListings own;
    CdbReader reader(path, lines, listings != nullptr ? *listings : own);
    for (std::string_view line : lines)
        reader.line(line);
    reader.finish(path);
    SortLineRecords(LineRecords);
    BuildPublicSymbols();
    if (file.Status == platform::ReadStatus::Ok) return {};
    if (file.Status == platform::ReadStatus::Missing)
        return platform::ReadFailure(ProgramErrorCaption, ProgramFileMissingText);
    return platform::ReadFailure(ProgramErrorCaption, platform::ReadErrorText(file, path));
}

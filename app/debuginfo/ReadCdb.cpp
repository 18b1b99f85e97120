// The SDCC symbol-file reader.
//
// Reads what SDCC 4 writes as well as the older form: levels such as "1_0", local scopes that carry
// their module ("Lmain.main"), array sizes such as "3d", block numbers counted across the whole file,
// static functions and file statics (scope "F<file>"), and the pdata space.
#include "app/debuginfo/ReadCdb.h"

#include <map>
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

class CdbReader {
  public:
    explicit CdbReader(const std::string &path) : cdbFolder_(FolderOf(path)) {}

    void line(std::string_view text) {
        if (text.size() < 3) return;
        std::string_view body = text.substr(2);
        switch (text[0]) {
        case 'F':
            if (body[0] == 'G')
                function(After(body, 2));
            else if (body[0] == 'F')
                function(withoutFile(body));
            break;
        case 'L':
            if (body[0] == 'C')
                lineRecord(After(body, 2));
            else if (body[0] == 'G')
                globalAddress(After(body, 2));
            else if (body[0] == 'F')
                globalAddress(withoutFile(body));
            else if (body[0] == 'L')
                localAddress(After(body, 1));
            else if (body.size() > 1 && body[0] == 'X')
                functionEnd(body[1] == 'G' ? After(body, 3) : withoutFile(body.substr(1)));
            break;
        case 'M':
            module(std::string(body));
            break;
        case 'S':
            if (body[0] == 'G')
                globalSymbol(After(body, 2));
            else if (body[0] == 'F')
                globalSymbol(withoutFile(body));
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

  private:
    // "F<file>$name$..." (a static function or file static): the text after the file.
    static std::string_view withoutFile(std::string_view body) {
        SplitAt(body, '$');
        return body;
    }

    bool haveModule() const { return !ModuleTable.empty(); }
    DebugModuleType &lastModule() { return ModuleTable.back(); }

    void module(const std::string &name) {
        std::string source = FindSourceFile(name + ".c", ProjectFolder(), cdbFolder_);
        if (source.empty()) return; // the records that follow stay with the previous module
        const platform::FileBytes file = platform::ReadWholeFile(source, MaxSourceFileSize);
        if (file.Status != platform::ReadStatus::Ok || !AddLegacyModule(name)) return;
        lastModule().SourceFile = source;
        lastModule().LineCount = std::uint32_t(TextLines(Text(file.Bytes)).size());
        structs_.clear();
    }

    void function(std::string_view body) {
        std::string name(SplitAt(body, '$'));
        if (!haveModule() || name.empty()) return;
        std::string lower = LowerCase(name);
        for (const DebugBlockType &b : lastModule().Blocks)
            if (b.Name == lower) return;
        lastModule().Blocks.push_back({name, 0, {}});
    }

    void globalSymbol(std::string_view body) {
        if (!haveModule()) return;
        std::string name(SplitAt(body, '$'));
        SplitAt(body, '$'); // level
        SplitAt(body, '('); // block
        std::string_view type = SplitAt(body, ')');
        SplitAt(body, ',');
        std::string_view space = SplitAt(body, ',');
        LegacyTypeRef t = typeFromText(type, 0);
        lastModule().Symbols.push_back({name, 0, CdbSpace(space), t.Code, t.Index, 0});
    }

    // The position of the function's block in a module, or -1.
    static int functionBlock(const DebugModuleType &m, std::string_view function) {
        if (function.empty()) return -1;
        for (std::size_t i = 0; i < m.Blocks.size(); ++i)
            if (m.Blocks[i].Name == function) return int(i);
        return -1;
    }

    // SDCC numbers blocks across the file: each (function, block number) gets its own unnamed block
    // after the function's block, created at first sight.
    int localBlock(std::size_t module, int function, std::uint32_t blockId, bool create,
                   std::uint16_t level) {
        DebugModuleType &m = ModuleTable[module];
        std::vector<std::int64_t> &ids = blockIds_[module];
        ids.resize(m.Blocks.size(), -1);
        std::size_t p = std::size_t(function) + 1;
        for (; p < m.Blocks.size() && m.Blocks[p].Name.empty(); ++p)
            if (ids[p] == std::int64_t(blockId)) return int(p);
        if (!create) return -1;
        m.Blocks.insert(m.Blocks.begin() + std::ptrdiff_t(p), DebugBlockType{"", level, {}});
        ids.insert(ids.begin() + std::ptrdiff_t(p), std::int64_t(blockId));
        return int(p);
    }

    void localSymbol(std::string_view body) {
        if (!haveModule()) return;
        int f = functionBlock(lastModule(), FunctionName(SplitAt(body, '$')));
        if (f < 0) return;
        std::string name(SplitAt(body, '$'));
        std::uint32_t level = 0, blockId = 0;
        if (!LeadingNumber(SplitAt(body, '$'), level) || !LeadingNumber(SplitAt(body, '('), blockId)) return;
        std::string_view type = SplitAt(body, ')');
        SplitAt(body, ',');
        std::string_view space = SplitAt(body, ',');
        LegacyTypeRef t = typeFromText(type, 0);
        std::size_t module = ModuleTable.size() - 1;
        int block = localBlock(module, f, blockId, true, std::uint16_t(level > 0xFFFF ? 0xFFFF : level));
        ModuleTable[module].Blocks[block].Symbols.push_back({name, 0, CdbSpace(space), t.Code, t.Index, 0});
    }

    void structure(std::string_view body) {
        if (!haveModule()) return;
        SplitAt(body, '$');
        std::string name(SplitAt(body, '['));
        std::uint32_t index;
        if (auto known = structs_.find(name); known != structs_.end()) {
            index = known->second;
        } else {
            index = std::uint32_t(lastModule().Structures.size());
            lastModule().Structures.push_back({});
            lastModule().Structures.back().TagName = name;
        }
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
            LegacyTypeRef t = typeFromText(type, 0);
            lastModule().Structures[index].Elements.push_back({member, t.Code, offset, t.Index});
        }
        structs_[name] = index;
    }

    void lineRecord(std::string_view body) {
        std::string file = LowerCase(std::string(SplitAt(body, '$')));
        std::size_t module = 0;
        while (module < ModuleTable.size() && LowerCase(FileNamePart(ModuleTable[module].SourceFile)) != file)
            ++module;
        if (module == ModuleTable.size()) return;
        std::uint32_t line = 0, address = 0;
        if (!LeadingNumber(SplitAt(body, '$'), line)) return;
        SplitAt(body, '$');
        SplitAt(body, ':');
        if (!HexNumber(body, address) || line > ModuleTable[module].LineCount) return;
        StoreLine(LineMap, LineRecords, address, std::uint16_t(module), line, false);
    }

    void globalAddress(std::string_view body) {
        std::string_view name = SplitAt(body, '$');
        SplitAt(body, '$');
        SplitAt(body, ':');
        std::uint32_t address = 0;
        if (!HexNumber(body, address)) return;
        for (DebugModuleType &m : ModuleTable)
            for (LegacySymbolType &s : m.Symbols)
                if (s.Name == name) s.Address = address;
    }

    // "<name>$0$0:<last address>": the function ends there; it starts at the nearest function of
    // that name below.
    void functionEnd(std::string_view body) {
        std::string_view name = SplitAt(body, '$');
        SplitAt(body, ':');
        std::uint32_t end = 0;
        if (name.empty() || !HexNumber(body, end)) return;
        bool found = false;
        std::uint32_t start = 0;
        for (const DebugModuleType &m : ModuleTable)
            for (const LegacySymbolType &s : m.Symbols)
                if (s.TypeCode == LT_FUNCTION && s.Name == name && s.Address <= end &&
                    (!found || s.Address > start)) {
                    start = s.Address;
                    found = true;
                }
        if (found) AddFunctionRange(start, end);
    }

    void localAddress(std::string_view body) {
        std::string_view function = FunctionName(SplitAt(body, '$'));
        std::string_view name = SplitAt(body, '$');
        SplitAt(body, '$');
        std::uint32_t blockId = 0, address = 0;
        if (!LeadingNumber(SplitAt(body, ':'), blockId) || !HexNumber(body, address)) return;
        for (std::size_t module = 0; module < ModuleTable.size(); ++module) {
            int f = functionBlock(ModuleTable[module], function);
            if (f < 0) continue;
            int block = localBlock(module, f, blockId, false, 0);
            if (block < 0) continue;
            for (LegacySymbolType &s : ModuleTable[module].Blocks[block].Symbols)
                if (s.Name == name) s.Address = address;
        }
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
        std::string name(tagged.size() > 2 ? tagged.substr(2) : std::string_view());
        std::uint32_t index;
        if (auto known = structs_.find(name); known != structs_.end()) {
            index = known->second;
        } else {
            index = std::uint32_t(lastModule().Structures.size());
            lastModule().Structures.push_back({});
            lastModule().Structures.back().TagName = name;
        }
        if (index < lastModule().Structures.size() && lastModule().Structures[index].Size == 0)
            lastModule().Structures[index].Size = bytes;
        return index;
    }

    std::string cdbFolder_;
    std::map<std::string, std::uint32_t> structs_;
    std::map<std::size_t, std::vector<std::int64_t>> blockIds_;
    std::uint32_t elementSize_ = 0;
};

} // namespace

platform::ReadReport ReadCdbFile(const std::string &path) {
    LineMap.resize(CodeMemory.size());
    const platform::FileBytes file = platform::ReadWholeFile(path, MaxCdbFileSize);
    CdbReader reader(path);
    for (std::string_view line : TextLines(Text(file.Bytes)))
        reader.line(line);
    SortLineRecords(LineRecords);
    BuildPublicSymbols();
    if (file.Status == platform::ReadStatus::Ok) return {};
    if (file.Status == platform::ReadStatus::Missing)
        return platform::ReadFailure(ProgramErrorCaption, ProgramFileMissingText);
    return platform::ReadFailure(ProgramErrorCaption, platform::ReadErrorText(file, path));
}

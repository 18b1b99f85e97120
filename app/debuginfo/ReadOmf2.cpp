// The legacy OMF2 reader.
#include "app/debuginfo/ReadOmf2.h"

#include <map>
#include <utility>
#include <vector>

#include "app/debuginfo/DebugInfo.h"
#include "app/debuginfo/LegacyTypes.h"
#include "app/debuginfo/OmfRecords.h"
#include "app/debuginfo/ReaderSupport.h"
#include "app/debuginfo/TextUtil.h"
#include "app/model/vars.h"

namespace {

constexpr std::size_t CodeSpaceSize = 0x1000000; // 24-bit code addresses
// copy() starts a symbol's own type at depth 1 and adds one for each reference it follows, so
// copies nest at most 16 levels deep. reference() and structure() both refuse to go deeper.
constexpr unsigned MaxCopyDepth = 16;
// Type copies made by one read, at most: a file whose symbols all lead into wide type graphs would
// otherwise fill memory. Beyond it a reference is cut like one past the depth limit.
constexpr std::size_t MaxTypeCopies = 1u << 20;
// Legacy codes used inside this reader for the section's members and member lists.
constexpr std::uint8_t LT_MEMBER = 12;
// An entry with one of these codes indexes members_ or memberLists_, not a table of the module.
constexpr std::uint8_t LT_MEMBER_LIST = 13;

// Base codes of symbols; members and pointer targets know no function type.
std::uint8_t Omf2SymbolCode(std::uint32_t t) {
    // Numbers below 128 are base types. 10 is a function, 14 an unsigned char, and any other
    // number goes through OmfBaseCode with LT_UNKNOWN as its fallback.
    if (t == 10) return LT_FUNCTION;
    if (t == 14) return T_UCHAR;
    return OmfBaseCode(t, LT_UNKNOWN);
}

std::uint8_t Omf2MemberCode(std::uint32_t t) {
    // A member or pointer target numbered 10 becomes LT_UNKNOWN. structure() only looks up a
    // member's type entry when its code is LT_UNKNOWN.
    return t == 10 ? LT_UNKNOWN : Omf2SymbolCode(t);
}

std::uint8_t Omf2PointerSpace(std::uint8_t b) {
    // The listed space bytes go through the common space mapping; any other byte reads as MS_DATA.
    switch (b) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 8:
    case 9:
        return OmfSymbolSpace(b, OmfFormat::Omf2, false);
    default:
        return MS_DATA;
    }
}

// Kept as the original reader stores it.
std::string MemberName(const std::string &name) {
    // Only the exact name "ip_addr" is changed, to "_ip_addr"; every other member name is kept as
    // read.
    return name == "ip_addr" ? "_" + name : name;
}

struct SectionMember {
    std::string Name;
    std::uint8_t Code;
    std::uint32_t Offset;
    // The raw type number, kept so structure() can still resolve a member whose Code came out
    // unknown.
    std::uint32_t Type;
};

struct SectionStructure {
    std::uint32_t Size;
    std::string Name;
    // A type number that structure() expects to name an LT_MEMBER_LIST entry.
    std::uint32_t MemberListType;
};

// Reads one OMF2 file record by record. Type records fill section tables private to the reader.
// Each symbol then copies the pointer, array and structure types it uses into the current module's
// tables.
class LegacyOmf2Reader {
  public:
    explicit LegacyOmf2Reader(const std::string &path) : programFolder_(FolderOf(path)) {}

    // Set by the records that a whole file must hold; ReadOmf2File reports the file as corrupt
    // when any is still false after the walk.
    bool translatorMark = false, moduleMark = false, contentMark = false;
    std::size_t lineMapEnd = 0; // the line map length the line records ask for

    void handle(const OmfRecord &r) {
        switch (r.Type) {
        case 0x12:
            publics(r);
            break;
        case 0x70:
            translatorMark = true;
            break;
        case 0x88:
            symbols(r, false);
            break;
        case 0x8C:
            symbols(r, true);
            break;
        case 0x8E:
            scopeBegin(r);
            break;
        case 0x90:
            // Closing a block never takes the count below zero.
            if (blockNumber_ > 0) --blockNumber_;
            break;
        case 0x92:
            lines(r);
            break;
        case 0x94:
            content(r);
            break;
        case 0x98:
            typeDefinition(r);
            break;
        case 0x9A:
            sourceFile(r);
            break;
        case 0xC0:
            module(r);
            break;
        case 0xCA:
            // Empties the type table and the pointer, array and structure tables, so the next type
            // record is number 128 again.
            types_.clear();
            pointers_.clear();
            arrays_.clear();
            structures_.clear();
            break;
        default:
            break;
        }
    }

  private:
    bool haveModule() const { return !ModuleTable.empty(); }

    void module(const OmfRecord &r) {
        // The mark is set even when the name is cut short or AddLegacyModule refuses it.
        moduleMark = true;
        ByteCursor c = r.from(3);
        std::string name = c.name();
        if (!c.truncated()) AddLegacyModule(name);
    }

    void sourceFile(const OmfRecord &r) {
        ByteCursor c = r.from(5);
        std::uint8_t flag = c.u8();
        std::string file = c.name();
        std::string folder = c.name();
        // Only a record with flag 0 counts, and only the first one for a module; the stored path
        // is folder and file joined as read.
        if (c.truncated() || !haveModule() || flag != 0 || !ModuleTable.back().SourceFile.empty()) return;
        // Guards against opening no file or another one: the path the file was found at, not the
        // name as the record holds it (relative to where the program was built).
        std::string found = FindSourceFile(folder + file, programFolder_, ProjectFolder());
        ModuleTable.back().SourceFile = found.empty() ? folder + file : found;
    }

    void scopeBegin(const OmfRecord &r) {
        // The scope name starts at offset 14.
        ByteCursor c = r.from(14);
        std::string name = c.name();
        if (c.truncated() || !haveModule()) return;
        if (!name.empty()) {
            ModuleTable.back().Blocks.push_back({name, 0, {}});
            // A named scope starts a function block and restarts the numbering. For example, f
            // followed by two unnamed scopes gives blocks f, 1 and 2.
            blockNumber_ = 1;
        } else {
            ModuleTable.back().Blocks.push_back({"", blockNumber_, {}});
            ++blockNumber_;
        }
    }

    void lines(const OmfRecord &r) {
        if (!haveModule()) return;
        std::uint16_t module = std::uint16_t(ModuleTable.size() - 1);
        // Items are 7 bytes from offset 5: line at +2, one skipped byte, then a 24-bit address.
        // The second item's line is at 14 and its address at 17. All lines go to the last module
        // read.
        for (std::size_t item = 5; item < r.Length; item += 7) {
            ByteCursor c = r.from(item + 2);
            std::uint32_t line = c.le16();
            c.u8();
            std::uint32_t address = c.le24();
            if (c.truncated()) break;
            // The line map grows only once the file is known good (see ReadOmf2File): a damaged file
            // must not cost megabytes for one far line.
            StoreLine(LineMap, LineRecords, address, module, line, false);
            // Keeps the highest address plus one. For example, a line at 0x2000 asks for a map of
            // 0x2001 entries.
            if (address >= lineMapEnd) lineMapEnd = std::size_t(address) + 1;
        }
    }

    void content(const OmfRecord &r) {
        contentMark = true;
        // A 24-bit start address at offset 9, then a skipped byte. Bytes whose address reaches
        // CodeSpaceSize are left unread.
        ByteCursor c = r.from(9);
        std::size_t address = c.le24();
        c.u8();
        for (; !c.atEnd() && address < CodeSpaceSize; ++address) {
            if (address >= CodeMemory.size()) {
                // Grown only: line records may have made the line map longer than the code.
                std::size_t size = address / 256 * 256 + 256;
                GrowTo(CodeMemory, size);
                GrowTo(LineMap, size);
            }
            CodeMemory[address] = c.u8();
            NoteProgramCode(address, 1);
        }
    }

    void publics(const OmfRecord &r) {
        // Only subtype 1 is read. Each item holds 2 skipped bytes, a 16-bit address, a skipped
        // byte and a name.
        if (r.at(3) != 1 || !haveModule()) return;
        ByteCursor c = r.from(4);
        while (c.pos() + 3 < r.Length && !c.atEnd()) {
            c.skip(2);
            std::uint32_t address = c.le16();
            c.u8();
            std::string name = c.name();
            if (c.truncated()) break;
            ModuleTable.back().LibraryFunctions.push_back({address, name});
        }
    }

    void symbols(const OmfRecord &r, bool local) {
        if (!haveModule()) return;
        DebugModuleType &m = ModuleTable.back();
        // Local symbols need an open block; without one, the whole record is dropped.
        if (local && m.Blocks.empty()) return;
        ByteCursor c = r.from(3);
        while (c.pos() + 3 < r.Length && !c.atEnd()) {
            // Each item holds 3 skipped bytes, a 24-bit address, one byte, the space byte, one
            // byte, a 16-bit type number and the name.
            c.skip(3);
            std::uint32_t address = c.le24();
            c.u8();
            std::uint8_t space = OmfSymbolSpace(c.u8(), OmfFormat::Omf2, false);
            c.u8();
            std::uint32_t type = c.le16();
            std::string name = c.name();
            if (c.truncated()) break;
            LegacyTypeRef t = symbolType(type);
            LegacySymbolType symbol{name, address, space, t.Code, t.Index, 0};
            (local ? m.Blocks.back().Symbols : m.Symbols).push_back(symbol);
        }
    }

    void typeDefinition(const OmfRecord &r) {
        std::uint8_t sub = r.at(3);
        // Every type record adds exactly one entry, LT_UNKNOWN when unread or cut short. The Nth
        // record of a section is therefore number 127 + N.
        LegacyTypeRef entry{LT_UNKNOWN, 0};
        switch (sub) {
        case 0x20: {
            std::uint32_t offset = r.from(5).le16();
            std::uint32_t type = r.from(11).le16();
            ByteCursor c = r.from(15);
            std::string name = c.name();
            if (c.truncated()) break;
            entry = {LT_MEMBER, std::uint32_t(members_.size())};
            members_.push_back({MemberName(name), Omf2MemberCode(type), offset, type});
            break;
        }
        case 0x21: {
            ByteCursor c = r.from(4);
            std::uint32_t count = c.le16();
            std::vector<std::uint32_t> list;
            // Stops at the count or when fewer than two bytes remain, whichever comes first.
            for (std::uint32_t k = 0; k < count && c.remaining() >= 2; ++k)
                list.push_back(c.le16());
            if (c.truncated()) break;
            entry = {LT_MEMBER_LIST, std::uint32_t(memberLists_.size())};
            memberLists_.push_back(std::move(list));
            break;
        }
        case 0x22: {
            ByteCursor c = r.from(4);
            std::uint8_t width = c.u8();
            c.skip(3);
            std::uint8_t space = c.u8();
            c.skip(3);
            std::uint32_t target = c.le16();
            if (c.truncated()) break;
            entry = {T_POINTERS, std::uint32_t(pointers_.size())};
            // The width is in bits, so 16 gives a 2-byte pointer. A width of 24 is taken as
            // generic whatever the space byte says.
            pointers_.push_back({std::uint8_t(width / 8), Omf2MemberCode(target),
                                 width == 24 ? std::uint8_t(MS_GENERIC) : Omf2PointerSpace(space), target});
            break;
        }
        case 0x23: {
            ByteCursor c = r.from(4);
            std::uint8_t dims = c.u8();
            c.u8();
            std::uint32_t element = c.le16();
            ArraySymbolType a;
            for (unsigned k = 0; k < dims; ++k) {
                a.Dimensions.push_back(c.le16());
                c.skip(2);
            }
            if (c.truncated()) break;
            a.ElementCode = OmfBaseCode(element, LT_UNKNOWN);
            // The raw element number; copy() resolves it through reference().
            a.ElementIndex = element;
            entry = {T_ARRAYS, std::uint32_t(arrays_.size())};
            arrays_.push_back(std::move(a));
            break;
        }
        case 0x24:
            entry = {LT_FUNCTION, 0};
            break;
        case 0x25: {
            ByteCursor c = r.from(5);
            std::uint32_t size = c.le32();
            std::uint32_t list = c.le16();
            std::string name = c.name();
            if (c.truncated()) break;
            entry = {T_STRUCTURE, std::uint32_t(structures_.size())};
            structures_.push_back({size, name, list});
            break;
        }
        default:
            break; // still takes a number, as every type record does in the default reader
        }
        types_.push_back(entry);
    }

    const LegacyTypeRef *typeEntry(std::uint32_t t) const {
        // Numbers below 128 and numbers past the section's table give null.
        return t >= 128 && t - 128 < types_.size() ? &types_[t - 128] : nullptr;
    }

    LegacyTypeRef symbolType(std::uint32_t t) {
        if (t < 128) return {Omf2SymbolCode(t), 0};
        const LegacyTypeRef *e = typeEntry(t);
        if (!e) return {};
        // Copies are shared only within one symbol: two symbols of the same type each get their
        // own copies. copyCount_ is never reset, so the MaxTypeCopies limit counts the whole file.
        copies_.clear();
        return {e->Code, isCopied(e->Code) ? copy(*e, t, 0) : 0};
    }

    static bool isCopied(std::uint8_t code) {
        return code == T_POINTERS || code == T_ARRAYS || code == T_STRUCTURE;
    }

    // The copy of the type that number t names into the current module. One symbol's copies are made
    // once per type and depth, so types that lead to themselves along several paths stay bounded.
    std::uint32_t copy(const LegacyTypeRef &e, std::uint32_t t, unsigned depth) {
        ++depth;
        // The key is stored before following any reference. A type that leads back to itself at
        // the same depth then reuses this index instead of recursing.
        auto key = std::make_pair(t, depth);
        if (auto it = copies_.find(key); it != copies_.end()) return it->second;
        DebugModuleType &m = ModuleTable.back();
        std::uint32_t index = 0;
        if (e.Code == T_POINTERS && e.Index < pointers_.size()) {
            PointerSymbolType p = pointers_[e.Index];
            index = std::uint32_t(m.Pointers.size());
            // The slot is reserved before reference() runs, since nested copies append to the same
            // table. It is then overwritten with the resolved target.
            copies_[key] = index;
            m.Pointers.push_back(p);
            reference(p.TargetCode, p.TargetIndex, depth);
            m.Pointers[index] = p;
        } else if (e.Code == T_ARRAYS && e.Index < arrays_.size()) {
            ArraySymbolType a = arrays_[e.Index];
            index = std::uint32_t(m.Arrays.size());
            copies_[key] = index;
            m.Arrays.push_back(a);
            reference(a.ElementCode, a.ElementIndex, depth);
            m.Arrays[index] = std::move(a);
        } else if (e.Code == T_STRUCTURE && e.Index < structures_.size()) {
            index = std::uint32_t(m.Structures.size());
            copies_[key] = index;
            m.Structures.push_back({});
            StructureSymbolType s = structure(structures_[e.Index], depth);
            // Nested copies may append to m.Structures while structure() runs, so the result goes
            // into the reserved slot by index.
            ModuleTable.back().Structures[index] = std::move(s);
        }
        // Also counted when the entry's index was out of range and nothing was copied; index 0 is
        // returned then.
        ++copyCount_;
        return index;
    }

    // Resolves a copied reference that still holds the raw type number in `index`.
    void reference(std::uint8_t &code, std::uint32_t &index, unsigned depth) {
        std::uint32_t raw = index;
        index = 0;
        // A base-type number keeps the code already given by Omf2MemberCode, with index 0.
        if (raw < 128) return;
        const LegacyTypeRef *e = typeEntry(raw);
        if (!e) {
            code = LT_UNKNOWN;
            return;
        }
        code = e->Code;
        // Past the depth or copy limit, the reference is cut to LT_UNKNOWN rather than copied.
        if (depth >= MaxCopyDepth || copyCount_ >= MaxTypeCopies) {
            code = LT_UNKNOWN;
            return;
        }
        if (isCopied(code)) index = copy(*e, raw, depth);
    }

    StructureSymbolType structure(const SectionStructure &s, unsigned depth) {
        StructureSymbolType out;
        out.TagName = s.Name;
        out.Size = s.Size;
        const LegacyTypeRef *listEntry = typeEntry(s.MemberListType);
        // Without a valid member list, the structure keeps its tag name and size but has no
        // elements.
        if (!listEntry || listEntry->Code != LT_MEMBER_LIST || listEntry->Index >= memberLists_.size())
            return out;
        for (std::uint32_t memberType : memberLists_[listEntry->Index]) {
            const LegacyTypeRef *me = typeEntry(memberType);
            // List entries that do not name a member are skipped, not kept as empty elements.
            if (!me || me->Code != LT_MEMBER || me->Index >= members_.size()) continue;
            const SectionMember &member = members_[me->Index];
            StructureElementType element{member.Name, member.Code, member.Offset, 0};
            const LegacyTypeRef *te = typeEntry(member.Type);
            // A member with a known base code keeps it with index 0. Only unknown codes are
            // resolved through the type table.
            if (member.Code == LT_UNKNOWN && te && depth < MaxCopyDepth && copyCount_ < MaxTypeCopies) {
                element.TypeCode = te->Code;
                if (isCopied(te->Code)) element.TypeIndex = copy(*te, member.Type, depth);
            }
            out.Elements.push_back(element);
        }
        return out;
    }

    std::string programFolder_;
    std::uint16_t blockNumber_ = 0;
    std::vector<LegacyTypeRef> types_; // type number N at N - 128
    std::vector<SectionMember> members_;
    std::vector<std::vector<std::uint32_t>> memberLists_;
    std::vector<PointerSymbolType> pointers_; // TargetIndex: the raw target number
    std::vector<ArraySymbolType> arrays_;     // ElementIndex: the raw element number
    std::vector<SectionStructure> structures_;
    std::map<std::pair<std::uint32_t, unsigned>, std::uint32_t> copies_;
    std::size_t copyCount_ = 0;
};

} // namespace

platform::ReadReport ReadOmf2File(const std::string &path) {
    LegacyOmf2Reader reader(path);
    // Marks where this file's line records begin, so only they are replayed into the map below.
    const std::size_t firstRecord = LineRecords.size();
    platform::ReadReport report =
        WalkOmfFile(path, OmfFormat::Omf2, true, [&](const OmfRecord &record) { reader.handle(record); });
    // A walk that succeeded but lacks the translator, module or content record is reported as
    // corrupt.
    if (report.Ok && !(reader.translatorMark && reader.moduleMark && reader.contentMark))
        report = OmfCorrupt(OmfFormat::Omf2);
    if (report.Ok) {
        // Now the lines that lay beyond the map when read get their entries, all in file order.
        GrowTo(LineMap, reader.lineMapEnd);
        // Replays this file's records in file order, so of two lines at one address the later one
        // holds the map entry.
        for (std::size_t i = firstRecord; i < LineRecords.size(); ++i)
            LineMap[LineRecords[i].Address] = {LineRecords[i].Module, LineRecords[i].Line, 1};
    }
    // Built and sorted even for a file that lacks a required record, so the symbols read stay usable.
    BuildPublicSymbols();
    // Sorted after the map has been filled, so the replay above sees the records in the order they
    // were read.
    SortLineRecords(LineRecords);
    return report;
}

// The OMF2 reader of the default symbol model.
#include "app/debuginfo/omf251.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "app/debuginfo/DebugInfo.h"
#include "app/debuginfo/DefaultTypes.h"
#include "app/debuginfo/OmfRecords.h"
#include "app/debuginfo/ReaderSupport.h"
#include "app/debuginfo/TextUtil.h"
#include "app/model/vars.h"
#include "platform/folded_hash.h"

namespace {

// Code addresses are 24-bit.
constexpr std::size_t CodeSpaceSize = 0x1000000;

// Base type numbers get index 0 because they have no table entry. 0 is void, 10 a function, and
// every other number goes through OmfBaseCode, with T_UNKNOWN for a number it does not know.
TypeRef Omf2BaseType(std::uint32_t n) {
    if (n == 0) return {T_VOID, 0};
    if (n == 10) return {T_FUNCTIONS, 0};
    return {OmfBaseCode(n == 14 ? 5 : n, T_UNKNOWN), 0}; // 14: an unsigned int as well
}

// Type is the raw 16-bit type number of the file, not yet resolved. Space is already mapped by
// OmfSymbolSpace.
struct Omf2Item {
    std::uint32_t Address;
    std::uint8_t Space;
    std::uint32_t Type;
    std::string Name;
};

// The symbol items of a 0x88, 0x8C or 0xD0 record, as far as they fit.
std::vector<Omf2Item> ReadOmf2Items(ByteCursor &c) {
    std::vector<Omf2Item> items;
    while (!c.atEnd()) {
        Omf2Item item;
        // Layout of an item: 3 skipped bytes, the 24-bit address, one byte, the space byte, one
        // byte, the 16-bit type, then the name, so 11 bytes come before the name.
        c.skip(3);
        item.Address = c.le24();
        c.u8();
        item.Space = OmfSymbolSpace(c.u8(), OmfFormat::Omf2, true);
        c.u8();
        item.Type = c.le16();
        item.Name = c.name();
        // A truncated item ends the loop and is dropped, so a record that stops mid-item keeps
        // only the whole items before it.
        if (c.truncated()) break;
        items.push_back(std::move(item));
    }
    return items;
}

// Handles the records in file order and fills the shared tables: modules, scopes, lines, code,
// symbols and types. types_ turns the file's type numbers into table entries. Each 0x98 record
// takes the next number, and a 0xCA record clears the table.
class Omf251Reader {
  public:
    explicit Omf251Reader(const std::string &path) : programFolder_(FolderOf(path)) {
        // Seeding with the globals already loaded keeps globalSymbols from adding any of them
        // twice.
        for (const DebugSymbolType &s : DebugGlobalSymbols)
            globalNames_.insert(s.Name);
    }

    void handle(OmfRecord &r) {
        ByteCursor &c = r.Content;
        switch (r.Type) {
        case 0x88:
            symbols(c, false);
            break;
        case 0x8C:
            symbols(c, true);
            break;
        case 0x8E:
            scopeBegin(c);
            break;
        case 0x90:
            scopeEnd();
            break;
        case 0x92:
            lines(c);
            break;
        case 0x94:
            content(c);
            break;
        case 0x98:
            typeDefinition(c);
            break;
        case 0x9A:
            sourceFile(c);
            break;
        case 0xC0:
            module(c);
            break;
        case 0xCA:
            types_.reset();
            break;
        case 0xD0:
            globalSymbols(c);
            break;
        default:
            break; // 0x70 and unknown records: skipped by their length
        }
    }

    // Runs after the last record: it sorts the line records gathered in file order, drops the type
    // numbering, then locates the reentrant stacks once every symbol is in.
    void finish() {
        SortLineRecords(LineRecords);
        types_.reset();
        LocateReentrantStacks(true);
    }

  private:
    // module() pushes both tables together, so both are non-empty only after a module record.
    // Records that need a module are ignored before it.
    bool haveModule() const { return !ModuleTable.empty() && !DebugModules.empty(); }

    void module(ByteCursor &c) {
        std::string name = c.name();
        // A truncated name or a full table drops the module, and the records after it then attach
        // to the previous module.
        if (c.truncated() || ModuleTable.size() >= MaxModules) return;
        ModuleTable.push_back({});
        ModuleTable.back().Name = name;
        // Counter and depth restart for each module, so the scope numbers of local symbols count
        // within their module.
        scopeCounter_ = 0;
        scopeDepth_ = 0;
        DebugModules.push_back({name, {}});
    }

    void sourceFile(ByteCursor &c) {
        c.skip(2);
        std::uint8_t flag = c.u8();
        std::string file = c.name();
        std::string folder = c.name();
        // Only the first source-file record with flag 0 sets a module's file, and later ones are
        // ignored.
        if (c.truncated() || !haveModule() || flag != 0 || !ModuleTable.back().SourceFile.empty()) return;
        // The folder is joined to the name as it stands, with no separator added.
        std::string path = folder + file;
        // Guards against opening no file or another one: the path the file was found at, not the
        // name as the record holds it (relative to where the program was built).
        std::string found = FindSourceFile(path, programFolder_, ProjectFolder());
        ModuleTable.back().SourceFile = found.empty() ? path : found;
    }

    void scopeBegin(ByteCursor &c) {
        c.skip(11);
        std::string name = c.name();
        if (c.truncated() || !haveModule()) return;
        ++scopeCounter_;
        // A named scope gets kind 0 and an unnamed one kind 1, while scopeEnd pushes kind 2. The
        // counter advances on every begin and end, so a local symbol's scope number tells which
        // boundary it follows.
        DebugModules.back().Scopes.push_back({name, std::uint8_t(name.empty() ? 1 : 0)});
        ++scopeDepth_;
    }

    void scopeEnd() {
        if (!haveModule()) return;
        ++scopeCounter_;
        // An unmatched end leaves the depth at 0 instead of wrapping.
        if (scopeDepth_ > 0) --scopeDepth_;
        DebugModules.back().Scopes.push_back({"", 2});
    }

    void lines(ByteCursor &c) {
        c.skip(4);
        if (!haveModule()) return;
        std::uint16_t module = std::uint16_t(ModuleTable.size() - 1);
        // Each entry is 7 bytes: a 16-bit line, one byte, a 24-bit address and one byte. A partial
        // entry at the end is skipped, and all entries go to the last module.
        while (c.remaining() >= 7) {
            std::uint32_t line = c.le16();
            c.u8();
            std::uint32_t address = c.le24();
            c.u8();
            StoreLine(LineMap, LineRecords, address, module, line, true);
        }
    }

    void content(ByteCursor &c) {
        c.skip(6);
        std::uint32_t address = c.le24();
        c.u8();
        std::size_t count = c.remaining();
        if (c.truncated()) return;
        // The image reaches ((A + L - 5) div 256 + 1) pages, L being the record length (count + 11): six
        // bytes past the last data byte, so 256 bytes just below a page boundary take one page more.
        // The image never reaches past the 24-bit code space, whatever a record's address says.
        const std::size_t size =
            std::min<std::size_t>(((address + count + 6) / 256 + 1) * 256, CodeSpaceSize);
        // Example: address 0xFFFFF0 with 0x20 bytes keeps count 0x10, and an address at or past
        // 0x1000000 keeps none. The images still grow to `size` either way. For size itself,
        // address 0x100 with 10 bytes gives ((0x100 + 16) / 256 + 1) * 256 = 0x200.
        if (address + count > CodeSpaceSize) count = address < CodeSpaceSize ? CodeSpaceSize - address : 0;
        GrowTo(CodeMemory, size);
        // Guards against lost line entries: the line map never shrinks, so line items read past the
        // code so far keep theirs.
        GrowTo(LineMap, size);
        if (count == 0) return;
        NoteProgramCode(address, count);
        for (std::size_t i = 0; i < count; ++i)
            CodeMemory[address + i] = c.u8();
    }

    void symbols(ByteCursor &c, bool local) {
        for (const Omf2Item &item : ReadOmf2Items(c)) {
            // A symbol before the first module gets module -1.
            std::uint32_t index = std::uint32_t(DebugSymbols.size());
            // The index passed is the position the symbol takes by the push right after it, so it
            // equals DebugSymbols.size() at the time of the resolve.
            TypeRef t = types_.resolve(item.Type, {0, PK_SYMBOL_TYPE, index});
            // Local items take the scope counter and depth current at this point. Items of a 0x88
            // record take 0 for both.
            DebugSymbols.push_back({item.Name, item.Address, t.Code, t.Index, item.Space,
                                    std::uint32_t(ModuleTable.size() - 1), local ? scopeCounter_ : 0,
                                    std::uint8_t(local ? scopeDepth_ : 0)});
        }
    }

    void globalSymbols(ByteCursor &c) {
        for (const Omf2Item &item : ReadOmf2Items(c)) {
            // A name seen before, whether in the tables before loading or earlier in this file, is
            // skipped, so the first one kept wins.
            if (!globalNames_.insert(item.Name).second) continue;
            std::uint32_t index = std::uint32_t(DebugGlobalSymbols.size());
            TypeRef t = types_.resolve(item.Type, {0, PK_SYMBOL_TYPE, index, 0, true});
            // Only bit symbols have their address converted. All others keep the item's address.
            std::uint32_t address = t.Code == T_BIT ? Omf2GlobalBitAddress(item.Address) : item.Address;
            DebugGlobalSymbols.push_back({item.Name, address, t.Code, t.Index, item.Space, 0, 0, 0});
        }
    }

    void typeDefinition(ByteCursor &c) {
        std::uint8_t sub = c.u8();
        switch (sub) {
        case 0x20:
            member(c);
            break;
        case 0x21:
            memberList(c);
            break;
        case 0x22:
            pointer(c);
            break;
        case 0x23:
            array(c);
            break;
        case 0x24:
            types_.define({T_FUNCTIONS, 0});
            break;
        case 0x25:
            structure(c);
            break;
        default:
            break;
        }
        // advance runs after every sub-type, even an unknown or truncated one, so each 0x98 record
        // uses up one type number whether or not it defined it.
        types_.advance();
    }

    void member(ByteCursor &c) {
        c.u8();
        std::uint32_t offset = c.le24();
        c.skip(3);
        std::uint32_t type = c.le16();
        c.skip(2);
        std::string name = c.name();
        if (c.truncated()) return;
        std::uint32_t index = std::uint32_t(DebugStructMembers.size());
        TypeRef t = types_.resolve(type, {0, PK_MEMBER_TYPE, index});
        DebugStructMembers.push_back({name, offset, t.Code, t.Index});
        // The member itself becomes a type number of kind T_STRUCTSCOPES pointing at its entry,
        // which lets member lists name it.
        types_.define({T_STRUCTSCOPES, index});
    }

    void memberList(ByteCursor &c) {
        std::uint32_t count = c.le16();
        std::uint32_t index = std::uint32_t(DebugMemberLists.size());
        DebugMemberLists.push_back({});
        // Only the members the record really holds are kept, whatever its count says.
        for (std::uint32_t k = 0; k < count && c.remaining() >= 2; ++k) {
            std::uint32_t type = c.le16();
            StructCountType &list = DebugMemberLists[index];
            std::uint32_t sub = std::uint32_t(list.Indexes.size());
            // A list keeps only the resolved index of each entry, not its code.
            list.Indexes.push_back(types_.resolve(type, {0, PK_LIST_MEMBER, index, sub}).Index);
        }
        // Count is set from the entries actually read.
        DebugMemberLists[index].Count = std::uint32_t(DebugMemberLists[index].Indexes.size());
        types_.define({T_STRUCTCOUNTS, index});
    }

    void pointer(ByteCursor &c) {
        std::uint8_t width = c.u8();
        c.skip(3);
        std::uint8_t space = c.u8();
        c.skip(3);
        std::uint32_t target = c.le16();
        if (c.truncated()) return;
        std::uint32_t index = std::uint32_t(DebugPointerTypes.size());
        // The size in bytes is the width in bits over 8, so width 16 gives 2. A 24-bit width is
        // generic, whatever the space byte says.
        DebugPointerType p{std::uint8_t(width / 8), 0, 0,
                           width == 24 ? std::uint8_t(MS_GENERIC)
                                       : OmfSymbolSpace(space, OmfFormat::Omf2, true)};
        TypeRef t = types_.resolve(target, {0, PK_POINTER_TARGET, index});
        p.TargetCode = t.Code;
        p.TargetIndex = t.Index;
        DebugPointerTypes.push_back(p);
        types_.define({T_POINTERS, index});
    }

    void array(ByteCursor &c) {
        std::uint8_t dims = c.u8();
        c.u8();
        std::uint32_t element = c.le16();
        std::vector<std::uint32_t> counts;
        for (unsigned k = 0; k < dims; ++k) {
            // Each dimension takes 4 bytes: its 16-bit count and 2 skipped bytes.
            counts.push_back(c.le16());
            c.skip(2);
        }
        if (c.truncated()) return;
        types_.defineArray(std::move(counts), element);
    }

    void structure(ByteCursor &c) {
        c.u8();
        std::uint32_t size = c.le32();
        std::uint32_t members = c.le16();
        std::string name = c.name();
        if (c.truncated()) return;
        std::uint32_t index = std::uint32_t(DebugStructTypes.size());
        DebugStructType s{size, name, 0};
        // The record's member number is resolved to the index of a member list.
        s.MembersIndex = types_.resolve(members, {0, PK_STRUCT_MEMBERS, index}).Index;
        DebugStructTypes.push_back(s);
        types_.define({T_STRUCTURE, index});
    }

    std::string programFolder_;
    DefaultTypeTable types_{128, Omf2BaseType};
    // The counter counts every scope begin and end in the current module. The depth is the current
    // nesting.
    std::uint32_t scopeCounter_ = 0;
    std::uint8_t scopeDepth_ = 0;
    std::unordered_set<std::string, platform::KeyedNameHasher> globalNames_;
};

} // namespace

// (a & 0xF80) >> 3 moves bits 7 to 11 down to bits 4 to 8, and bits 0 to 2 stay as they are. Bit 3
// of the result is therefore always 0, and the 8-bit mask drops the moved bit 11. Example: 0x285
// gives 0x50 | 5 = 0x55.
std::uint32_t Omf2GlobalBitAddress(std::uint32_t a) {
    return ((((a & 0xF80) >> 4) << 1) | (a & 7)) & 0xFF;
}

platform::ReadReport LoadOmf251File(const std::string &path) {
    Omf251Reader reader(path);
    // Each record is read from its stated end, so items that do not fill a record never shift the
    // reading of the next one.
    const platform::ReadReport report =
        WalkOmfFile(path, OmfFormat::Omf2, false, [&](OmfRecord &record) { reader.handle(record); });
    // finish runs whatever report the walk returns.
    reader.finish();
    return report;
}

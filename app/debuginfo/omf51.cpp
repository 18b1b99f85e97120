// The OMF-51 reader of the default symbol model.
#include "app/debuginfo/omf51.h"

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

// Maps an OMF-51 base type number to a type reference with index 0. Numbers 0 and 11 give void, 10
// gives a label, and any other number goes through OmfBaseCode, with T_UNKNOWN as the fallback.
// The type table below uses it for numbers that have no definition in the file.
TypeRef Omf51BaseType(std::uint32_t n) {
    if (n == 0 || n == 11) return {T_VOID, 0};
    if (n == 10) return {T_LABEL, 0};
    return {OmfBaseCode(n, T_UNKNOWN), 0};
}

// Keeps state across records: the current module (the last ModuleTable entry), the scope counter
// and depth, the current bank and the type table. The meaning of each record therefore depends on
// the records before it. The constructor seeds globalNames_ from the globals already loaded, so a
// global of the same name from this file is not added again.
class Omf51Reader {
  public:
    explicit Omf51Reader(const std::string &path) : programFolder_(FolderOf(path)) {
        for (const DebugSymbolType &s : DebugGlobalSymbols)
            globalNames_.insert(s.Name);
    }

    // Each record type goes to one parser, which reads only that record's content cursor. Stopping
    // early inside one record cannot shift the next record.
    void handle(OmfRecord &r) {
        switch (r.Type) {
        case 0x06:
            content(r.Content);
            break;
        case 0x10:
            scope(r.Content);
            break;
        case 0x20:
            typeDefinitions(r.Content);
            break;
        case 0x22:
            debugItems(r.Content);
            break;
        case 0x24:
            sourceName(r.Content);
            break;
        case 0x2E:
            bankDescription(r.Content);
            break;
        case 0x70:
            translator(r.Content);
            break;
        default:
            break; // 0x02 and unknown records: skipped by their length
        }
    }

    // Call this once, after the walk. It drops the file-local type table, sorts the line records
    // of every bank when banks were declared (otherwise only the single table), and then looks for
    // reentrant stacks.
    void finish() {
        types_.reset();
        if (BankTable.BankCount != 0) {
            for (CommentsTableType &records : BankTable.BankLineRecords)
                SortLineRecords(records);
        } else {
            SortLineRecords(LineRecords);
        }
        LocateReentrantStacks(false);
    }

  private:
    // Scopes and line items attach to the last module, so both lists must be non-empty. Before the
    // first module record, both are dropped.
    bool haveModule() const { return !DebugModules.empty() && !ModuleTable.empty(); }
    std::uint16_t currentModule() const { return std::uint16_t(ModuleTable.size() - 1); }

    // Type numbers are local to the block that defines them, so each opening block and some
    // closings clear them. Clearing also sets the bank back to -1, which makes later code common
    // to all banks.
    void typeReset() {
        types_.reset();
        currentBank_ = -1;
    }

    // The segment byte is not used. The 16-bit offset is followed by data bytes. A record with no
    // data, or one cut short before the offset, changes nothing.
    void content(ByteCursor &c) {
        c.u8(); // segment
        std::uint32_t offset = c.le16();
        std::size_t count = c.remaining();
        if (c.truncated() || count == 0) return;
        // The image covers the last data byte, rounded up to a whole 256-byte page.
        std::size_t size = ((offset + count - 1) / 256 + 1) * 256;
        if (!banked_) {
            GrowTo(CodeMemory, size);
            // Guards against lost line entries: the line map never shrinks, so line items read past the
            // code so far keep theirs.
            GrowTo(LineMap, size);
            NoteProgramCode(offset, count);
            for (std::size_t i = 0; i < count; ++i)
                CodeMemory[offset + i] = c.u8();
            return;
        }
        // Code of a bank the file did not declare is dropped.
        if (currentBank_ >= int(BankTable.BankImages.size())) return;
        // Code of one bank is marked only in that bank. Common code is marked in every bank.
        if (currentBank_ >= 0) {
            BankTable.BankProgramCodeMarks[currentBank_].Mark(offset, count);
        } else {
            for (ProgramMarksType &marks : BankTable.BankProgramCodeMarks)
                marks.Mark(offset, count);
        }
        // All images and the flag array grow together to the page-rounded size, so the same
        // address is valid in each of them.
        if (size > BankTable.AllBanksFlags.size()) {
            BankTable.AllBanksFlags.resize(size);
            for (PrgMemType &image : BankTable.BankImages)
                GrowTo(image, size);
        }
        // The cursor advances for every byte, even when a write is skipped. Common bytes go to
        // every bank image and set the address's flag in AllBanksFlags, which marks them as
        // shared.
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t byte = c.u8();
            std::size_t address = offset + i;
            if (currentBank_ >= 0) {
                PrgMemType &image = BankTable.BankImages[currentBank_];
                if (address < image.size()) image[address] = byte;
                continue;
            }
            for (PrgMemType &image : BankTable.BankImages)
                if (address < image.size()) image[address] = byte;
            if (address < BankTable.AllBanksFlags.size()) BankTable.AllBanksFlags[address] = 1;
        }
    }

    void addScope(const std::string &name, std::uint8_t kind) {
        if (haveModule()) DebugModules.back().Scopes.push_back({name, kind});
    }

    // Block type 0 opens a module; once MaxModules is reached, further modules are ignored. Types
    // 1 and 2 open an unnamed scope (kind 1) or a named one (kind 0). Type 3 ends the module and
    // resets the counter and depth. Types 4 and 5 close a scope (kind 2), and only 5 clears the
    // types. Types 6 to 15 are ignored. From 16 on, the type selects bank blockType - 16 (18
    // selects bank 2) and opens a named scope without clearing types.
    void scope(ByteCursor &c) {
        std::uint8_t blockType = c.u8();
        switch (blockType) {
        case 0: {
            std::string name = c.name();
            if (ModuleTable.size() >= MaxModules) return;
            DebugModules.push_back({name, {}});
            ModuleTable.push_back({});
            ModuleTable.back().Name = name;
            break;
        }
        case 1:
            // The counter rises on every opening and closing, so each scope gets its own number
            // for the symbols in it. The depth tracks nesting and never goes below 0.
            ++scopeCounter_;
            ++scopeDepth_;
            addScope("", 1);
            typeReset();
            break;
        case 2:
            ++scopeCounter_;
            ++scopeDepth_;
            addScope(c.name(), 0);
            typeReset();
            break;
        case 3:
            scopeCounter_ = 0;
            scopeDepth_ = 0;
            typeReset();
            break;
        case 4:
        case 5:
            ++scopeCounter_;
            if (scopeDepth_ > 0) --scopeDepth_;
            addScope("", 2);
            if (blockType == 5) typeReset();
            break;
        default:
            if (blockType < 16) break;
            currentBank_ = blockType - 16;
            ++scopeCounter_;
            ++scopeDepth_;
            addScope(c.name(), 0);
            break;
        }
    }

    // One 0x20 record: entries while they fit. An entry of an unknown tag is its tag byte alone; like
    // every entry it takes a type number.
    void typeDefinitions(ByteCursor &c) {
        // Each entry is assigned the next type number, known or not. A cut-short entry stops the
        // record without taking a number.
        while (!c.atEnd()) {
            std::uint8_t tag = c.u8();
            switch (tag) {
            case 0x20:
                memberList(c);
                break;
            case 0x22:
                arrayType(c);
                break;
            case 0x23:
                c.u8();
                c.u8();
                // Tag 0x23 has two bytes that are not used and defines a function type.
                if (!c.truncated()) types_.define({T_FUNCTIONS, 0});
                break;
            case 0x24: {
                c.u8();
                std::string name = c.name();
                if (c.truncated()) break;
                // The new type's index points to where the name is about to be pushed, so it stays
                // valid.
                types_.define({T_STRUCTNAME, std::uint32_t(DebugStructNames.size())});
                DebugStructNames.push_back(name);
                break;
            }
            case 0x25:
                structType(c);
                break;
            case 0x28:
                pointerType(c);
                break;
            default:
                break;
            }
            if (c.truncated()) return;
            types_.advance();
        }
    }

    // A 16-bit count is followed by entries of offset, type number and name. Members read before a
    // cut are kept, and the list is defined even when the record was cut short.
    void memberList(ByteCursor &c) {
        std::uint32_t count = c.le16();
        StructCountType list;
        for (std::uint32_t k = 0; k < count && !c.truncated(); ++k) {
            std::uint32_t offset = c.le16();
            std::uint8_t type = c.u8();
            std::string name = c.name();
            if (c.truncated()) break;
            std::uint32_t index = std::uint32_t(DebugStructMembers.size());
            TypeRef t = types_.resolve(type, {0, PK_MEMBER_TYPE, index});
            DebugStructMembers.push_back({name, offset, t.Code, t.Index});
            list.Indexes.push_back(index);
        }
        list.Count = std::uint32_t(list.Indexes.size());
        types_.define({T_STRUCTCOUNTS, std::uint32_t(DebugMemberLists.size())});
        DebugMemberLists.push_back(std::move(list));
    }

    void arrayType(ByteCursor &c) {
        // For example, dims = 2 reads two 16-bit counts and then the element type number. Nothing
        // is defined if any byte is missing.
        std::uint8_t dims = c.u8();
        std::vector<std::uint32_t> counts;
        for (unsigned k = 0; k < dims; ++k)
            counts.push_back(c.le16());
        std::uint8_t element = c.u8();
        if (c.truncated()) return;
        types_.defineArray(std::move(counts), element);
    }

    // The struct takes its members from the member-list type number. A tag of 0 means no tag name.
    // Otherwise the name is taken only when the tag's type is found and its index falls inside
    // DebugStructNames.
    void structType(ByteCursor &c) {
        std::uint32_t size = c.le16();
        std::uint8_t members = c.u8();
        std::uint8_t tag = c.u8();
        if (c.truncated()) return;
        std::uint32_t index = std::uint32_t(DebugStructTypes.size());
        DebugStructType s{size, "", 0};
        s.MembersIndex = types_.resolve(members, {0, PK_STRUCT_MEMBERS, index}).Index;
        if (tag != 0)
            if (const TypeRef *t = types_.find(tag); t && t->Index < DebugStructNames.size())
                s.TagName = DebugStructNames[t->Index];
        DebugStructTypes.push_back(s);
        types_.define({T_STRUCTURE, index});
    }

    // A generic flag of 1 gives a generic pointer whatever the kind byte says. The four bytes
    // after the kind are not used.
    void pointerType(ByteCursor &c) {
        std::uint8_t generic = c.u8();
        std::uint8_t size = c.u8();
        std::uint8_t kind = c.u8();
        c.skip(4);
        std::uint8_t target = c.u8();
        if (c.truncated()) return;
        std::uint32_t index = std::uint32_t(DebugPointerTypes.size());
        DebugPointerType p{size, 0, 0, generic == 1 ? std::uint8_t(MS_GENERIC) : Omf51PointerSpace(kind)};
        TypeRef t = types_.resolve(target, {0, PK_POINTER_TARGET, index});
        p.TargetCode = t.Code;
        p.TargetIndex = t.Index;
        DebugPointerTypes.push_back(p);
        types_.define({T_POINTERS, index});
    }

    // Definition types 0 to 2 hold symbol entries (segment, info, address, type, name). Type 3
    // holds 5-byte line entries (segment, address, line). Other types are ignored, and a trailing
    // line entry shorter than 5 bytes is left unread.
    void debugItems(ByteCursor &c) {
        std::uint8_t defType = c.u8();
        if (defType <= 2) {
            while (!c.atEnd()) {
                c.u8(); // segment
                std::uint8_t info = c.u8();
                std::uint32_t address = c.le16();
                std::uint8_t type = c.u8();
                std::string name = c.name();
                if (c.truncated()) return;
                symbol(name, OmfSymbolSpace(info, OmfFormat::Omf51, true), address, type);
            }
        } else if (defType == 3) {
            while (c.remaining() >= 5) {
                c.u8(); // segment
                std::uint32_t address = c.le16();
                std::uint32_t line = c.le16();
                if (haveModule()) lineItem(address, line);
            }
        }
    }

    void symbol(const std::string &name, std::uint8_t space, std::uint32_t address, std::uint8_t type) {
        // Labels (type 0) are not kept; a symbol before the first module gets module -1.
        if (type == 0) return;
        // With no module yet, size() - 1 wraps to 0xFFFFFFFF.
        std::uint32_t module = std::uint32_t(DebugModules.size() - 1);
        // Data or bit symbols at 0x80 and above become globals, deduplicated by name across
        // everything loaded, so the first one wins. For example, a data symbol at 0x90 is global,
        // while one at 0x30 is kept with its module, scope number and depth.
        if ((space == MS_DATA || space == MS_BIT) && address >= 0x80) {
            if (!globalNames_.insert(name).second) return;
            std::uint32_t index = std::uint32_t(DebugGlobalSymbols.size());
            TypeRef t = types_.resolve(type, {0, PK_SYMBOL_TYPE, index, 0, true});
            DebugGlobalSymbols.push_back({name, address, t.Code, t.Index, space, module, 0, 0});
            return;
        }
        std::uint32_t index = std::uint32_t(DebugSymbols.size());
        TypeRef t = types_.resolve(type, {0, PK_SYMBOL_TYPE, index});
        DebugSymbols.push_back({name, address, t.Code, t.Index, space, module, scopeCounter_, scopeDepth_});
    }

    // Unbanked line items go to the single map. When banked, a common item goes to every bank, a
    // bank's item goes only to that bank, and an item for an undeclared bank is dropped.
    void lineItem(std::uint32_t address, std::uint32_t line) {
        std::uint16_t module = currentModule();
        if (!banked_) {
            StoreLine(LineMap, LineRecords, address, module, line, true);
        } else if (currentBank_ < 0) {
            for (std::size_t b = 0; b < BankTable.BankLineMaps.size(); ++b)
                StoreLine(BankTable.BankLineMaps[b], BankTable.BankLineRecords[b], address, module, line,
                          true);
        } else if (std::size_t(currentBank_) < BankTable.BankLineMaps.size()) {
            StoreLine(BankTable.BankLineMaps[currentBank_], BankTable.BankLineRecords[currentBank_], address,
                      module, line, true);
        }
    }

    // Two bytes are not used. Only flag 0 sets a name, and only the first such record per module
    // does.
    void sourceName(ByteCursor &c) {
        c.skip(2);
        std::uint8_t flag = c.u8();
        std::string name = c.name();
        if (c.truncated() || ModuleTable.empty() || flag != 0) return;
        DebugModuleType &module = ModuleTable.back();
        if (!module.SourceFile.empty()) return;
        // When several translator paths end in this name, the last one wins.
        for (const std::string &path : sourcePaths_)
            if (FileNamePart(path) == name) name = path;
        // Guards against opening no file or another one: the path the file was found at, not the
        // name as the record holds it (relative to where the program was built).
        std::string found = FindSourceFile(name, programFolder_, ProjectFolder());
        module.SourceFile = found.empty() ? name : found;
    }

    // The path comes from the raw record bytes and is kept upper-cased. Only translator records
    // read before a source-name record can supply its path.
    void translator(ByteCursor &c) {
        std::string path = TranslatorPath(c.bytes());
        if (!path.empty()) sourcePaths_.push_back(UpperCase(path));
    }

    // Kind 0 has count, last and an 8-bit select. Kind 1 has count, last, an unused byte and a
    // 16-bit select. Code read before this record stays in CodeMemory; only later code goes to the
    // bank images.
    void bankDescription(ByteCursor &c) {
        std::uint8_t kind = c.u8();
        std::uint8_t count = 0, last = 0;
        std::uint32_t select = 0;
        if (kind == 0) {
            count = c.u8();
            last = c.u8();
            select = c.u8();
        } else if (kind == 1) {
            count = c.u8();
            last = c.u8();
            c.u8();
            select = c.le16();
        }
        // A record without banks (or cut short) leaves the program unbanked.
        if (c.truncated() || (kind != 0 && kind != 1) || count == 0) return;
        BankTable.BankSelectKind = kind;
        BankTable.BankCount = count;
        BankTable.BankSelectSfr = select;
        banked_ = true;
        BankTable.BankSelectValues.resize(count);
        BankTable.BankImages.resize(count);
        BankTable.BankProgramCodeMarks.resize(count);
        BankTable.BankExecutedMarks.resize(count);
        BankTable.BankLineMaps.resize(count);
        BankTable.BankLineRecords.resize(count);
        BankTable.BankSoftwareBreakpoints.resize(count);
        // Select values count down from the last bank and stop at 0. Count 4 with last 7 gives
        // banks 0 to 3 the values 4, 5, 6, 7; with last 1 they get 0, 0, 0, 1.
        int value = last;
        for (int b = count - 1; b >= 0; --b, value = value > 0 ? value - 1 : 0)
            BankTable.BankSelectValues[b] = std::uint8_t(value);
    }

    std::string programFolder_;
    DefaultTypeTable types_{32, Omf51BaseType};
    std::uint32_t scopeCounter_ = 0;
    std::uint8_t scopeDepth_ = 0;
    // -1 means common code, shared by all banks.
    int currentBank_ = -1;
    bool banked_ = false;
    std::vector<std::string> sourcePaths_;
    std::unordered_set<std::string, platform::KeyedNameHasher> globalNames_;
};

} // namespace

// finish runs whatever the walk reports, so records read before a failure are still sorted. The
// report is returned unchanged.
platform::ReadReport LoadOmf51File(const std::string &path) {
    Omf51Reader reader(path);
    const platform::ReadReport report =
        WalkOmfFile(path, OmfFormat::Omf51, false, [&](OmfRecord &record) { reader.handle(record); });
    reader.finish();
    return report;
}

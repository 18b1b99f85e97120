// The legacy OMF-51 reader: whole files and the files of a banked project.
#include "app/debuginfo/ReadOmf.h"

#include <vector>

#include "app/debuginfo/DebugInfo.h"
#include "app/debuginfo/LegacyTypes.h"
#include "app/debuginfo/OmfRecords.h"
#include "app/debuginfo/ReaderSupport.h"
#include "app/debuginfo/TextUtil.h"
#include "app/model/vars.h"

namespace {

enum class Mode { Whole, BankFirst, Bank };

// Reader state; a bank project's files are read one after the other with the state of the first.
struct LegacyOmfState {
    std::string ProgramFolder;
    std::vector<std::string> SourcePaths;
    std::uint16_t BlockNumber = 0;
    bool InBankedFunction = false;
    std::vector<LegacyTypeRef> LegacyTypes; // type number N at N - 32
    std::vector<std::uint8_t> BankedMarks;
    bool TranslatorMark = false, HeaderMark = false, EndMark = false, ContentMark = false;
    std::uint8_t BankModule = 255;
    bool allMarks() const { return TranslatorMark && HeaderMark && EndMark && ContentMark; }
};

LegacyOmfState State;

class LegacyOmfReader {
  public:
    explicit LegacyOmfReader(Mode mode) : mode_(mode), s_(State) {}

    void handle(const OmfRecord &r) {
        if (mode_ == Mode::Bank) {
            if (r.Type == 0x06)
                content(r);
            else if (r.Type == 0x10 && r.at(3) == 0)
                ++s_.BankModule; // wraps 255 -> 0
            else if (r.Type == 0x22 && r.at(3) == 3)
                lineItems(r, s_.BankModule);
            return;
        }
        switch (r.Type) {
        case 0x02:
            s_.HeaderMark = true;
            break;
        case 0x04:
            s_.EndMark = true;
            break;
        case 0x06:
            content(r);
            break;
        case 0x10:
            scope(r);
            break;
        case 0x12:
            publics(r);
            break;
        case 0x20:
            typeDefinitions(r);
            break;
        case 0x22:
            debugItems(r);
            break;
        case 0x70:
            translator(r);
            break;
        default:
            break;
        }
    }

  private:
    bool haveModule() const { return !ModuleTable.empty(); }
    DebugModuleType &lastModule() { return ModuleTable.back(); }

    LegacyTypeRef mapType(std::uint32_t t) const {
        if (t >= 32 && t <= 255) {
            if (t - 32 < s_.LegacyTypes.size()) return s_.LegacyTypes[t - 32];
            return {};
        }
        return {OmfBaseCode(t, LT_UNKNOWN), 0};
    }

    void translator(const OmfRecord &r) {
        s_.TranslatorMark = true;
        std::string path = TranslatorPath(r.Content.bytes());
        if (!path.empty()) s_.SourcePaths.push_back(path);
    }

    void content(const OmfRecord &r) {
        s_.ContentMark = true;
        ByteCursor c = r.from(4);
        std::uint32_t offset = c.le16();
        std::size_t i = 0;
        while (!c.atEnd()) {
            std::uint8_t byte = c.u8();
            std::size_t address = offset + i++;
            if (address >= CodeMemory.size()) {
                // Grown only: line items may have made the line map longer than the code.
                std::size_t size = address / 256 * 256 + 256;
                GrowTo(CodeMemory, size);
                GrowTo(s_.BankedMarks, size);
                GrowTo(LineMap, size);
            }
            CodeMemory[address] = byte;
            NoteProgramCode(address, 1);
            if (s_.InBankedFunction && address < s_.BankedMarks.size()) s_.BankedMarks[address] = 1;
        }
    }

    void scope(const OmfRecord &r) {
        std::uint8_t blockType = r.at(3);
        ByteCursor c = r.from(4);
        std::string name = c.name();
        switch (blockType) {
        case 0:
            if (!AddLegacyModule(name)) return;
            if (ModuleTable.size() <= s_.SourcePaths.size()) {
                const std::string &path = s_.SourcePaths[ModuleTable.size() - 1];
                // Guards against opening no file or another one: the path the file was found at,
                // not the name as the program stores it (relative to where it was built).
                std::string found = FindSourceFile(path, s_.ProgramFolder, ProjectFolder());
                lastModule().SourceFile = found.empty() ? path : found;
            }
            break;
        case 1:
            ++s_.BlockNumber;
            if (haveModule()) lastModule().Blocks.push_back({"", s_.BlockNumber, {}});
            break;
        case 2:
            if (haveModule()) lastModule().Blocks.push_back({name, 0, {}});
            s_.BlockNumber = 0;
            break;
        case 3:
            s_.BlockNumber = 0;
            s_.InBankedFunction = false;
            break;
        case 4:
            if (s_.BlockNumber > 0) --s_.BlockNumber;
            break;
        case 5:
            s_.InBankedFunction = false;
            break;
        default:
            if (blockType < 16) break;
            if (haveModule()) lastModule().Blocks.push_back({name, 0, {}});
            s_.BlockNumber = 0;
            s_.InBankedFunction = true;
            break;
        }
    }

    void publics(const OmfRecord &r) {
        if (r.at(3) != 1 || !haveModule()) return;
        ByteCursor c = r.from(4);
        while (c.pos() + 3 < r.Length && !c.atEnd()) {
            c.skip(2); // segment, symbol information
            std::uint32_t address = c.le16();
            c.u8();
            std::string name = c.name();
            if (c.truncated()) break;
            lastModule().LibraryFunctions.push_back({address, name});
        }
    }

    void debugItems(const OmfRecord &r) {
        std::uint8_t defType = r.at(3);
        if (defType == 3) {
            if (mode_ == Mode::Whole && haveModule()) lineItems(r, std::uint16_t(ModuleTable.size() - 1));
            return;
        }
        if (defType > 1 || !haveModule()) return;
        ByteCursor c = r.from(4);
        // An item is read while its symbol-information byte lies below offset L of the record.
        while (c.pos() + 4 < r.Length && !c.atEnd()) {
            c.u8(); // segment
            std::uint8_t space = OmfSymbolSpace(c.u8(), OmfFormat::Omf51, false);
            std::uint32_t address = c.le16();
            std::uint8_t type = c.u8();
            std::string name = c.name();
            if (c.truncated()) break;
            LegacyTypeRef t = mapType(type);
            bool known = (type >= 1 && type <= 7) || type == 12 || type >= 32;
            if (mode_ == Mode::Whole && space == MS_CODE && !known) t = {LT_CODE_LABEL, 0};
            LegacySymbolType symbol{name, address, space, t.Code, t.Index, 0};
            if (defType == 1) {
                lastModule().Symbols.push_back(symbol);
            } else if (!lastModule().Blocks.empty()) {
                lastModule().Blocks.back().Symbols.push_back(symbol);
            }
        }
    }

    void lineItems(const OmfRecord &r, std::uint16_t module) {
        // Lines of a module the common file did not declare belong nowhere.
        if (module >= ModuleTable.size()) return;
        ByteCursor c = r.from(4);
        while (c.remaining() >= 5) {
            c.u8(); // segment
            std::uint32_t address = c.le16();
            std::uint32_t line = c.le16();
            StoreLine(LineMap, LineRecords, address, module, line, false);
        }
    }

    // A field typed by the number of an entry later in its record: a structure pointing to its own
    // kind refers forward, whichever of its member list and its pointer comes first.
    enum class TypedField { Member, ArrayElement, PointerTarget };
    struct ForwardType {
        std::uint32_t Number;
        TypedField Field;
        std::size_t Index;       // in the module's Structures, Arrays or Pointers
        std::size_t Element = 0; // a structure's member
    };

    // The type of number t for a field of an entry at `index`; a number of an entry not read yet is
    // noted for the end of the record.
    LegacyTypeRef fieldType(std::uint32_t t, TypedField field, std::size_t index, std::size_t element,
                            std::vector<ForwardType> &forward) const {
        if (t >= 32 && t <= 255 && t - 32 >= s_.LegacyTypes.size())
            forward.push_back({t, field, index, element});
        return mapType(t);
    }

    void typeDefinitions(const OmfRecord &r) {
        s_.LegacyTypes.clear();
        if (!haveModule()) return;
        std::vector<ForwardType> forward;
        typeEntries(r, lastModule(), forward);
        // Guards against a structure pointing to its own kind losing that link: a number of an entry
        // later in the record is that entry's type once the record has been read.
        for (const ForwardType &f : forward) {
            const LegacyTypeRef t = mapType(f.Number);
            DebugModuleType &m = lastModule();
            if (f.Field == TypedField::Member && f.Index < m.Structures.size() &&
                f.Element < m.Structures[f.Index].Elements.size()) {
                m.Structures[f.Index].Elements[f.Element].TypeCode = t.Code;
                m.Structures[f.Index].Elements[f.Element].TypeIndex = t.Index;
            } else if (f.Field == TypedField::ArrayElement && f.Index < m.Arrays.size()) {
                m.Arrays[f.Index].ElementCode = t.Code;
                m.Arrays[f.Index].ElementIndex = t.Index;
            } else if (f.Field == TypedField::PointerTarget && f.Index < m.Pointers.size()) {
                m.Pointers[f.Index].TargetCode = t.Code;
                m.Pointers[f.Index].TargetIndex = t.Index;
            }
        }
    }

    // The entries of a type-definition record into module m and LegacyTypes.
    void typeEntries(const OmfRecord &r, DebugModuleType &m, std::vector<ForwardType> &forward) {
        ByteCursor c = r.from(3);
        while (c.pos() + 3 < r.Length && !c.atEnd()) {
            std::uint8_t tag = c.u8();
            LegacyTypeRef entry{0, 0};
            switch (tag) {
            case 0x20: {
                std::uint32_t count = c.le16();
                StructureSymbolType s;
                for (std::uint32_t k = 0; k < count && !c.truncated(); ++k) {
                    std::uint32_t offset = c.le16();
                    LegacyTypeRef t = fieldType(c.u8(), TypedField::Member, m.Structures.size(),
                                                s.Elements.size(), forward);
                    std::string name = c.name();
                    if (!c.truncated()) s.Elements.push_back({name, t.Code, offset, t.Index});
                }
                m.Structures.push_back(std::move(s));
                break;
            }
            case 0x22: {
                std::uint8_t dims = c.u8();
                ArraySymbolType a;
                for (unsigned k = 0; k < dims; ++k)
                    a.Dimensions.push_back(c.le16());
                LegacyTypeRef t = fieldType(c.u8(), TypedField::ArrayElement, m.Arrays.size(), 0, forward);
                if (c.truncated()) return;
                a.ElementCode = t.Code;
                a.ElementIndex = t.Index;
                entry = {T_ARRAYS, std::uint32_t(m.Arrays.size())};
                m.Arrays.push_back(std::move(a));
                break;
            }
            case 0x23:
                c.skip(2);
                entry = {LT_FUNCTION, 0};
                break;
            case 0x24: {
                c.u8();
                std::string name = c.name();
                if (c.truncated()) return;
                if (!m.Structures.empty()) m.Structures.back().TagName = name;
                break;
            }
            case 0x25: {
                std::uint32_t size = c.le16();
                c.skip(2);
                if (c.truncated()) return;
                if (m.Structures.empty()) {
                    entry = {LT_UNKNOWN, 0};
                } else {
                    m.Structures.back().Size = size;
                    entry = {T_STRUCTURE, std::uint32_t(m.Structures.size() - 1)};
                }
                break;
            }
            case 0x28: {
                std::uint8_t generic = c.u8();
                std::uint8_t size = c.u8();
                std::uint8_t kind = c.u8();
                c.skip(4);
                LegacyTypeRef t = fieldType(c.u8(), TypedField::PointerTarget, m.Pointers.size(), 0, forward);
                if (c.truncated()) return;
                entry = {T_POINTERS, std::uint32_t(m.Pointers.size())};
                m.Pointers.push_back({size, t.Code,
                                      generic == 1 ? std::uint8_t(MS_GENERIC) : Omf51PointerSpace(kind),
                                      t.Index});
                break;
            }
            default:
                entry = {LT_UNKNOWN, 0}; // an entry of an unknown tag is its tag byte alone
                break;
            }
            if (c.truncated()) return;
            s_.LegacyTypes.push_back(entry);
        }
    }

    Mode mode_;
    LegacyOmfState &s_;
};

platform::ReadReport Walk(const std::string &path, Mode mode) {
    LegacyOmfReader reader(mode);
    return WalkOmfFile(path, OmfFormat::Omf51, mode == Mode::Whole,
                       [&](const OmfRecord &record) { reader.handle(record); });
}

platform::ReadReport Finish(platform::ReadReport report) {
    // Built and sorted even for a file that lacks a required record, so the symbols read stay usable.
    BuildPublicSymbols();
    SortLineRecords(LineRecords);
    State.LegacyTypes.clear();
    if (report.Ok && !State.allMarks()) return OmfCorrupt(OmfFormat::Omf51);
    return report;
}

} // namespace

platform::ReadReport ReadOmfFile(const std::string &path) {
    State = {};
    State.ProgramFolder = FolderOf(path);
    return Finish(Walk(path, Mode::Whole));
}

platform::ReadReport ReadOmfBankFile(const std::string &path, bool first) {
    if (first) {
        State = {};
        State.ProgramFolder = FolderOf(path);
    }
    State.BankModule = 255;
    const platform::ReadReport report = Finish(Walk(path, first ? Mode::BankFirst : Mode::Bank));
    if (first) {
        BankTable.AllBanksFlags.resize(State.BankedMarks.size());
        for (std::size_t i = 0; i < State.BankedMarks.size(); ++i)
            BankTable.AllBanksFlags[i] = State.BankedMarks[i] ? 0 : 1;
        State.BankedMarks.clear();
    }
    return report;
}

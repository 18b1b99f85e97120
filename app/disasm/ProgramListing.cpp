/*
 * Builds the program window's listing from a snapshot of code, executed marks, line records and
 * breakpoint tables. Rebuild walks the code and puts the source lines named by line records before
 * the instruction line of their address. Source files are read once per build, converted to UTF-8,
 * and kept as spans into one shared text. A line stores only an address or a source-line index, so
 * LineText decodes the instruction again each time it is asked. The lookups by address use binary
 * search over the lines.
 */
#include "app/disasm/ProgramListing.h"

#include <algorithm>
#include <cstdio>

#include "app/disasm/DasmFile.h"
#include "app/disasm/DasmLine.h"
#include "app/model/BreakPoints.h"
#include "app/model/vars.h"
#include "platform/bounded_read.h"

namespace {

// Larger source files are not read (the debug-information readers take the same bound).
constexpr size_t kMaxSourceFileSize = size_t(16) << 20;

bool IsValidUtf8(const std::vector<uint8_t> &bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t b = bytes[i];
        size_t more = 0;
        uint32_t min = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            more = 1, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3, min = 0x10000;
        } else {
            return false;
        }
        // Fewer bytes are left than the lead byte asks for: the sequence is cut off at the end.
        if (bytes.size() - i <= more) return false;
        // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 continuation bytes; C3 A9 gives
        // 0x03 << 6 | 0x29 = 0xE9.
        uint32_t cp = b & (0x3F >> more);
        for (size_t k = 1; k <= more; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (bytes[i + k] & 0x3F);
        }
        // Refuses overlong forms (C0 80 decodes to 0, below 0x80), values beyond U+10FFFF and
        // UTF-16 surrogates.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

void AppendLatin1AsUtf8(std::string &out, const std::vector<uint8_t> &bytes) {
    for (uint8_t b : bytes) {
        if (b < 0x80) {
            out += char(b);
        } else {
            // Each Latin-1 byte is its own code point; 0xE9 becomes C3 A9.
            out += char(0xC0 | b >> 6);
            out += char(0x80 | (b & 0x3F));
        }
    }
}

// The number the address text of a record shows: 8051 texts carry the low 16 bits only.
uint32_t ShownAddress(uint32_t address, dasm::InstructionSet set) {
    return set == dasm::InstructionSet::Mcs51 ? address & 0xFFFF : address & 0xFFFFFF;
}

} // namespace

ProgramImages TakeProgramImages() {
    ProgramImages images;
    images.Code = CodeMemory.vec();
    images.Marks = ExecutedMarks.vec();
    images.LineRecords = LineRecords;
    images.SoftwareBreakpoints = SoftwareBreakpoints;
    images.OpcodeBreakpoints = OpcodeBreakpoints;
    images.Bank = CpuState.CurrentBank;
    images.Pc = CpuState.Pc;
    return images;
}

ProgramListing::SourceFile ProgramListing::ReadSource(const std::string &path) {
    SourceFile file;
    if (path.empty()) return file;
    const platform::FileBytes bytes = platform::ReadWholeFile(path, kMaxSourceFileSize);
    if (bytes.Status != platform::ReadStatus::Ok) return file;
    const size_t base = sourceText_.size();
    if (IsValidUtf8(bytes.Bytes))
        sourceText_.append(bytes.Bytes.begin(), bytes.Bytes.end());
    else
        AppendLatin1AsUtf8(sourceText_, bytes.Bytes);
    file.FirstLine = uint32_t(sourceLines_.size());
    // Lines end at LF, CR LF counting as one end; a last line without an end is a line too.
    size_t begin = base;
    // The cap keeps every source index below kInstruction, the marker of instruction lines. A text
    // that ends in LF gets no empty last line, because begin then equals the size.
    while (begin < sourceText_.size() && sourceLines_.size() < kInstruction - 1) {
        size_t end = sourceText_.find('\n', begin);
        if (end == std::string::npos) end = sourceText_.size();
        size_t length = end - begin;
        if (length > 0 && sourceText_[begin + length - 1] == '\r') --length;
        sourceLines_.push_back({begin, length});
        begin = end + 1;
    }
    file.Count = uint32_t(sourceLines_.size()) - file.FirstLine;
    return file;
}

const ProgramListing::SourceFile &ProgramListing::FileOfModule(uint16_t module) {
    // Cached per module and per path, so a file named by several modules is read and split once
    // per build.
    std::optional<SourceFile> &known = filesByModule_[module];
    if (!known) {
        const std::string path = resolve_(ModuleTable[module].SourceFile);
        auto found = filesByPath_.find(path);
        if (found == filesByPath_.end()) found = filesByPath_.emplace(path, ReadSource(path)).first;
        known = found->second;
    }
    return *known;
}

void ProgramListing::Build(ProgramImages images) {
    images_ = std::move(images);
    Rebuild();
}

void ProgramListing::Rebuild() {
    const bool pc16 = IsPc16Bit();
    set_ = pc16 ? dasm::InstructionSet::Mcs51 : dasm::InstructionSet::Ds390;
    prefix_.clear();
    if (pc16 && ProjectSettings.Banking == 1) {
        char text[8];
        // Bank 3 gives "B03:" in front of the address text.
        std::snprintf(text, sizeof text, "B%02u:", unsigned(images_.Bank));
        prefix_ = text;
    }
    const CommentsTableType &records = images_.LineRecords;
    lines_.clear();
    sourceText_.clear();
    sourceLines_.clear();
    filesByPath_.clear();
    // One empty slot per module, so FileOfModule indexes by module number. The vector is not
    // resized during the walk, so references into it stay valid.
    filesByModule_.assign(ModuleTable.size(), std::nullopt);
    // Enough for every line, so the table is never copied while it grows.
    lines_.reserve(images_.Code.size() + DasmStartPoints.size() + records.size());

    // The line records stand lowest address last; they are taken from the end, each at most once.
    size_t left = records.size();
    dasm::WalkListing(set_, images_.Code, [&](uint32_t address) {
        const uint32_t shown = ShownAddress(address, set_);
        // A record whose address no listed instruction starts at gives no line.
        while (left > 1 && shown > records[left - 1].Address)
            --left;
        // Records are taken from the end, so matching them in walk order needs descending address
        // order. Several records at one address each add a line, in the order taken.
        while (left > 0 && shown == records[left - 1].Address) {
            const CommentsEntryType &record = records[left - 1];
            --left;
            // A record that names no known module, or a line outside the file (lines count from
            // 1), gives no line.
            if (record.Module >= ModuleTable.size()) continue;
            const SourceFile &file = FileOfModule(record.Module);
            if (record.Line >= 1 && record.Line <= file.Count)
                lines_.push_back({address, file.FirstLine + record.Line - 1});
        }
        // The instruction line comes after its source lines; InstructionLineOf and LineAtOrBelow
        // rely on this order.
        lines_.push_back({address, kInstruction});
    });
    // The caches are needed only while building; sourceText_ and sourceLines_ stay for LineText.
    filesByPath_.clear();
    filesByModule_.clear();
}

std::string ProgramListing::LineText(int line) const {
    const LineRecord &record = lines_[size_t(line)];
    if (record.Source != kInstruction) {
        const TextSpan &span = sourceLines_[record.Source];
        return "    " + sourceText_.substr(span.Begin, span.Length);
    }
    uint32_t Addr = record.Address;
    DasmLineType decoded;
    std::string operands;
    // Decoded from the snapshot, not from CodeMemory, so a line shows the bytes it was built from;
    // the advanced Addr is not used.
    dasm::DecodeIntoLine(set_, images_.Code, Addr, decoded, &operands);
    const bool mcs51 = set_ == dasm::InstructionSet::Mcs51;
    const bool banked = !prefix_.empty();
    // Each insertion shifts what follows it, so every text starts at its column.
    std::string text(40, ' ');
    text.insert(0, prefix_ + decoded.AddrText);
    text.insert(banked ? 12 : mcs51 ? 8 : 10, decoded.BytesText);
    text.insert(banked ? 24 : mcs51 ? 18 : 22, decoded.Mnemonic);
    // The whole operand text, as the trace window shows it: the record's 15 characters would turn
    // "@R0, #0x12, 0xFE" into "... 0xF", another address.
    text.insert(banked ? 30 : mcs51 ? 24 : 28, operands);
    // Drops the trailing padding, so a line without operands ends after its mnemonic.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

PrgLineColor ProgramListing::TextColor(int line, int pcLine) const {
    const LineRecord &record = lines_[size_t(line)];
    if (record.Source != kInstruction) return PrgLineColor::Red;
    // The PC line takes precedence over executed marks. Any other instruction line with a mark of
    // 1 is navy; the rest are green.
    if (line == pcLine) return PrgLineColor::Black;
    const std::vector<uint8_t> &marks = images_.Marks;
    return record.Address < marks.size() && marks[record.Address] == 1 ? PrgLineColor::Navy
                                                                       : PrgLineColor::Green;
}

namespace {
bool FlagSet(const BooleanTableType &table, uint32_t address) {
    // An address beyond the table counts as no breakpoint.
    return address < table.size() && LoadCodeBreakpointFlag(table[address]) == 1;
}
} // namespace

bool ProgramListing::SoftwareBreakpointAt(uint32_t address) const {
    return FlagSet(images_.SoftwareBreakpoints, address);
}

bool ProgramListing::OpcodeBreakpointAt(uint32_t address) const {
    return FlagSet(images_.OpcodeBreakpoints, address);
}

std::optional<int> ProgramListing::InstructionLineOf(uint32_t address) const {
    // Binary search, so it needs lines_ in ascending address order.
    auto it = std::lower_bound(lines_.begin(), lines_.end(), address,
                               [](const LineRecord &r, uint32_t a) { return r.Address < a; });
    // The comment lines of an address stand before its instruction line.
    while (it != lines_.end() && it->Address == address && it->Source != kInstruction)
        ++it;
    // Returns nothing when no listed instruction starts at the address, for example an address
    // inside a multi-byte instruction.
    if (it == lines_.end() || it->Address != address) return std::nullopt;
    return int(it - lines_.begin());
}

int ProgramListing::LineAtOrBelow(uint32_t address) const {
    // Returns the last line whose address is at or below the given one, or 0 when no line lies
    // that low.
    auto it = std::upper_bound(lines_.begin(), lines_.end(), address,
                               [](uint32_t a, const LineRecord &r) { return a < r.Address; });
    // The line before the first higher address is an instruction line: comment lines share the
    // address of the instruction line that follows them.
    return it == lines_.begin() ? 0 : int(it - lines_.begin()) - 1;
}

// Finds the first 'x', takes the field from the character before it with the width of
// GotoAddressMaxLength, and reads hex digits after "0x" up to the first other character. For
// example, "B03:0x1234 ..." gives 0x1234. With no 'x', or an 'x' at the very start, the result is
// 0.
uint32_t ParseListingAddress(std::string_view line) {
    const size_t x = line.find('x');
    if (x == std::string_view::npos || x == 0) return 0;
    const std::string_view field = line.substr(x - 1, IsPc16Bit() ? 6 : 8);
    uint32_t value = 0;
    for (char c : field.substr(2)) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
        if (digit < 0) break;
        value = value << 4 | uint32_t(digit);
    }
    return value;
}

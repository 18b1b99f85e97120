/*
 * Turns a watch's address and memory space into an effective place in the simulated 8051 memory.
 * Along the way it resolves reentrant stack frames through the runtime's frame pointers, PDATA
 * pages through P2, and registers through the PSW bank. Values are read in the byte order of the
 * loaded file type: CDB low byte first, other types high byte first. Generic pointers are decoded
 * by their tag byte. The file also formats addresses and space names. Finally it plans one batched
 * fetch of SFR, internal RAM and external ranges for all watch rows and runs it through a
 * WatchFetchLink. EffectiveLocation underlies the reads, the address text and the fetch objects.
 */
#include "app/debuginfo/WatchMemory.h"

#include <algorithm>
#include <cstdio>

#include "app/model/ModelAccess.h"
#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/vars.h"

namespace {

// This caps each external read of a fetch plan, both when an object is split and when neighbouring
// ranges are merged.
constexpr std::uint32_t MaxExternalFetch = 1024;
// PSW bits 3 and 4 select the register bank that register watches read from.
constexpr std::uint8_t PswAddress = 0xD0;

bool Wide() {
    return !IsPc16Bit();
}
// The current P2 value is the high byte of every PDATA address computed here.
std::uint8_t Page() {
    return SfrAt(SfrAddrP2).Value;
}

// The mask keeps any sum inside the 256 bytes of internal RAM.
std::uint8_t InternalByte(std::uint32_t address) {
    return CpuState.Iram[address & 0xFF].Value;
}

// A frame pointer of the C runtime: a byte, or (for the external stack of the big model) a word read as
// values are read; nothing while the runtime's symbol was not found, nor while a command has the model
// (the frame moves with the run: the address is not known until a hand-over).
bool FramePointer(std::uint32_t where, bool word, std::uint32_t &value) {
    if (where == 0 || WatchValuesOwed()) return false;
    if (!word) {
        value = InternalByte(where);
        return true;
    }
    const std::uint32_t first = InternalByte(where), second = InternalByte(where + 1);
    // For bytes 0x12 and 0x34 at where and where+1, CDB gives 0x3412 and other file types give
    // 0x1234.
    value = ProjectSettings.FileType == FT_CDB ? first | second << 8 : first << 8 | second;
    return true;
}

std::uint8_t ByteAt(const WatchLocation &at, unsigned offset) {
    const std::uint32_t a = at.Address + offset;
    switch (at.Memory) {
    case WatchMemory::Code:
        return a < CodeMemory.size() ? CodeMemory[a] : 0;
    case WatchMemory::External: {
        const std::uint32_t e = a & 0xFFFFFF;
        // Reached only while the main thread has the model (WatchValuesOwed). In a command's hand-over
        // the memory stays as long as the command made it, which its run relies on: a byte past its end
        // reads 0 without lengthening it.
        if (!EditsWaitForCommand() && XdataMemory.Data.size() < std::size_t(at.Address & 0xFFFFFF) + 16)
            XdataMemory.Data.resize(std::size_t(at.Address & 0xFFFFFF) + 16, 0);
        // The growth only ever reaches at.Address plus 16 bytes. That covers the at most four
        // bytes that ReadWatchBytes asks for.
        return e < XdataMemory.Data.size() ? XdataMemory.Data[e] : 0;
    }
    case WatchMemory::InternalRam:
        return InternalByte(a);
    case WatchMemory::Sfr:
        // An SFR read stays inside 0x80 to 0xFF. For example, a 4-byte read from 0xFE takes 0xFE,
        // 0xFF, 0x80 and 0x81.
        return SfrAt(0x80 | (a & 0x7F)).Value;
    default:
        return 0;
    }
}

// Uppercase hex with a 0x prefix, where digits is a minimum width. For example, Hex(0x3A, 4) gives
// "0x003A" and Hex(0x12345, 4) gives "0x12345".
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

} // namespace

bool WatchValuesOwed() {
    return !ModelAccessAllowed();
}

// An empty location (None) means nothing can be read there. This happens for an unknown space and
// for a stack space whose frame pointer is not available.
WatchLocation EffectiveLocation(std::uint32_t a, std::uint8_t space) {
    std::uint32_t frame = 0;
    switch (space) {
    case MS_CODE:
        return {WatchMemory::Code, a & 0xFFFFFF};
    case MS_XDATA:
    case MS_HDATA:
        return {WatchMemory::External, a & 0xFFFFFF};
    case MS_DATA:
    case MS_BDATA:
        // DATA addresses from 0x80 upward are SFRs. For example, 0x90 goes to the SFR 0x90, while
        // 0x30 goes to internal RAM 0x30.
        return {(a & 0xFF) >= 0x80 ? WatchMemory::Sfr : WatchMemory::InternalRam, a & 0xFF};
    case MS_IDATA:
        return {WatchMemory::InternalRam, a & 0xFF};
    case MS_PDATA:
        // With P2 at 0x12 and an address of 0x34, the result is external 0x1234.
        return {WatchMemory::External, std::uint32_t(Page()) << 8 | (a & 0xFF)};
    case MS_XDATA_STACK:
        if (!FramePointer(ReentrantStackInfo.XbpAddress, true, frame)) return {};
        // The frame word and the stack base are added to the offset. For example, offset 2, frame
        // 0x0100 and base 0 give external 0x0102.
        return {WatchMemory::External, (a + frame + ReentrantStackInfo.XdataBase) & 0xFFFFFF};
    case MS_PDATA_STACK:
        if (!FramePointer(ReentrantStackInfo.PbpAddress, false, frame)) return {};
        // Within the page, as MOVX @Ri addresses it: a frame reaching past the page's end does not
        // carry into the next page.
        return {WatchMemory::External, std::uint32_t(Page()) << 8 | ((a + frame) & 0xFF)};
    case MS_IDATA_STACK:
        if (!FramePointer(ReentrantStackInfo.IbpAddress, false, frame)) return {};
        // The sum wraps inside internal RAM. For example, offset 0x10 with frame 0xF8 gives 0x08.
        return {WatchMemory::InternalRam, (a + frame) & 0xFF};
    // The address carries register numbers, one per byte, which ReadWatchBytes resolves against
    // the current bank.
    case MS_REGISTERS:
        return {WatchMemory::Registers, a};
    default:
        return {};
    }
}

// Accepts 1 to 4 bytes and sets value to 0 before any read, so a false result always leaves 0
// behind.
bool ReadWatchBytes(std::uint32_t address, std::uint8_t space, unsigned count, std::uint32_t &value) {
    const WatchLocation at = EffectiveLocation(address, space);
    value = 0;
    if (at.Memory == WatchMemory::None || count == 0 || count > 4) return false;
    if (at.Memory == WatchMemory::Registers) {
        // For example, PSW 0x08 selects bank 1, so R2 reads internal RAM 0x0A. Byte i of the value
        // comes from the register named in byte i of the address.
        const unsigned bank = (SfrAt(PswAddress).Value >> 3) & 3;
        for (unsigned i = 0; i < count; ++i) {
            const std::uint32_t r = (at.Address >> (8 * i)) & 0xFF;
            // A register number above 7 (such as the 0xFF that ends a list) makes the whole read
            // fail.
            if (r > 7) return false;
            value |= std::uint32_t(InternalByte(bank * 8 + r)) << (8 * i);
        }
        return true;
    }
    const bool lowFirst = ProjectSettings.FileType == FT_CDB;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint32_t b = ByteAt(at, i);
        // Bytes 0x12 and 0x34 give 0x3412 for CDB and 0x1234 otherwise.
        value = lowFirst ? value | b << (8 * i) : value << 8 | b;
    }
    return true;
}

// The read result is ignored because a failed read leaves v at 0. Each of these helpers therefore
// returns 0 for an unreadable symbol.
std::uint8_t ReadSymbolByte(std::uint32_t address, std::uint8_t space) {
    std::uint32_t v = 0;
    ReadWatchBytes(address, space, 1, v);
    return std::uint8_t(v);
}

std::uint16_t ReadSymbolWord(std::uint32_t address, std::uint8_t space) {
    std::uint32_t v = 0;
    ReadWatchBytes(address, space, 2, v);
    return std::uint16_t(v);
}

std::uint32_t ReadSymbol24(std::uint32_t address, std::uint8_t space) {
    std::uint32_t v = 0;
    ReadWatchBytes(address, space, 3, v);
    return v;
}

std::uint32_t ReadSymbolLong(std::uint32_t address, std::uint8_t space) {
    std::uint32_t v = 0;
    ReadWatchBytes(address, space, 4, v);
    return v;
}

// On a wide PC, bit numbers below 0x100 use byte b & 0xF8, and higher ones use 0x20 + (b & 0xFF) /
// 8. Otherwise bits 0x00 to 0x7F lie in bytes 0x20 to 0x2F. For example, bit 0x0B is in byte 0x21,
// and bit 0x93 is in SFR 0x90.
std::uint8_t BitByteAddress(std::uint32_t b) {
    if (Wide()) return b < 0x100 ? std::uint8_t(b & 0xF8) : std::uint8_t(0x20 + (b & 0xFF) / 8);
    return (b & 0xF8) >= 0x80 ? std::uint8_t(b & 0xF8) : std::uint8_t(0x20 + (b & 0x7F) / 8);
}

bool ReadWatchBit(std::uint32_t b) {
    const std::uint8_t byte = BitByteAddress(b);
    const std::uint8_t value = byte >= 0x80 ? SfrAt(byte).Value : InternalByte(byte);
    // b & 7 picks the bit within its byte. For example, bit 0x0B is bit 3 of byte 0x21.
    return (value >> (b & 7)) & 1;
}

const DebugPointerType *DebugPointerOf(std::uint32_t typeIndex) {
    return typeIndex < DebugPointerTypes.size() ? &DebugPointerTypes[typeIndex] : nullptr;
}

std::uint32_t ScalarTypeSize(std::uint8_t code) {
    switch (code) {
    case T_BIT:
    case T_SCHAR:
    case T_UCHAR:
        return 1;
    case T_SINT:
    case T_UINT:
        return 2;
    case T_SLONG:
    case T_ULONG:
    case T_FLOAT:
        return 4;
    default:
        return 0;
    }
}

// The depth limit stops endless recursion through array element types. A product above 32 bits
// saturates. For example, 10 elements of a 2-byte int give 20.
std::uint32_t WatchObjectSize(std::uint8_t code, std::uint32_t index, unsigned depth) {
    if (depth > MaxTypeDepth) return 0;
    switch (code) {
    case T_FUNCTIONS:
    case T_VOID:
        return 4;
    case T_POINTERS:
        return index < DebugPointerTypes.size() ? DebugPointerTypes[index].Size : 0;
    case T_ARRAYS: {
        if (index >= DebugArrayTypes.size()) return 0;
        const DebugArrayType &a = DebugArrayTypes[index];
        const std::uint64_t total =
            std::uint64_t(a.Count) * WatchObjectSize(a.ElementCode, a.ElementIndex, depth + 1);
        return total > 0xFFFFFFFF ? 0xFFFFFFFF : std::uint32_t(total);
    }
    case T_STRUCTURE:
        return index < DebugStructTypes.size() ? DebugStructTypes[index].Size : 0;
    default:
        return ScalarTypeSize(code);
    }
}

bool ReadPointerValue(std::uint32_t address, std::uint8_t space, std::uint8_t size, std::uint32_t &value) {
    value = 0;
    if (size < 1 || size > 3) return false;
    // The data pointer registers hold their low byte at the lower address, whatever the file type.
    const bool dptr = size == 2 && (space == MS_DATA || space == MS_BDATA) &&
                      ((address & 0xFF) == 0x82 || (address & 0xFF) == 0x84);
    // With SFR 0x82 at 0x34 and 0x83 at 0x12, the value is 0x1234 for every file type.
    if (dptr) {
        value = SfrAt(address & 0xFF).Value | std::uint32_t(SfrAt((address & 0xFF) + 1).Value) << 8;
        return true;
    }
    return ReadWatchBytes(address, space, size, value);
}

// Only scalars and pointers get a new value. Arrays, structures and unknown codes keep whatever
// Value they had.
void ReadWatchValue(WatchType &row) {
    // A space with nothing to read (BIT for a byte, or a stack whose frame pointer is unknown) reads 0.
    auto read = [&](unsigned count) {
        std::uint32_t v = 0;
        return ReadWatchBytes(row.Address, row.Space, count, v) ? v : 0;
    };
    switch (row.TypeCode) {
    case T_BIT:
        // A set bit is stored as 0xFFFF and a clear bit as 0.
        row.Value = {WV_BOOLEAN, ReadWatchBit(row.Address) ? 0xFFFFu : 0u};
        return;
    case T_SCHAR:
    case T_UCHAR:
        row.Value = {WV_BYTE, read(1)};
        return;
    case T_SINT:
    case T_UINT:
        row.Value = {WV_WORD, read(2)};
        return;
    case T_SLONG:
    case T_ULONG:
    case T_FLOAT:
    case T_VOID:
        row.Value = {WV_LONG, read(4)};
        return;
    case T_POINTERS: {
        const DebugPointerType *p = DebugPointerOf(row.TypeIndex);
        std::uint32_t v = 0;
        // A failed pointer read shows 0. A pointer whose type index is outside the table gets an
        // empty value instead.
        if (p && !ReadPointerValue(row.Address, row.Space, p->Size, v)) v = 0;
        row.Value = p ? WatchValue{WV_LONG, v} : WatchValue{};
        return;
    }
    default:
        return;
    }
}

// For a generic pointer, bits 16 to 23 hold a tag that selects how much of the value is the
// address. For example, OMF value 0x011234 has tag 0x01 and gives 0x1234. OMF2 tag 0x03 gives
// 0x02xxxx, and OMF2 tag 0x81 gives 0x00xxxx.
std::uint32_t PointerTargetAddress(std::uint32_t v, std::uint8_t pointerSpace) {
    const std::uint8_t type = ProjectSettings.FileType;
    const std::uint32_t t = (v >> 16) & 0xFF;
    switch (pointerSpace) {
    case MS_CODE:
    case MS_XDATA:
        // CODE and XDATA pointers keep 16 bits for OMF and CDB and 24 bits for OMF2. Any other
        // file type gives 0.
        return type == FT_OMF || type == FT_CDB ? v & 0xFFFF : type == FT_OMF2 ? v & 0xFFFFFF : 0;
    case MS_DATA:
    case MS_IDATA:
    case MS_BDATA:
    case MS_BIT:
    case MS_PDATA:
        return v & 0xFF;
    case MS_GENERIC:
        break;
    default:
        return 0;
    }
    switch (type) {
    case FT_OMF:
        return t == 0x00 || t == 0xFE ? v & 0xFF : t == 0x01 || t == 0xFF ? v & 0xFFFF : 0;
    case FT_OMF2:
        if (t == 0x00) return v & 0xFF;
        if (t >= 0x01 && t <= 0x7F) return (t - 1) << 16 | (v & 0xFFFF);
        if (t >= 0x81) return (t - 0x81) << 16 | (v & 0xFFFF);
        return 0;
    case FT_CDB:
        return t == 0x40 || t == 0x60 ? v & 0xFF : t == 0x00 || t == 0x80 ? v & 0xFFFF : 0;
    default:
        return 0;
    }
}

std::uint8_t PointerTargetSpace(std::uint32_t v, std::uint8_t pointerSpace) {
    // A fixed-space pointer keeps its own space up to MS_BIT; any larger space is read as CODE.
    if (pointerSpace != MS_GENERIC) return pointerSpace <= MS_BIT ? pointerSpace : std::uint8_t(MS_CODE);
    const std::uint32_t t = (v >> 16) & 0xFF;
    switch (ProjectSettings.FileType) {
    case FT_OMF:
        // For OMF, tag 0x01 is XDATA and tag 0xFE is PDATA. Tag 0xFF, like every other unlisted
        // tag, falls to CODE.
        return t == 0x00 ? MS_DATA : t == 0x01 ? MS_XDATA : t == 0xFE ? MS_PDATA : MS_CODE;
    case FT_OMF2:
        return t == 0x00 ? MS_DATA : t >= 0x01 && t <= 0x7F ? MS_HDATA : MS_CODE;
    case FT_CDB:
        // SDCC reaches tag 0x40 through @R0/@R1, which address internal RAM, never the SFRs. Its tag
        // 0x60 marks paged external memory: read as CODE, such a pointer would show program bytes.
        return t == 0x00 ? MS_XDATA : t == 0x40 ? MS_IDATA : t == 0x60 ? MS_PDATA : MS_CODE;
    default:
        return MS_CODE;
    }
}

// Some examples of the text produced: DATA 0x30 gives "0x30", and bit 0x0B on a narrow PC gives
// "0x21.3". Stack spaces whose frame is unknown give "?".
std::string WatchAddressText(std::uint32_t a, std::uint8_t space) {
    const WatchLocation at = EffectiveLocation(a, space);
    switch (space) {
    case MS_CODE:
    case MS_XDATA:
        return Wide() ? Hex(a & 0xFFFFFF, 6) : Hex(a & 0xFFFF, 4);
    case MS_HDATA:
        return Hex(a & 0xFFFFFF, Wide() ? 6 : 4);
    case MS_DATA:
    case MS_IDATA:
        return Hex(a & 0xFF, 2);
    case MS_PDATA:
    case MS_PDATA_STACK:
        return at.Memory == WatchMemory::None ? "?" : Hex(at.Address, 4);
    case MS_BIT:
        return Hex(BitByteAddress(a), 2) + "." + std::to_string(a & 7);
    case MS_XDATA_STACK:
        return at.Memory == WatchMemory::None ? "?" : Hex(at.Address, Wide() ? 6 : 4);
    case MS_IDATA_STACK: {
        // The sum in full: a frame reaching past 0xFF shows where it points, not where it wraps to.
        std::uint32_t frame = 0;
        if (!FramePointer(ReentrantStackInfo.IbpAddress, false, frame)) return "?";
        return Hex(a + frame, 2);
    }
    case MS_REGISTERS: {
        std::string text;
        // The register list stops at the first 0xFF byte. For example, 0xFFFF0706 gives "R6,R7".
        for (unsigned i = 0; i < 4 && ((a >> (8 * i)) & 0xFF) != 0xFF; ++i)
            text += (text.empty() ? "R" : ",R") + std::to_string((a >> (8 * i)) & 0xFF);
        return text;
    }
    default:
        return "";
    }
}

std::string MemorySpaceText(std::uint32_t a, std::uint8_t space) {
    // Bit 7 of the space is masked off before the name is chosen.
    switch (space & 0x7F) {
    case MS_CODE:
        return "CODE";
    case MS_XDATA:
        return "XDATA";
    case MS_DATA:
        return (a & 0xFF) >= 0x80 ? "DATA (SFR)" : "DATA";
    case MS_IDATA:
        return "IDATA";
    case MS_PDATA:
        return "PDATA";
    case MS_HDATA:
        return "HDATA";
    case MS_BIT:
        return (a & 0xFF) >= 0x80 ? "BIT (SFR)" : "BIT";
    case MS_XDATA_STACK:
        // An XDATA stack with a nonzero base is named HDATA.
        return ReentrantStackInfo.XdataBase > 0 ? "HDATA" : "XDATA";
    case MS_PDATA_STACK:
        return "PDATA";
    case MS_IDATA_STACK:
        return "IDATA";
    case MS_REGISTERS:
        return "REGISTERS";
    default:
        return "CODE";
    }
}

// Builds one SFR range and one internal RAM range that span every object, plus a list of external
// ranges. An object of size 0 still counts as 1 byte. Register watches widen the RAM range to 0x00
// to 0x1F, which covers all four banks whatever the PSW selects.
WatchFetchPlan PlanWatchFetch(const std::vector<WatchFetchObject> &objects) {
    WatchFetchPlan plan;
    std::uint32_t sfrLow = 0x100, sfrEnd = 0, ramLow = 0x100, ramEnd = 0;
    std::vector<WatchFetchRange> external;
    for (const WatchFetchObject &o : objects) {
        const std::uint32_t size = std::max<std::uint32_t>(o.Size, 1);
        const std::uint32_t a = o.Location.Address;
        switch (o.Location.Memory) {
        case WatchMemory::Sfr:
            sfrLow = std::min(sfrLow, a);
            sfrEnd = std::max<std::uint32_t>(sfrEnd, std::min<std::uint32_t>(a + size, 0x100));
            break;
        case WatchMemory::InternalRam:
            ramLow = std::min(ramLow, a);
            ramEnd = std::max<std::uint32_t>(ramEnd, std::min<std::uint32_t>(a + size, 0x100));
            break;
        case WatchMemory::Registers:
            ramLow = std::min<std::uint32_t>(ramLow, 0);
            ramEnd = std::max<std::uint32_t>(ramEnd, 0x20);
            break;
        case WatchMemory::External:
            // Reads of at most 1024 bytes, as many as the objects need: one range cut to 1024 bytes
            // would leave the watches beyond the cut stale.
            for (std::uint32_t done = 0; done < size && a + done <= 0xFFFFFF; done += MaxExternalFetch)
                external.push_back(
                    {a + done, std::min({size - done, MaxExternalFetch, 0x1000000 - (a + done)})});
            break;
        default:
            break;
        }
    }
    if (sfrEnd > sfrLow) plan.Sfr = {sfrLow, std::min<std::uint32_t>(sfrEnd - sfrLow, 128)};
    if (ramEnd > ramLow) plan.InternalRam = {ramLow, ramEnd - ramLow};
    // After sorting, a range merges into the previous one while their union, gaps included, stays
    // within 1024 bytes. For example, {0x100,4} and {0x200,2} become {0x100,0x102}.
    std::sort(external.begin(), external.end(),
              [](const WatchFetchRange &x, const WatchFetchRange &y) { return x.Start < y.Start; });
    for (const WatchFetchRange &r : external) {
        if (!plan.External.empty()) {
            WatchFetchRange &last = plan.External.back();
            const std::uint32_t end = std::max(last.Start + last.Length, r.Start + r.Length);
            if (end - last.Start <= MaxExternalFetch) {
                last.Length = end - last.Start;
                continue;
            }
        }
        plan.External.push_back(r);
    }
    return plan;
}

void RunWatchFetch(const WatchFetchPlan &plan, WatchFetchLink &link) {
    // Ranges are read in a fixed order: SFRs first, then internal RAM, then each external range.
    // Both internal starts are below 0x100, so the byte cast keeps them whole.
    if (plan.Sfr.Length > 0) link.ReadSfrBlock(std::uint8_t(plan.Sfr.Start), plan.Sfr.Length);
    if (plan.InternalRam.Length > 0)
        link.ReadIdmBlock(std::uint8_t(plan.InternalRam.Start), plan.InternalRam.Length);
    for (const WatchFetchRange &r : plan.External)
        link.ReadXdmBlock(r.Start, r.Length);
}

WatchFetchObject WatchFetchObjectOf(std::uint32_t address, std::uint8_t space, std::uint8_t code,
                                    std::uint32_t size) {
    // Bits and stack objects are read too (the byte that holds the bit, the frame's bytes): left
    // out, their values would stay as the last full read of the board left them.
    if (code == T_BIT) {
        const std::uint8_t byte = BitByteAddress(address);
        return {{byte >= 0x80 ? WatchMemory::Sfr : WatchMemory::InternalRam, byte}, 1};
    }
    return {EffectiveLocation(address, space), size};
}

std::vector<WatchFetchObject> WatchDebugFetchObjects() {
    std::vector<WatchFetchObject> objects;
    for (const WatchType &row : WatchDebugList) {
        // Arrays, structures and rows not in scope add nothing to the fetch; only rows of other
        // types give objects.
        if (row.TypeCode == T_ARRAYS || row.TypeCode == T_STRUCTURE || row.NotInScope) continue;
        objects.push_back(WatchFetchObjectOf(row.Address, row.Space, row.TypeCode,
                                             WatchObjectSize(row.TypeCode, row.TypeIndex)));
    }
    return objects;
}

// Plans from the current WatchDebugList and runs the plan on the given link at once.
void FetchWatchDebugMemory(WatchFetchLink &link) {
    RunWatchFetch(PlanWatchFetch(WatchDebugFetchObjects()), link);
}

#include "agdi/target_memory.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <vector>

#include "agdi/bank_select.h"
#include "agdi/board_commands.h"
#include "agdi/driver_state.h"
#include "agdi/host_link.h"
#include "board/protocol.h"

namespace agdi {

namespace {

constexpr uint32_t kSlotSize = 65540;
constexpr unsigned kSlotCount = 520;
constexpr unsigned kXdataSlot = 256, kSfrSlot = 512, kDataSlot = 513;
constexpr uint32_t kBankSize = 0x10000;

struct Slot {
    std::array<uint8_t, kSlotSize> data{};
    std::array<uint16_t, kSlotSize> attributes{};
};

struct Bank {
    std::array<uint8_t, kBankSize> image{};
    std::array<uint8_t, kBankSize> marks{};
};

struct Memory {
    std::array<std::unique_ptr<Slot>, kSlotCount> slots;
    std::optional<std::array<uint8_t, 256>> dataCache;
    std::optional<std::array<uint8_t, 128>> sfrCache;
    std::array<std::unique_ptr<Bank>, 256> banks;
    // With banking on, the code outside the bank area, which the board holds once for every bank: one
    // image, whichever bank's address the host reads or writes it at. Guards against banks whose copies of
    // the common code differ, and a transfer that sends one bank's copy. The bytes the host wrote there:
    // the banked transfer sends the common code only as far as the host filled it.
    std::unique_ptr<Bank> common;
    std::bitset<kBankSize> commonWritten;
    // The places (CodePlace) whose mark says a 0xA5 is planted.
    std::set<uint32_t> planted;
    uint32_t highestCodeAddress = 0;
    bool codeSynced = false, codePending = false;
    // The image banks whose exclude window has been read since the target last ran.
    std::bitset<256> excludeFresh;
};

Memory &Mem() {
    static Memory memory;
    return memory;
}

bool IsByteSpace(uint8_t space) {
    return space == AG_SPACE_DATA || space == AG_SPACE_IDATA || space == AG_SPACE_PXDATA;
}

// The bank of a code address and its linear place in the image (bank << 16 | offset).
unsigned CodeBank(uint32_t address) {
    const unsigned b = (address >> 16) & 0xFF;
    if (BankingOn() && (address & 0x800000) && (address & 0xFFFFFF) < 0xA00000) return b - 0x80;
    return b;
}

uint32_t ImageAddress(uint32_t address) {
    return CodeBank(address) << 16 | (address & 0xFFFF);
}

// The bytes from a code address to the end of its bank: on a 16-bit core the 64 KB bank the address names
// (a read or write that runs past it goes on in the next bank), on a 24-bit core the 16 MB of its space.
uint32_t CodeRoom(uint32_t address) {
    return State().extendedCore ? 0x1000000 - (address & 0xFFFFFF) : kBankSize - (address & 0xFFFF);
}

unsigned SlotOf(uint32_t address) {
    const uint8_t space = Space(address);
    if (space == AG_SPACE_XDATA || space == AG_SPACE_PXDATA) return kXdataSlot + ((address >> 16) & 0xFF);
    if (space == AG_SPACE_DATA) return (address & 0x80) ? kSfrSlot : kDataSlot;
    if (space == AG_SPACE_IDATA) return kDataSlot;
    return CodeBank(address);
}

uint32_t SlotOffset(uint32_t address) {
    return IsByteSpace(Space(address)) ? (address & 0xFF) : (address & 0xFFFF);
}

Slot *SlotFor(unsigned index, bool allocate) {
    std::unique_ptr<Slot> &slot = Mem().slots[index];
    if (!slot && allocate) {
        try {
            slot = std::make_unique<Slot>();
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
    }
    return slot.get();
}

// The address of byte i of a range at `address`. A range runs on from one 64 KB page or bank into the
// next, whose bytes the cache keeps in that one's slot.
uint32_t ByteOf(uint32_t address, uint32_t i) {
    return (address & 0xFF000000) | ((address + i) & 0xFFFFFF);
}

// Where the cache keeps the byte at an address: its slot (null when the slot does not exist) and the
// offset in it.
std::pair<Slot *, uint32_t> CachePlace(uint32_t address) {
    return {SlotFor(SlotOf(address), false), SlotOffset(address)};
}

void FillAttributes(unsigned slot, uint32_t first, uint32_t end, uint16_t value) {
    if (Slot *s = SlotFor(slot, true))
        for (uint32_t i = first; i < end && i < kSlotSize; ++i)
            s->attributes[i] =
                static_cast<uint16_t>((s->attributes[i] & (kAttrValid | kAttrKept | kAttrHostMask)) | value);
}

Bank *Allocated(std::unique_ptr<Bank> &b, bool allocate) {
    if (!b && allocate) {
        try {
            b = std::make_unique<Bank>();
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
    }
    return b.get();
}

Bank *BankFor(unsigned bank, bool allocate) {
    return Allocated(Mem().banks[bank & 0xFF], allocate);
}

// Whether an offset in a bank is common code: with banking on, outside the bank area.
bool InCommonCode(uint32_t offset) {
    if (!BankingOn()) return false;
    const BankArea area = BoardBankArea();
    return offset < area.start || offset >= area.end;
}

// The image that holds a linear image address: the common code's, or its bank's.
Bank *ImageAt(uint32_t at, bool allocate) {
    return InCommonCode(at & 0xFFFF) ? Allocated(Mem().common, allocate) : BankFor(at >> 16, allocate);
}

// How many of the n bytes from a linear image address one image holds: up to the bank's end and, with
// banking on, up to the bank area's edge.
uint32_t ImageRun(uint32_t at, uint32_t n) {
    const uint32_t offset = at & 0xFFFF;
    uint32_t end = kBankSize;
    if (BankingOn()) {
        const BankArea area = BoardBankArea();
        if (offset < area.start)
            end = area.start;
        else if (offset < area.end)
            end = area.end;
    }
    return std::min(n, end - offset);
}

// How far a board read of `length` bytes from a code address may bring on bytes past them: to its bank's
// end, and with banking on not past the edge of the bank area that the request ends in. Guards against a
// read of common code failing, or selecting a bank, for the sake of bytes the host did not ask for: the
// other side may be a bank the board cannot select now.
uint32_t ReadAheadRoom(uint32_t address, uint32_t length) {
    const uint32_t room = CodeRoom(address);
    if (!BankingOn() || length >= room) return room;
    return length + ImageRun((address + length) & 0xFFFF, room - length);
}

// Whether the code image may stand for the board's code at [address, address + length) in one bank. Guards
// against showing, as the board's, what the host wrote into the bank area of a bank the board cannot
// select: nothing is sent there or read from there, so a read there is a read error, cached or not.
bool ImageHeldByTheBoard(uint32_t address, uint32_t length) {
    const uint32_t offset = address & 0xFFFF;
    return !BankingOn() || (InCommonCode(offset) && ImageRun(offset, length) == length) ||
           BankSelectValue(CodeBank(address));
}

// Linear image addresses [first, first + n).
void StoreImage(uint32_t first, const uint8_t *data, uint32_t n) {
    for (uint32_t i = 0; i < n;) {
        const uint32_t at = first + i;
        const uint32_t run = ImageRun(at, n - i);
        if (Bank *b = ImageAt(at, true)) std::copy_n(data + i, run, b->image.begin() + (at & 0xFFFF));
        i += run;
    }
    Mem().highestCodeAddress = std::max(Mem().highestCodeAddress, std::min<uint32_t>(first + n, 0x1000000));
}

// The host wrote linear image addresses [first, first + n).
void MarkWritten(uint32_t first, uint32_t n) {
    for (uint32_t at = first; at < first + n; ++at)
        if (InCommonCode(at & 0xFFFF)) Mem().commonWritten.set(at & 0xFFFF);
}

// Whether a 0xA5 is planted at a linear image address.
bool PlantedAt(uint32_t at) {
    const Bank *b = ImageAt(at, false);
    return b && b->marks[at & 0xFFFF] == kMarkPlanted;
}

// Target code at linear image addresses [first, first + n) as the program has it: where a 0xA5 is planted,
// the image holds the program's byte.
void TakeProgramBytes(uint32_t first, uint8_t *bytes, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (PlantedAt(first + i)) bytes[i] = ImageAt(first + i, false)->image[(first + i) & 0xFFFF];
}

// Every read of the target's code for the host or the image: a planted 0xA5 is never the program.
bool ReadProgramCode(uint8_t *out, uint32_t first, uint32_t boardAddress, uint32_t n) {
    if (!ReadCodeMemory(out, boardAddress, n, false)) return false;
    TakeProgramBytes(first, out, n);
    return true;
}

// ---- code exchanges at a host's code address ----

// Where the board holds a host's code address: with banking on, the 16-bit offset in the bank that the
// address names (the board's bank area holds one bank at a time), else bits 0..23.
uint32_t BoardCodeAddress(uint32_t address) {
    return address & (BankingOn() ? 0xFFFF : 0xFFFFFF);
}

// A board exchange of the host's code range [address, address + length), at the board's address and with
// the bank the address names selected around it.
bool InAddressBank(uint32_t address, uint32_t length, const std::function<bool()> &access) {
    if (!BankingOn()) return access();
    return InBoardBank(CodeBank(address), address & 0xFFFF, length, access);
}

// A read or write within one bank: no code exchange crosses a bank's end (MemoryRead and MemoryWrite
// split a request there), so that none wraps round into its bank's start on the board.
bool ReadBankedCode(uint8_t *out, uint32_t address, uint32_t n) {
    return InAddressBank(address, n, [&] {
        return ReadProgramCode(out, ImageAddress(address), BoardCodeAddress(address), n);
    });
}

bool WriteBankedCode(uint32_t address, const uint8_t *data, uint32_t n) {
    return InAddressBank(address, n,
                         [&] { return WriteCodeMemory(data, BoardCodeAddress(address), n, false); });
}

// A bank that has no image yields nothing in its bank area.
void CopyImage(uint32_t first, uint8_t *out, uint32_t n) {
    for (uint32_t i = 0; i < n;) {
        const uint32_t at = first + i;
        const uint32_t run = ImageRun(at, n - i);
        if (Bank *b = ImageAt(at, false)) std::copy_n(b->image.begin() + (at & 0xFFFF), run, out + i);
        i += run;
    }
}

// The exclude window a code read at `address` meets, capped at 2048 bytes, as code addresses [start, end)
// in the read's form (the board's address bits 0..23). With banking on, its offsets lie in the read's bank.
bool ExcludeWindow(uint32_t address, uint32_t &start, uint32_t &end) {
    const DriverOptions &o = State().options;
    if (o.excludeEnable != 1 || o.excludeEnd <= o.excludeStart) return false;
    start = o.excludeStart & 0xFFFFFF;
    end = std::min(o.excludeEnd & 0xFFFFFF, start + 2048);
    if (end <= start) return false;
    // Guards against filling one bank's window with another's code: each bank holds its own there.
    if (BankingOn()) {
        const uint32_t bank = address & 0xFF0000, length = end - start;
        start = bank | (start & 0xFFFF);
        end = std::min(start + length, bank + kBankSize);
    }
    return true;
}

// ---- the compare report ----

constexpr const char *kReportFile = "code_cmp.txt";

struct CompareReport {
    unsigned differences = 0;
    // A read-back cut short by a lost link compared only part of the code: it gets no verdict.
    bool aborted = false;
    CompareReport() {
        if (std::FILE *f = std::fopen(kReportFile, "w")) std::fclose(f);
    }
    void line(uint32_t address, uint8_t read, uint8_t expected) {
        if (std::FILE *f = std::fopen(kReportFile, "a")) {
            std::fprintf(f, "Address : 0x%.6X : Data is 0x%.2X but expected is 0x%.2X \n", address, read,
                         expected);
            std::fclose(f);
        }
        ++differences;
    }
    ~CompareReport() {
        if (aborted) return;
        if (std::FILE *f = std::fopen(kReportFile, "a")) {
            if (differences)
                std::fprintf(f, "The test is failed.\n%d differente(s) detected.\n", differences);
            else
                std::fprintf(f, "The test is passed.\n");
            std::fclose(f);
        }
    }
};

// ---- the transfers ----

// Code a transfer sends: the image's bytes for the board's code addresses [board, board + bytes.size()),
// which lie at the linear image address `image`.
struct CodeBlock {
    uint32_t board, image;
    std::vector<uint8_t> bytes;
};

// Takes the board's bytes read back for linear image addresses [image, image + n) into the image.
using KeepReadBack = std::function<void(uint32_t image, const uint8_t *bytes, uint32_t n)>;

// The upload of the blocks and their read-back, as the options say, with the wait states set around both:
// the read-back lists each byte that the board holds otherwise in the compare report and hands the
// board's bytes to `keep`.
void TransferBlocks(const std::vector<CodeBlock> &blocks, const KeepReadBack &keep) {
    WaitStateGuard waits;
    uint64_t total = 0;
    for (const CodeBlock &block : blocks)
        total += block.bytes.size();
    if (State().uploadActive && total > 0 && ProgressOpen("Code memory upload. Please wait..."))
        for (const CodeBlock &block : blocks)
            if (!WriteCodeMemory(block.bytes.data(), block.board, uint32_t(block.bytes.size()), true)) break;
    if (State().readBackActive && total > 0 && !LinkDown()) {
        CompareReport report;
        report.aborted = !ProgressOpen("Code memory download. Please wait...");
        const uint32_t chunk = CodeChunkSize();
        std::vector<uint8_t> target(chunk);
        uint64_t done = 0;
        for (const CodeBlock &block : blocks) {
            const uint32_t size = uint32_t(block.bytes.size());
            for (uint32_t at = 0; at < size && !report.aborted; at += chunk) {
                const uint32_t n = std::min(chunk, size - at);
                if (!ReadProgramCode(target.data(), block.image + at, block.board + at, n)) {
                    report.aborted = true;
                    break;
                }
                for (uint32_t i = 0; i < n; ++i)
                    if (target[i] != block.bytes[at + i])
                        report.line(block.board + at + i, target[i], block.bytes[at + i]);
                keep(block.image + at, target.data(), n);
                done += n;
                if (!ProgressPercent(done, total)) report.aborted = done < total;
            }
        }
    }
    ProgressClose();
}

// The common code the host wrote, from its start up to the bank area and from the area's end up, each as
// far as the host filled it.
std::vector<CodeBlock> CommonBlocks() {
    const Bank *common = Mem().common.get();
    if (!common) return {};
    const auto [start, end] = BoardBankArea();
    std::vector<CodeBlock> blocks;
    for (const auto &[from, to] : {std::pair{0u, start}, std::pair{end, kBankSize}}) {
        uint32_t filled = to;
        while (filled > from && !Mem().commonWritten[filled - 1])
            --filled;
        if (filled > from)
            blocks.push_back(
                {from, from,
                 std::vector<uint8_t>(common->image.begin() + from, common->image.begin() + filled)});
    }
    return blocks;
}

void BankedTransfer(uint32_t piece) {
    // Guards against a load that counts as done while the program's common code (its reset vector, start-up
    // and main) never reached the board: the banks' areas alone are not the program.
    if (const std::vector<CodeBlock> common = CommonBlocks(); !common.empty())
        TransferBlocks(common, StoreImage);
    const DriverOptions &o = State().options;
    // An area that is empty in the bank image transfers nothing.
    const auto [start, end] = BoardBankArea();
    const unsigned count = std::min<unsigned>(o.bankCount, 256);
    // A session ended during a call to the host (or a lost board) ends each loop: no bank is selected,
    // shown or sent after it, and the display opened is closed.
    if (State().uploadActive) {
        for (unsigned i = 0; i < count && !LinkDown(); ++i) {
            Bank *bank = BankFor(i, false);
            // A bank the board cannot select would land in another bank.
            const std::optional<uint8_t> select = BankSelectValue(i);
            if (!bank || !select) continue;
            WriteBankSelect(*select);
            char text[64];
            std::snprintf(text, sizeof text, "Upload bank %d. Please wait...", i);
            if (!ProgressOpen(text)) break;
            WaitStateGuard waits;
            if (end > start) WriteCodeMemory(bank->image.data() + start, start, end - start, true);
        }
        ProgressClose();
    }
    if (State().readBackActive && !LinkDown()) {
        for (unsigned i = 0; i < count && !LinkDown(); ++i) {
            Bank *bank = BankFor(i, false);
            // A bank the board cannot select would read another bank's code.
            const std::optional<uint8_t> select = BankSelectValue(i);
            if (!bank || !select) continue;
            WriteBankSelect(*select);
            char text[64];
            std::snprintf(text, sizeof text, "Download bank %d. Please wait...", i);
            if (!ProgressOpen(text)) break;
            std::vector<uint8_t> target(piece);
            for (uint32_t at = start; at < end; at += piece) {
                const uint32_t n = std::min(piece, end - at);
                if (!ReadProgramCode(target.data(), i << 16 | at, at, n)) break;
                std::copy_n(target.begin(), n, bank->image.begin() + at);
                if (!ProgressPercent(at + n - start, end - start)) break;
            }
        }
        ProgressClose();
    }
    if (const std::optional<uint8_t> select = BankSelectValue(0)) WriteBankSelect(*select);
}

// An operation that keeps the board: the host's calls from inside its progress answer without it. A
// session ended during one of them ends the transfer there: nothing more is sent, shown or compared, and
// the display opened is closed.
void CodeTransfer() {
    const BoardOperation transfer;
    Memory &m = Mem();
    m.codeSynced = true;
    m.codePending = false;
    if (BankingOn()) {
        BankedTransfer(CodeChunkSize());
        return;
    }
    std::vector<CodeBlock> whole{{0, 0, std::vector<uint8_t>(m.highestCodeAddress)}};
    CopyImage(0, whole[0].bytes.data(), m.highestCodeAddress);
    TransferBlocks(whole, StoreImage);
}

// ---- per-space paths ----

bool ReadDataCache() {
    Memory &m = Mem();
    if (m.dataCache) return true;
    std::array<uint8_t, 256> bytes{};
    for (unsigned a = 0; a < 256; a += 64)
        if (!ReadDataBytes(bytes.data() + a, static_cast<uint8_t>(a), 64)) return false;
    m.dataCache = bytes;
    return true;
}

bool ReadSfrCache() {
    Memory &m = Mem();
    if (m.sfrCache) return true;
    std::array<uint8_t, 128> bytes{};
    if (!ReadSfrBytes(bytes.data(), 0x80, 64) || !ReadSfrBytes(bytes.data() + 64, 0xC0, 64)) return false;
    m.sfrCache = bytes;
    return true;
}

bool XdataCacheAllowed() {
    return State().options.flags & 0x02;
}

uint32_t XdataBoardAddress(uint32_t address) {
    return Space(address) == AG_SPACE_PXDATA ? (address & 0xFF0000) | (address & 0xFF) : address & 0xFFFFFF;
}

void StoreCached(uint32_t address, const uint8_t *data, uint32_t length, bool valid) {
    for (uint32_t i = 0; i < length; ++i) {
        const auto [s, offset] = CachePlace(ByteOf(address, i));
        if (!s) continue;
        if (valid) {
            s->data[offset] = data[i];
            s->attributes[offset] |= kAttrValid;
        } else {
            s->attributes[offset] &= static_cast<uint16_t>(~kAttrValid);
        }
    }
}

bool ReadXdata(uint32_t address, uint8_t *buffer, uint32_t length) {
    const unsigned slotIndex = SlotOf(address);
    if (XdataCacheAllowed()) {
        if ((address & 0xFF0000) && !Mem().slots[slotIndex])
            for (unsigned page = kXdataSlot + 1; page <= slotIndex; ++page)
                if (!Mem().slots[page]) FillAttributes(page, 0, kSlotSize, 3);
        bool all = true;
        for (uint32_t i = 0; i < length && all; ++i) {
            const auto [s, offset] = CachePlace(ByteOf(address, i));
            all = s && (s->attributes[offset] & kAttrValid);
        }
        if (all) {
            for (uint32_t i = 0; i < length; ++i) {
                const auto [s, offset] = CachePlace(ByteOf(address, i));
                buffer[i] = s->data[offset];
            }
            return true;
        }
    }
    if (!ReadXdataBytes(buffer, XdataBoardAddress(address), length)) return false;
    StoreCached(address, buffer, length, true);
    return true;
}

bool ReadCode(uint32_t address, uint8_t *buffer, uint32_t length) {
    Memory &m = Mem();
    // Guards against answering from the image for a target the transfer never reached.
    if (!RunPendingTransfer()) return false;
    const uint32_t first = ImageAddress(address);
    const uint32_t end = first + length;
    if (m.highestCodeAddress >= end && (!m.codeSynced || State().options.codeCache) &&
        ImageHeldByTheBoard(address, length)) {
        uint32_t xs = 0, xe = 0;
        if (m.codeSynced && ExcludeWindow(address, xs, xe)) {
            // The window's place in the image: the bank of the read.
            const uint32_t ws = ImageAddress(xs), we = ws + (xe - xs);
            if (!m.excludeFresh[ws >> 16] && first < we && end >= ws) {
                std::vector<uint8_t> window(xe - xs);
                {
                    WaitStateGuard waits;
                    if (!ReadBankedCode(window.data(), xs, xe - xs)) return false;
                }
                StoreImage(ws, window.data(), xe - xs);
                m.excludeFresh.set(ws >> 16);
            }
        }
        CopyImage(first, buffer, length);
        return true;
    }
    const uint32_t n = std::min(std::max(length, CodeChunkSize()), ReadAheadRoom(address, length));
    std::vector<uint8_t> target(n);
    {
        WaitStateGuard waits;
        if (!ReadBankedCode(target.data(), address, n)) return false;
    }
    StoreImage(first, target.data(), n);
    std::copy_n(target.begin(), length, buffer);
    return true;
}

bool WriteCode(uint32_t address, const uint8_t *data, uint32_t length) {
    Memory &m = Mem();
    if (BankingOn() && !((address & 0x800000) && ((address >> 16) & 0xFF) < 0xA0)) return true;
    const uint32_t first = ImageAddress(address);
    if (!m.codeSynced) {
        StoreImage(first, data, length);
        MarkWritten(first, length);
        m.codePending = true;
        return true;
    }
    m.excludeFresh.reset();
    // A 0xA5 planted in the range stays in the target: the image holds the new byte for its removal.
    std::vector<uint8_t> sent(data, data + length);
    for (uint32_t i = 0; i < length; ++i)
        if (PlantedAt(first + i)) sent[i] = board::kBreakOpcode;
    bool written = false;
    {
        WaitStateGuard waits;
        written = WriteBankedCode(address, sent.data(), length);
    }
    // The block write has no reply: a board gone under it shows first in the wait states' restore, and
    // the write was not taken.
    if (!written || LinkDown()) return false;
    // Guards against a code image that shows bytes the board never took (a bank it cannot select now).
    StoreImage(first, data, length);
    MarkWritten(first, length);
    return true;
}

bool ReadPiece(uint32_t address, uint8_t *buffer, uint32_t length) {
    const uint8_t space = Space(address);
    if (space == AG_SPACE_XDATA || space == AG_SPACE_PXDATA) return ReadXdata(address, buffer, length);
    if (space == AG_SPACE_DATA || space == AG_SPACE_IDATA) {
        const uint32_t offset = address & 0xFF;
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t at = offset + i;
            if (space == AG_SPACE_DATA && at >= 0x80) {
                if (!ReadSfrCache()) return false;
                buffer[i] = (*Mem().sfrCache)[at - 0x80];
            } else {
                if (!ReadDataCache()) return false;
                buffer[i] = (*Mem().dataCache)[at];
            }
        }
        return true;
    }
    return ReadCode(address, buffer, length);
}

bool WritePiece(uint32_t address, const uint8_t *data, uint32_t length) {
    const uint8_t space = Space(address);
    if (space == AG_SPACE_XDATA || space == AG_SPACE_PXDATA)
        return WriteXdataBytes(data, XdataBoardAddress(address), length);
    if (space == AG_SPACE_DATA || space == AG_SPACE_IDATA) {
        const uint32_t offset = address & 0xFF;
        if (offset < 0x20) State().registersValid = false;
        // DATA below 0x80; the rest of a DATA write goes to the SFRs.
        const uint32_t dataEnd =
            space == AG_SPACE_DATA ? std::clamp<uint32_t>(0x80, offset, offset + length) : offset + length;
        bool ok = true;
        if (offset < dataEnd) {
            ok = WriteDataBytes(data, static_cast<uint8_t>(offset), dataEnd - offset);
            Mem().dataCache.reset();
        }
        if (ok && dataEnd < offset + length) {
            std::vector<uint8_t> sfr(data + (dataEnd - offset), data + length);
            const uint32_t first = dataEnd;
            // The host never puts the core into idle mode.
            if (first <= 0x87 && first + sfr.size() > 0x87) sfr[0x87 - first] &= 0xFE;
            ok = WriteSfrBytes(sfr.data(), static_cast<uint8_t>(first), static_cast<uint32_t>(sfr.size()),
                               false);
            Mem().sfrCache.reset();
        }
        return ok;
    }
    return WriteCode(address, data, length);
}

// The pieces of a request: at most 256 bytes, byte spaces not past offset 0xFF, code not past its bank (a
// 24-bit core's: its 16 MB).
template <class Fn> bool ForPieces(uint32_t address, uint32_t length, uint32_t &failed, Fn fn) {
    const uint8_t space = Space(address);
    const bool byteSpace = IsByteSpace(space);
    uint32_t done = 0;
    while (done < length) {
        const uint32_t at = ByteOf(address, done);
        uint32_t n = std::min<uint32_t>(length - done, 256);
        if (byteSpace) n = std::min(n, 0x100 - (at & 0xFF));
        if (IsCodeSpace(space)) n = std::min(n, CodeRoom(at));
        if (!fn(at, done, n)) {
            failed = at;
            return false;
        }
        done += n;
        if (byteSpace && (at & 0xFF) + n >= 0x100 && done < length) {
            // Past 0xFF there is nothing in a byte space.
            failed = at + n;
            return false;
        }
    }
    return true;
}

} // namespace

// -BK must lie above -BS: an empty or inverted bank area would make every banked range negative.
bool BankingOn() {
    const DriverOptions &o = State().options;
    return o.bankEnable == 1 && o.bankEnd > o.bankStart && !State().extendedCore;
}

void MemoryConnectStart() {
    Memory &m = Mem();
    for (auto &b : m.banks)
        b.reset();
    m.common.reset();
    m.commonWritten.reset();
    m.planted.clear();
    m.highestCodeAddress = 0;
    m.codeSynced = m.codePending = false;
    m.excludeFresh.reset();
    m.dataCache.reset();
    m.sfrCache.reset();
    FillAttributes(kSfrSlot, 0, kSlotSize, 6);
    FillAttributes(kDataSlot, 0x80, 0x100, 6);
    FillAttributes(kXdataSlot, 0, kSlotSize, 6);
    FillAttributes(0, 0, kSlotSize, 3);
}

void MemoryFreeAll() {
    Memory &m = Mem();
    for (auto &s : m.slots)
        s.reset();
    for (auto &b : m.banks)
        b.reset();
    m.common.reset();
    m.commonWritten.reset();
    m.planted.clear();
    m.dataCache.reset();
    m.sfrCache.reset();
    m.excludeFresh.reset();
}

uint16_t *AttributeWord(uint32_t address) {
    Slot *s = SlotFor(SlotOf(address), false);
    return s ? &s->attributes[SlotOffset(address)] : nullptr;
}

uint16_t *AttributeWordGrowing(uint32_t address) {
    if (uint16_t *word = AttributeWord(address)) return word;
    const unsigned slot = SlotOf(address);
    const unsigned first = slot >= kXdataSlot && slot < kSfrSlot ? kXdataSlot + 1 : 1;
    if (slot < first || slot >= kSfrSlot) return nullptr;
    for (unsigned i = first; i <= slot; ++i)
        if (!Mem().slots[i]) FillAttributes(i, 0, kSlotSize, 3);
    return AttributeWord(address);
}

void SetAttributes(uint32_t address, uint32_t count, uint32_t value) {
    const uint16_t bits = static_cast<uint16_t>(value ? value : 7);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = ByteOf(address, i);
        Slot *s = SlotFor(SlotOf(at), true);
        if (!s) continue;
        uint16_t &word = s->attributes[SlotOffset(at)];
        word = static_cast<uint16_t>((word & (kAttrValid | kAttrKept | kAttrHostMask)) | bits);
    }
}

bool MemoryRead(uint32_t address, uint8_t *buffer, uint32_t length, uint32_t &failed) {
    return ForPieces(address, length, failed,
                     [&](uint32_t at, uint32_t done, uint32_t n) { return ReadPiece(at, buffer + done, n); });
}

bool MemoryWrite(uint32_t address, const uint8_t *data, uint32_t length, uint32_t &failed) {
    return ForPieces(address, length, failed, [&](uint32_t at, uint32_t done, uint32_t n) {
        const bool ok = WritePiece(at, data + done, n);
        StoreCached(at, data + done, n, ok);
        return ok;
    });
}

void DropReadCaches() {
    Mem().dataCache.reset();
    Mem().sfrCache.reset();
}

void InvalidateTargetCaches() {
    State().registersValid = false;
    if (Slot *s = SlotFor(kDataSlot, false))
        for (uint32_t i = 0x80; i < 0x100; ++i)
            s->attributes[i] &= static_cast<uint16_t>(~kAttrValid);
    for (unsigned page = kXdataSlot; page < kSfrSlot; ++page)
        if (Slot *s = SlotFor(page, false))
            for (uint16_t &word : s->attributes)
                word &= static_cast<uint16_t>(~kAttrValid);
    DropReadCaches();
}

// Run by a code read, a step, a go and a probe: none may act on a target that lacks the loaded program.
bool RunPendingTransfer() {
    if (!Mem().codePending || Mem().codeSynced) return true;
    if (!LinkDown()) CodeTransfer();
    return !LinkDown();
}

void ClearExcludeFresh() {
    Mem().excludeFresh.reset();
}

bool ImageByte(uint32_t address, uint8_t &value) {
    const uint32_t at = ImageAddress(address);
    Bank *b = ImageAt(at, false);
    if (!b) return false;
    value = b->image[at & 0xFFFF];
    return true;
}

uint8_t MarkAt(uint32_t address) {
    const uint32_t at = ImageAddress(address);
    Bank *b = ImageAt(at, false);
    return b ? b->marks[at & 0xFFFF] : 0;
}

void SetMark(uint32_t address, uint8_t mark) {
    const uint32_t at = ImageAddress(address);
    Bank *b = ImageAt(at, true);
    if (!b) return;
    b->marks[at & 0xFFFF] = mark;
    if (mark == kMarkPlanted)
        Mem().planted.insert(CodePlace(address));
    else
        Mem().planted.erase(CodePlace(address));
}

std::vector<uint32_t> PlantedMarks() {
    return {Mem().planted.begin(), Mem().planted.end()};
}

uint32_t CodePlace(uint32_t address) {
    return InCommonCode(address & 0xFFFF) ? 0xFF800000 | (address & 0xFFFF)
                                          : 0xFF000000 | (address & 0xFFFFFF);
}

bool EnsureImageByte(uint32_t address) {
    const uint32_t at = ImageAddress(address);
    if (at < Mem().highestCodeAddress && ImageAt(at, false)) return true;
    uint8_t value = 0;
    {
        WaitStateGuard waits;
        if (!ReadTargetCode(address, value)) return false;
    }
    Bank *b = ImageAt(at, true);
    if (!b) return false;
    b->image[at & 0xFFFF] = value;
    return true;
}

bool CodeReachable(uint32_t address) {
    return !BankingOn() || BankReachable(CodeBank(address), address & 0xFFFF, 1);
}

bool ReadTargetCode(uint32_t address, uint8_t &value) {
    return InAddressBank(address, 1,
                         [&] { return ReadCodeMemory(&value, BoardCodeAddress(address), 1, false); });
}

bool WriteTargetCode(uint32_t address, uint8_t value) {
    return WriteBankedCode(address, &value, 1);
}

uint32_t AddBankToPc(uint32_t pc) {
    const DriverOptions &o = State().options;
    uint8_t select = 0;
    ReadBankSelect(select);
    for (unsigned i = 0; i < std::min<unsigned>(o.bankCount, 256); ++i)
        if ((select & o.bankSelect[i]) == o.bankSelect[i]) pc |= (0x80u + i) << 16;
    return pc;
}

uint8_t Space(uint32_t address) {
    return address >> 24;
}

bool IsCodeSpace(uint8_t space) {
    return space != AG_SPACE_XDATA && space != AG_SPACE_PXDATA && space != AG_SPACE_DATA &&
           space != AG_SPACE_IDATA;
}

} // namespace agdi

#include "agdi/flash_download.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "agdi/board_commands.h"
#include "agdi/connection.h"
#include "agdi/driver_state.h"
#include "agdi/flash_files.h"
#include "agdi/host_link.h"
#include "board/flash_script.h"

namespace agdi {

namespace {

using board::FlashDeviceType;
using board::FlashStepType;

// -O download flags.
constexpr uint32_t kChipErase = 0x10, kSectorErase = 0x20, kProgram = 0x200, kVerify = 0x400,
                   kSetLock = 0x800, kReadId = 0x1000, kClearLock = 0x2000, kBlankCheck = 0x4000;
constexpr uint32_t kDownloadFlags =
    kChipErase | kSectorErase | kProgram | kVerify | kSetLock | kReadId | kClearLock | kBlankCheck;
constexpr uint32_t kFailed = 0xFF000000;
constexpr const char *kNoResponse = "Programming failed. Device in programming socket does not response.";
constexpr const char *kNotSupported = "Programming failed. This device is not supported";
// The reconnect after an in-system reset waits this long for the board's first reply.
constexpr int kReconnectReplyMs = 5000;

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ScaledMs(ms)));
}

const FlashDeviceType &Device() {
    static const FlashDeviceType none;
    const FlashDeviceType *d = CurrentFlashDevice();
    return d ? *d : none;
}

bool InRange(const FlashDeviceType &d, uint32_t address) {
    return d.InSystem.Enabled && address >= d.InSystem.RangeLow && address <= d.InSystem.RangeHigh;
}

uint32_t Translate(uint32_t address) {
    const FlashDeviceType &d = Device();
    return InRange(d, address) ? address + d.InSystem.Offset : address;
}

const board::SequenceTableType *Command(board::FlashCommandId id) {
    const FlashDeviceType &d = Device();
    const uint8_t index = d.FindCommand(id);
    return index == board::FC_ABSENT ? nullptr : &d.Commands[index].Steps;
}

// The control line a sequence step drives at `target`, when its condition holds there.
const board::FlashControlType *AppliedControl(unsigned entry, uint32_t target, uint8_t &value) {
    const board::InSystemType &is = Device().InSystem;
    if (entry >= is.Sequences.size()) return nullptr;
    const board::ControlSequenceType &s = is.Sequences[entry];
    if (s.Control >= is.Controls.size()) return nullptr;
    const bool inside = InRange(Device(), target);
    if ((s.Condition == board::SEQ_RANGE && !inside) || (s.Condition == board::SEQ_ABOVE && inside))
        return nullptr;
    value = s.Value;
    return &is.Controls[s.Control];
}

// `echoed` false: the write goes without waiting for the board's echo, which a line that resets the
// target cuts off.
bool RunControlStep(unsigned entry, uint32_t target, bool echoed) {
    uint8_t value = 0;
    const board::FlashControlType *c = AppliedControl(entry, target, value);
    if (!c) return true;
    uint8_t sfr = 0;
    if (!ReadSfrBytes(&sfr, c->Sfr, 1)) return false;
    sfr = value ? sfr | (1 << c->Bit) : sfr & ~(1 << c->Bit);
    if (!echoed)
        return BoardSend(board::WriteRequest(board::CMD_WRITE_SFR, c->Sfr, board::ByteView(&sfr, 1)));
    return WriteSfrBytes(&sfr, c->Sfr, 1, false);
}

bool RunSteps(const board::SequenceTableType &steps, uint32_t target, FlashBuffer buffer, uint32_t count,
              bool echoed) {
    size_t at = 0; // where the next read goes
    for (const FlashStepType &s : steps) {
        const uint32_t fixed = Translate(s.Address), addressed = Translate(target);
        bool ok = true;
        switch (s.Kind) {
        case board::FS_WRITE_CONST:
            ok = WriteCodeMemory(&s.Data, fixed, 1, false);
            break;
        case board::FS_WRITE_CONST_TARGET:
            ok = WriteCodeMemory(&s.Data, addressed, 1, false);
            break;
        case board::FS_WRITE_DATA:
            ok = at < buffer.size && WriteCodeMemory(buffer.data + at, addressed, 1, false);
            break;
        case board::FS_READ_FIXED:
        case board::FS_READ_TARGET:
            // A count of 0 reads nothing and succeeds; a read must fit the caller's buffer.
            ok = count == 0 ||
                 (buffer.data && count <= buffer.size - std::min(at, buffer.size) &&
                  ReadCodeMemory(buffer.data + at, s.Kind == board::FS_READ_FIXED ? fixed : addressed, count,
                                 false));
            if (s.Kind == board::FS_READ_FIXED) ++at;
            break;
        default:
            if (s.Kind >= board::FS_SEQUENCE0)
                ok = RunControlStep(s.Kind - board::FS_SEQUENCE0, target, echoed);
        }
        if (!ok) return false;
    }
    return true;
}

bool RunDeviceCommand(board::FlashCommandId id, uint32_t target, FlashBuffer buffer = {},
                      uint32_t count = 0) {
    const board::SequenceTableType *steps = Command(id);
    return steps && RunSteps(*steps, target, buffer, count, true);
}

// Sequence, ready wait, READ_END; the wait decides for erases, not for the lock commands.
bool Operation(board::FlashCommandId id, uint32_t address, bool waitDecides) {
    if (!RunDeviceCommand(id, address)) return false;
    const int ready = FlashPollReady(address, Device().Timeout);
    FlashReadEnd(address);
    // Only 1 is ready: 2 means the ready poll's own sequence failed, which no erase may count as success.
    return !waitDecides || ready == 1;
}

} // namespace

bool FlashRunSequence(const board::SequenceTableType &steps, uint32_t target, FlashBuffer buffer,
                      uint32_t count) {
    return RunSteps(steps, target, buffer, count, true);
}

int FlashReadyOnce(uint32_t address) {
    const FlashDeviceType &d = Device();
    std::array<uint8_t, 4096> buffer{};
    const uint32_t count = State().jtagActive ? 64 : 16;
    if (!FlashRunSequence(d.Status.Steps, address, {buffer.data(), buffer.size()}, count)) return 2;
    const bool xorTest = d.Status.OrOperation == 0;
    int run = 0;
    for (uint32_t i = 0; i < count / 2; i += 2) {
        const uint8_t sample = xorTest ? buffer[i] ^ buffer[i + 1] : buffer[i];
        run = sample == d.Status.ReadyValue ? run + 1 : 0;
        if (run == 4) return 1;
    }
    return 0;
}

int FlashPollReady(uint32_t address, uint32_t timeoutMs) {
    const auto end =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(ScaledMs(static_cast<int>(std::min<uint32_t>(timeoutMs, INT32_MAX))));
    int result;
    do
        result = FlashReadyOnce(address);
    while (result == 0 && std::chrono::steady_clock::now() < end);
    return result;
}

void FlashReset() {
    RunDeviceCommand(board::FC_RESET, 0);
}

bool FlashReadId(uint8_t &manufacturer, uint8_t &device) {
    const bool man = RunDeviceCommand(board::FC_MANUFACTURE_ID, 0, {&manufacturer, 1}, 1);
    Sleep(100);
    FlashReset();
    Sleep(100);
    return RunDeviceCommand(board::FC_DEVICE_ID, 0, {&device, 1}, 1) && man;
}

bool FlashEraseSector(uint32_t address) {
    return Operation(board::FC_SECTOR_ERASE, address, true);
}

bool FlashEraseChip() {
    return Operation(board::FC_CHIP_ERASE, 0, true);
}

bool FlashClearLock(uint32_t address) {
    return Operation(board::FC_CLR_BLOCK_LOCK, address, false);
}

bool FlashSetLock(uint32_t address) {
    return Operation(board::FC_SET_BLOCK_LOCK, address, false);
}

void FlashReadBegin(uint32_t address) {
    RunDeviceCommand(board::FC_READ_BEGIN, address);
}

void FlashReadEnd(uint32_t address) {
    RunDeviceCommand(board::FC_READ_END, address);
}

void FlashSystemReset() {
    if (const board::SequenceTableType *steps = Command(board::FC_SYSTEM_RESET))
        RunSteps(*steps, 0, {}, 0, false);
}

bool FlashSetUpFastProgram(uint32_t address) {
    const FlashDeviceType &d = Device();
    const board::Firmware fw = BoardFirmware();
    if (d.ManufacturerId == 0x89) return BoardSend(board::IntelSetupRequest(fw));
    const board::SequenceTableType *program = Command(board::FC_PROGRAM);
    if (!program) return true;
    if (fw == board::Firmware::Older) {
        std::vector<board::LegacySetupEntry> entries;
        for (const FlashStepType &s : *program)
            if (s.Kind == board::FS_WRITE_CONST) entries.push_back({s.Address, s.Data});
        // No fixed-address writes: the packet still goes out, with its count of 0.
        std::optional<board::Bytes> request = board::LegacySetupRequest(entries);
        return request && BoardSend(*request);
    }
    // The control lines' values as they are now; each change in the scripts builds on the last.
    const std::vector<board::FlashControlType> &controls = d.InSystem.Controls;
    std::vector<uint8_t> last(controls.size());
    for (size_t i = 0; i < controls.size(); ++i)
        if (!ReadSfrBytes(&last[i], controls[i].Sfr, 1)) return false;
    const size_t data = board::FindDataStep(*program, board::DataStepRule::Last);
    std::vector<board::ScriptEntry> head, tail;
    for (size_t i = 0; i < program->size(); ++i) {
        if (i == data) continue;
        const FlashStepType &s = (*program)[i];
        std::vector<board::ScriptEntry> &into = i < data ? head : tail;
        if (s.Kind == board::FS_WRITE_CONST) {
            into.push_back({board::ScriptEntry::BusWrite, Translate(s.Address), s.Data});
        } else if (s.Kind >= board::FS_SEQUENCE0) {
            uint8_t value = 0;
            if (const board::FlashControlType *c =
                    AppliedControl(s.Kind - board::FS_SEQUENCE0, address, value)) {
                const size_t n = static_cast<size_t>(c - controls.data());
                last[n] = value ? last[n] | (1 << c->Bit) : last[n] & ~(1 << c->Bit);
                into.push_back({board::ScriptEntry::SfrChange, c->Sfr, last[n]});
            }
        }
    }
    std::optional<board::Bytes> first = board::ScriptRequest(board::ScriptPhase::Head, head);
    std::optional<board::Bytes> second = board::ScriptRequest(board::ScriptPhase::Tail, tail);
    return first && second && BoardSend(*first) && BoardSend(*second);
}

namespace {

// A piece of a flash write or read: its range cut where the in-system window begins and ends.
struct Piece {
    uint32_t address, length;
    bool inside;
};

// An address equal to the window's high end is inside it and gets the offset, as every step address
// does: a chunk starting there must not be written below the window.
std::vector<Piece> SplitAtWindow(uint32_t address, uint32_t length) {
    const FlashDeviceType &d = Device();
    std::vector<Piece> pieces;
    while (length > 0) {
        uint32_t n = length;
        bool inside = false;
        if (d.InSystem.Enabled && address < d.InSystem.RangeLow) {
            n = std::min(length, d.InSystem.RangeLow - address);
        } else if (InRange(d, address)) {
            n = static_cast<uint32_t>(
                std::min<uint64_t>(length, uint64_t(d.InSystem.RangeHigh) - address + 1));
            inside = true;
        }
        pieces.push_back({address, n, inside});
        address += n;
        length -= n;
    }
    return pieces;
}

} // namespace

bool FlashProgramChunk(uint32_t address, const uint8_t *data, uint32_t length) {
    const board::InSystemType &is = Device().InSystem;
    for (const Piece &p : SplitAtWindow(address, length)) {
        // Pieces above the window (every piece of a device that is not in-system) are framed by the
        // device's READ_BEGIN and READ_END; fast programming ends first, or their bus writes would be
        // programmed as data.
        const bool framed = !p.inside && !(is.Enabled && p.address < is.RangeLow);
        if (framed) FlashReadBegin(p.address);
        const bool ok = FlashSetUpFastProgram(p.address) &&
                        WriteCodeMemory(data + (p.address - address),
                                        p.inside ? p.address + is.Offset : p.address, p.length, false);
        CloseFastProgram();
        if (framed) FlashReadEnd(p.address);
        if (!ok) return false;
    }
    return true;
}

bool FlashReadRange(uint8_t *buffer, uint32_t address, uint32_t length) {
    for (const Piece &p : SplitAtWindow(address, length)) {
        FlashReadBegin(p.address);
        const bool ok = ReadCodeMemory(buffer + (p.address - address), Translate(p.address), p.length, true);
        FlashReadEnd(p.address);
        if (!ok) return false;
    }
    return true;
}

namespace {

// The ids as read against the file's (an unknown maker is stored as 0, so it matches no chip).
bool Identifies(const FlashDeviceType &d) {
    uint8_t manufacturer = 0, device = 0;
    FlashReset();
    const bool read = FlashReadId(manufacturer, device);
    Sleep(10);
    return read && manufacturer == d.ManufacturerId && device == d.DeviceId;
}

} // namespace

// A live connection is used as it is and left open: connecting anew and closing would end the debugging
// session the host has open. Asked for from inside a call to the host of an operation that keeps the
// board, it finds nothing.
bool FlashProbeDevices() {
    DriverState &s = State();
    const StateGuard state(TheStateLock());
    if (BoardKept()) return false;
    std::lock_guard lock(ExchangeLock());
    const bool live = !LinkDown();
    if (!live) {
        std::array<uint8_t, 3> ip{};
        if (s.connected || !BoardConnect(ip)) return false;
        s.connected = true;
        s.targetLost = false;
    }
    bool found = false;
    if (FlashResolveFolder() != 0) {
        FlashScanDirectory();
        board::FlashDeviceList &t = Flash().table;
        for (size_t i = 0; i < t.Devices.size() && !found && !LinkDown(); ++i) {
            t.Current = static_cast<int>(i);
            found = Identifies(t.Devices[i]);
        }
    }
    if (!live) {
        BoardClose();
        s.connected = false;
    }
    return found;
}

namespace {

// What a download writes to the output window. Guards against blaming the chip for the host's end: a
// download the host ended (AG_Init 0x040C) was cut short there, and says nothing more.
void Say(const char *text) {
    if (!State().endedByHost) WriteOutput("%s", text);
}

void SayError(const char *text) {
    if (!State().endedByHost) WriteError(text);
}

struct Chunk {
    uint32_t address, length;
    const uint8_t *data;
};

// The host's program, chunk by chunk; false (with the message) for a chunk without data, and false when
// the session ended during a call for a chunk: no chunk is asked for after it.
bool HostChunks(std::vector<Chunk> &chunks, uint64_t &total) {
    chunks.clear();
    total = 0;
    AgChunkRecord *record = NextChunk(nullptr);
    while (!LinkDown() && record && record->length != 0) {
        const uint32_t address = record->address & 0xFFFFFF;
        if (!record->data) {
            char text[80];
            std::snprintf(text, sizeof text, "The host gave no data for the chunk at %06X.", address);
            SayError(text);
            return false;
        }
        total = record->total;
        chunks.push_back({address, record->length, record->data});
        record = NextChunk(record);
    }
    return !LinkDown();
}

// The start of every block that overlaps a chunk, in address order: every chunk counts, so that a
// program is never written into a block left locked nor a block beyond it unlocked.
std::vector<uint32_t> BlocksUnder(const std::vector<Chunk> &chunks) {
    std::vector<uint32_t> starts;
    uint64_t start = 0;
    for (const board::EraseRegionType &r : Device().EraseRegions)
        for (unsigned n = 0; n < r.Number; ++n, start += r.Size)
            for (const Chunk &c : chunks)
                if (start < uint64_t(c.address) + c.length && start + r.Size > c.address) {
                    starts.push_back(static_cast<uint32_t>(start));
                    break;
                }
    return starts;
}

// The end of a download, also of a failed one: the status poll runs again (without it an unplugged board
// would go unseen until the host's next call). A failed erase phase or blank check leaves flash mode on:
// its texts and any later ones still go out as download texts.
uint32_t Ended(uint32_t result) {
    State().pollAllowed = true;
    if (!LinkDown()) StartStatusPoll();
    return result;
}

uint32_t Fail(const char *error) {
    if (error) SayError(error);
    return Ended(1);
}

// A session ended during a call to the host ends the erase there: no sector after it, the display closed.
bool EraseSectors() {
    Say("Flash Erase Sectors...");
    if (LinkDown()) return false;
    bool ok = ProgressOpen("Erase Flash Sectors...");
    const uint64_t size = uint64_t(1) << Device().Size;
    uint64_t start = 0;
    for (const board::EraseRegionType &r : Device().EraseRegions)
        for (unsigned n = 0; ok && n < r.Number; ++n, start += r.Size)
            ok = FlashEraseSector(static_cast<uint32_t>(start)) && ProgressPercent(start + r.Size, size);
    ProgressClose();
    return ok;
}

} // namespace

uint32_t FlashErasePhase() {
    DriverState &s = State();
    StopStatusPoll();
    s.flashMode = true;
    s.pollAllowed = false;
    Sleep(10);
    if (FlashResolveFolder() == 0) return Fail(kNoResponse);
    Flash().table.Current = -1;
    FlashScanDirectory();
    FlashSelectByOption();
    const uint32_t flags = s.options.flags;
    if (!(flags & kDownloadFlags)) return 0;
    const FlashDeviceType *d = CurrentFlashDevice();
    if (!d) return Fail(kNotSupported);
    if (flags & kReadId) {
        uint8_t manufacturer = 0, device = 0;
        bool read;
        {
            WaitStateGuard wait;
            FlashReset();
            read = FlashReadId(manufacturer, device);
        }
        // A board lost during the read has its own message: no device verdict follows it.
        if (LinkDown()) return Fail(nullptr);
        if (!read || board::FlashKnownManufacturer(manufacturer) != d->ManufacturerId ||
            device != d->DeviceId)
            return Fail(kNotSupported);
    }
    if (flags & kClearLock) {
        std::vector<Chunk> chunks;
        uint64_t total = 0;
        if (!HostChunks(chunks, total)) return Fail(nullptr);
        WaitStateGuard wait;
        FlashReset();
        for (uint32_t start : BlocksUnder(chunks))
            if (!FlashClearLock(start) || LinkDown()) return Fail("Clear Lock-Bits failed.");
    }
    if (!(flags & (kChipErase | kSectorErase))) return 0;
    bool ok;
    {
        WaitStateGuard wait;
        FlashReset();
        if (flags & kSectorErase) {
            ok = EraseSectors();
        } else {
            Say("Flash Erase Chip...");
            ok = !LinkDown() && FlashEraseChip();
        }
    }
    if (!ok || LinkDown()) {
        Say("Flash Erase failed.");
        return Fail(nullptr);
    }
    Say("Flash Erase Done.");
    return 0;
}

namespace {

// A session ended during a call to the host (the display's, the read's progress) ends the read there.
uint32_t BlankCheck() {
    std::vector<uint8_t> image(size_t(1) << Device().Size);
    bool read = ProgressOpen("Check Blank...");
    if (read) {
        WaitStateGuard wait;
        FlashReset();
        read = FlashReadRange(image.data(), 0, static_cast<uint32_t>(image.size()));
    }
    if (!read) {
        ProgressClose();
        return kFailed;
    }
    auto dirty = std::find_if(image.begin(), image.end(), [](uint8_t b) { return b != 0xFF; });
    if (dirty != image.end()) {
        const uint32_t offset = static_cast<uint32_t>(dirty - image.begin());
        char text[64];
        std::snprintf(text, sizeof text, "Flash Check Blank Failed at %06X", offset);
        SayError(text);
        ProgressClose();
        return offset | kFailed;
    }
    ProgressClose();
    Say("Check Flash Blank Done.");
    return 0;
}

// A session ended during a call to the host ends the programming there: no chunk after it.
bool Program(const std::vector<Chunk> &chunks, uint64_t total) {
    if (State().jtagActive) Sleep(500);
    uint64_t done = 0, written = 0;
    bool ok = ProgressOpen("Loading...");
    if (ok) {
        WaitStateGuard wait;
        for (const Chunk &c : chunks) {
            ok = FlashProgramChunk(c.address, c.data, c.length);
            if (!ok) break;
            done += c.length;
            written += c.length;
            if (!ProgressPercent(done, total)) break;
        }
    }
    // Programming sends without replies: a board lost under it shows in the next exchange.
    ok = ok && !LinkDown();
    if (ok) {
        ProgressPercent(1, 1);
        char text[64];
        std::snprintf(text, sizeof text, "Flash Write Done: %llu bytes programmed.\n",
                      static_cast<unsigned long long>(written));
        Say(text);
    }
    ProgressClose();
    return ok;
}

// A session ended during a call to the host (the display's, a read's progress) leaves the chunks after it
// unread: the first of them fails, as on a lost board, and nothing more is sent.
uint32_t Verify(const std::vector<Chunk> &chunks) {
    ProgressOpen("Verifying...");
    uint64_t done = 0, all = 0;
    for (const Chunk &c : chunks)
        all += c.length;
    std::vector<uint8_t> back;
    for (const Chunk &c : chunks) {
        back.assign(c.length, 0);
        bool read = !LinkDown();
        if (read) {
            FlashReset();
            WaitStateGuard wait;
            read = FlashReadRange(back.data(), c.address, c.length);
        }
        // Guards against blaming the chip for a read that never came back (a lost board, which its
        // connection box tells, or a session ended): no address failed, as the blank check's read says.
        if (!read) {
            ProgressClose();
            return kFailed;
        }
        auto diff = std::mismatch(back.begin(), back.end(), c.data).first;
        if (diff != back.end()) {
            const uint32_t failed = c.address + static_cast<uint32_t>(diff - back.begin());
            char text[64];
            std::snprintf(text, sizeof text, "Flash Verify Failed at %04X", failed);
            SayError(text);
            ProgressClose();
            return failed | kFailed;
        }
        done += c.length;
        ProgressPercent(done, all);
    }
    ProgressPercent(1, 1);
    char text[64];
    std::snprintf(text, sizeof text, "Flash Verify Done: %llu bytes verified.\n",
                  static_cast<unsigned long long>(done));
    Say(text);
    ProgressClose();
    return 0;
}

// An in-system device after its system reset: the poll's reply is read off the pipe first (left there, it
// would be taken for the connect's identify reply), then the board is connected anew.
void ReconnectAfterReset() {
    std::lock_guard lock(ExchangeLock());
    FlashSystemReset();
    Sleep(static_cast<int>(std::min<uint32_t>(Device().InSystem.RstTime, INT32_MAX)));
    BoardSend(board::CommandRequest(board::CMD_POLL));
    BoardAwaitAnyReply(kReconnectReplyMs);
    BoardClose();
    std::array<uint8_t, 3> ip{};
    State().targetLost = !BoardConnect(ip);
}

} // namespace

uint32_t FlashProgramPhase() {
    DriverState &s = State();
    StopStatusPoll();
    s.flashMode = true;
    s.pollAllowed = false;
    const uint32_t flags = s.options.flags;
    const FlashDeviceType *d = CurrentFlashDevice();
    // Guards against running a device's steps when no device file was chosen.
    if (!d && (flags & (kBlankCheck | kProgram | kVerify | kSetLock))) return Fail(kNotSupported);
    std::vector<Chunk> chunks;
    uint64_t total = 0;
    if ((flags & (kProgram | kVerify | kSetLock)) && !HostChunks(chunks, total)) return Fail(nullptr);
    if (flags & kBlankCheck) {
        // A failed blank check ends the phase here, still in flash mode.
        if (const uint32_t blank = BlankCheck(); blank != 0) return Ended(blank);
    }
    uint32_t result = 0;
    if ((flags & kProgram) && !Program(chunks, total)) result = 1;
    if (result == 0 && (flags & kVerify)) result = Verify(chunks);
    s.flashMode = false;
    if (result > 1) return Ended(result); // the verify failed
    if (result == 0 && (flags & kSetLock)) {
        WaitStateGuard wait;
        for (uint32_t start : BlocksUnder(chunks))
            if (!FlashSetLock(start) || LinkDown()) { // the lock commands' own waits decide nothing
                // A lost board names no block: the failure is the board's, not the block's lock.
                result = LinkDown() ? kFailed : start | kFailed;
                break;
            }
    }
    // The target runs the new program from a reset, whatever the lock bits did.
    if (d && d->InSystem.Enabled && !LinkDown()) ReconnectAfterReset();
    return Ended(result);
}

} // namespace agdi

/*
 * Runs the flash programming sequence as steps picked by the project's flash options, in a fixed
 * order: read ID, clear lock bits, erase sectors or chip, blank check, program, verify, then set
 * lock bits. The steps drive the chip through the FlashEngine operations and move data with the
 * USB transfer routines. A step returning false ends the sequence and sets Sequence.Failed; a
 * verify that finishes connected sets Sequence.Verified. UsbAfterFlashTransfer reads both flags to
 * choose what it reads back. Devices with an in-system window have their ranges split by
 * InSystemSplit, and questions go through AskContinue. InstallFlashSteps puts these routines into
 * the FlashSteps table.
 */
#include "app/link/FlashProgramming.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/link/CheckThread.h"
#include "app/link/FlashEngine.h"
#include "app/link/FlashLog.h"
#include "app/link/FlashSteps.h"
#include "app/link/UsbLink.h"
#include "app/link/UsbTargetOps.h"
#include "app/link/UsbTransfer.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/messages.h"

namespace {

using Range = std::pair<uint32_t, uint32_t>; // from, to (exclusive)

// State of one sequence. FlashProgramSequence clears both flags at its start. SavedWtst holds the
// WTST value read by UsbSetFlashWaitStates until UsbRestoreFlashWaitStates writes it back.
struct SequenceState {
    bool Failed = false;
    bool Verified = false;
    uint8_t SavedWtst = 0;
};
SequenceState Sequence;

// A global reset brings back the default state: no failure, no verify, saved WTST 0.
const GlobalResetEntry Reset{[] { Sequence = SequenceState(); }};

constexpr const char *kQuestionCaption = "Warning";
constexpr const char *kErrorCaption = "Flash programming";
constexpr const char *kContinue = "\n\rDo you want continue ?";
// How long the reconnect after a system reset waits for the board's reply to its poll.
constexpr board::ReplyWait kReconnectWait{5000, 10};
constexpr int kChipErasePauseMs = 100;

// An option counts as on only when its stored value is exactly 1.
bool Option(FlashOptionIndex option) {
    return ProjectSettings.FlashOptions[option] == 1;
}

bool Connected() {
    return UsbIpConnected;
}

uint32_t ImageLength() {
    return uint32_t(CodeMemory.size());
}

bool Classic8051() {
    return ProjectSettings.Architecture == ARCH_GARRET || ProjectSettings.Architecture == ARCH_ARVEL;
}

bool InSystem() {
    return CurrentFlash()->InSystem.Enabled == 1;
}

// The block size handed to SetPollAddress: 64 on a JTAG interface, 32 on any other.
uint16_t PollBlock() {
    return ProjectSettings.CpuInterface == CI_JTAG ? 64 : 32;
}

board::Firmware Fw() {
    return UsbFirmware();
}

bool Firmware304() {
    return ProjectSettings.QlbVersion == "3.04";
}

std::string Hex6(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", value);
    return text;
}

std::string Hex2(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

void Caption(ProgressView *view, const std::string &text) {
    if (view) view->SetCaption(text);
}

void Gauge(ProgressView *view, uint64_t done, uint64_t total) {
    // A negative result from ProgressPercent leaves the view as it was.
    const int percent = ProgressPercent(done, total);
    if (view && percent >= 0) view->SetPercent(percent);
}

void Pause(int ms) {
    (UsbLinkConfig.Clock ? *UsbLinkConfig.Clock : board::SteadyLinkClock()).sleepMs(ms);
}

// A question with the link watched meanwhile: the check thread only tries the lock this thread holds, so
// it never holds up the answer.
bool AskContinue(const std::string &text) {
    // The check thread runs only while the box is shown and is stopped before the status poll on
    // this thread.
    StartCheckThread();
    const platform::MessageAnswer answer = platform::ShowMessage(
        kQuestionCaption, text + kContinue, platform::MessageKind::Warning, platform::MessageButtons::YesNo);
    StopCheckThread();
    UsbPollStatus();
    return answer == platform::MessageAnswer::Yes;
}

void Refuse(const std::string &text) {
    platform::ShowMessage(kErrorCaption, text, platform::MessageKind::Error);
}

// The end is computed in 64 bits, so an area at 0xFFFFF000 of size 0x1000 ends at 0x100000000
// instead of wrapping to 0.
bool InRomArea(uint32_t address) {
    if (ProjectSettings.RomEnable != 1) return false;
    for (const RomAreaType &area : ProjectSettings.RomAreas)
        if (area.Size > 0 && address >= area.Address &&
            uint64_t(address) < uint64_t(area.Address) + area.Size)
            return true;
    return false;
}

// The areas of SPECIFY_AREAS in use.
std::vector<Range> FlashAreas() {
    // Areas of size 0 are skipped, and ends are clamped to 0xFFFFFFFF, so each range holds from <=
    // to.
    std::vector<Range> areas;
    for (const FlashAreaType &area : ProjectSettings.FlashAreas)
        if (area.Size > 0)
            areas.emplace_back(area.Address,
                               uint32_t(std::min<uint64_t>(uint64_t(area.Address) + area.Size, 0xFFFFFFFFu)));
    return areas;
}

// The image outside the union of the flash areas, in address order.
std::vector<Range> ImageGaps() {
    // Example: image length 0x3000, areas [0x1000,0x2000) and [0x1800,0x2800). The first gap is
    // [0,0x1000). position then moves to 0x2000 and to 0x2800, so the overlap merges through max.
    // The tail gap is [0x2800,0x3000). erase_if drops empty ranges, for example with an empty
    // image.
    std::vector<Range> areas = FlashAreas();
    std::sort(areas.begin(), areas.end());
    std::vector<Range> gaps;
    uint32_t position = 0;
    const uint32_t length = ImageLength();
    for (auto [from, to] : areas) {
        if (from > position) gaps.emplace_back(position, std::min(from, length));
        position = std::max(position, to);
        if (position >= length) break;
    }
    if (position < length) gaps.emplace_back(position, length);
    std::erase_if(gaps, [](const Range &r) { return r.second <= r.first; });
    return gaps;
}

// ---- sector walks ----

enum class Walk { Clear, Set, Erase };

// first and last are sector indices, last included, used only by Clear and Set. Erase visits every
// sector. On a classic 8051 only sectors starting below 0x10000 are visited. A timeout asks
// whether to go on, and Yes moves to the next sector. Set neither checks the link per sector nor
// ends with FlashReset.
bool SectorWalk(Walk walk, ProgressView *view, uint32_t first = 0, uint32_t last = 0) {
    if (!Connected()) return false;
    const board::FlashDeviceType &device = *CurrentFlash();
    Caption(view, walk == Walk::Clear ? "Clear Flash Lock-Bits. Please wait..."
                  : walk == Walk::Set ? "Set Flash Lock-Bits. Please wait..."
                                      : "Flash Erase Sectors. Please wait...");
    Gauge(view, 0, 1);
    // Size is a power-of-two exponent, capped at 32 so the shift fits: Size 17 gives 0x20000
    // bytes.
    const uint64_t deviceSize = uint64_t(1) << std::min<uint32_t>(device.Size, 32);
    uint64_t start = 0;
    uint32_t index = 0;
    for (const board::EraseRegionType &region : device.EraseRegions) {
        // start adds up the sizes of all earlier sectors across regions, so it is the address of
        // sector index.
        for (unsigned k = 0; k < region.Number; ++k, ++index, start += region.Size) {
            if (walk != Walk::Set && !Connected()) return false;
            const bool inSpace = !Classic8051() || start < 0x10000;
            const bool inRange = walk == Walk::Erase || (index >= first && index <= last);
            if (!inSpace || !inRange) continue;
            const uint32_t address = uint32_t(start);
            const bool ok = walk == Walk::Clear ? FlashUnlock(address)
                            : walk == Walk::Set ? FlashLock(address)
                                                : FlashEraseSector(address);
            if (!ok && !AskContinue("Flash timeout (0x" + Hex6(address) + ").")) return false;
            if (walk == Walk::Erase)
                Gauge(view, start + region.Size, deviceSize);
            else
                Gauge(view, uint64_t(index + 1), std::max<uint64_t>(last - first, 1));
        }
    }
    if (walk != Walk::Set) FlashReset();
    return true;
}

bool UsbFlashReadId(ProgressView *view) {
    if (!Connected()) return false;
    Caption(view, "Read Flash ID. Please wait...");
    // Each identifier read starts after a reset, and the chip is reset again after the last read.
    FlashReset();
    const uint8_t manufacturer = FlashReadManufacturerId();
    FlashReset();
    const uint8_t deviceId = FlashReadDeviceId();
    FlashReset();
    // Identifiers read from a lost board mean nothing: the loss has been told, no device verdict follows.
    if (!Connected()) return false;
    const board::FlashDeviceType &device = *CurrentFlash();
    if (manufacturer == device.ManufacturerId && deviceId == device.DeviceId) return true;
    return AskContinue("This device is not supported.");
}

bool UsbFlashEraseChip(ProgressView *view) {
    if (!Connected()) return false;
    Caption(view, "Flash Erase Chip. Please wait...");
    FlashReset();
    // The chip gets a pause both before and after the chip erase.
    Pause(kChipErasePauseMs);
    if (!FlashEraseChip() && !AskContinue("Flash timeout.")) return false;
    Gauge(view, 1, 1);
    Pause(kChipErasePauseMs);
    return true;
}

// ---- reading the flash: blank check and verify ----

enum class Check { Blank, Verify };

// Whether the byte read at image address `a` is wrong; on a wrong one the log line.
bool Wrong(Check check, uint32_t a, uint8_t byte) {
    if (check == Check::Blank) {
        if (byte == 0xFF) return false;
        WriteFlashLog("-- Blank check failed. Address 0x" + Hex6(a) + " Data : 0x" + Hex2(byte));
        return true;
    }
    // Every byte of the image outside the ROM areas is compared, whatever the ROM option says.
    if (a >= ImageLength() || InRomArea(a) || CodeMemory[a] == byte) return false;
    WriteFlashLog("-- Verify failed. Address 0x" + Hex6(a) + " Data : 0x" + Hex2(byte) + " should be 0x" +
                  Hex2(CodeMemory[a]));
    return true;
}

// The question for a wrong byte; on Yes a verify takes the byte read into the image.
bool Accept(Check check, uint32_t a, uint8_t byte) {
    const std::string what =
        check == Check::Blank ? "Flash Blank check Failed at 0x" : "Flash verify Failed at 0x";
    if (!AskContinue(what + Hex6(a) + ".")) return false;
    // Writing the byte read back into the image makes later compares against that address agree
    // with the chip.
    if (check == Check::Verify) CodeMemory[a] = byte;
    return true;
}

// start is the image address of the first byte, offset is added only to the address sent to the
// target (the window offset of an in-system part), length is the byte count, and total is the
// gauge's full count.
bool CheckRange(Check check, uint32_t start, uint32_t offset, uint32_t length, uint32_t total,
                ProgressView *view) {
    if (!Connected()) return false;
    WriteFlashLog(check == Check::Blank ? "-- BLANK CHECK" : "-- VERIFY");
    uint32_t done = 0;
    // Current firmware streams code bytes. Older firmware reads up to kMaxReadCount bytes per
    // request.
    if (Fw() == board::Firmware::Current) {
        while (done < length && Connected()) {
            // A question ends the stream first; on Yes the read goes on from the next address.
            UsbWritePipe1(board::StreamCodeRequest(start + offset + done));
            bool reopen = false;
            while (done < length && Connected() && !reopen) {
                board::Reply chunk;
                const size_t n = UsbWaitReply(chunk);
                for (size_t j = 0; j < n && done < length; ++j) {
                    // done is counted past the wrong byte before the question, so a reopened
                    // stream starts one address after it.
                    const uint32_t a = start + done++;
                    if (!Wrong(check, a, chunk.bytes[j])) continue;
                    UsbEndStream();
                    if (!Accept(check, a, chunk.bytes[j])) return false;
                    reopen = true;
                    break;
                }
                Gauge(view, done, total);
            }
            if (!reopen) UsbEndStream();
        }
        return true;
    }
    // A request that leaves the link down stops the loop without comparing its reply.
    while (done < length && Connected()) {
        const uint32_t n = std::min<uint32_t>(length - done, board::kMaxReadCount);
        board::Reply reply;
        UsbTransact(board::ReadRequest(board::CMD_READ_CODE, start + offset + done, uint8_t(n)), reply);
        if (!Connected()) break;
        for (uint32_t j = 0; j < n; ++j, ++done)
            if (Wrong(check, start + done, reply.bytes[j]) && !Accept(check, start + done, reply.bytes[j]))
                return false;
        Gauge(view, done, total);
    }
    return true;
}

// 0 .. end-1 of an in-system device part by part, each between READ_BEGIN and READ_END.
template <class F> bool ThroughWindow(uint32_t end, F &&part) {
    for (const FlashPart &p : InSystemSplit(0, end)) {
        FlashReadBegin(p.start);
        const bool ok = part(p);
        // READ_END follows every part, also one whose check failed, before false is returned.
        FlashReadEnd(p.start);
        if (!ok) return false;
    }
    return true;
}

bool CheckWhole(Check check, uint32_t end, ProgressView *view) {
    if (InSystem())
        return ThroughWindow(end, [&](const FlashPart &p) {
            return CheckRange(check, p.start, p.offset, p.count, end, view);
        });
    // Without a window the whole range is one part at offset 0, and end is also the gauge total.
    return CheckRange(check, 0, 0, end, end, view);
}

bool UsbFlashBlankCheck(ProgressView *view) {
    if (!Connected()) return false;
    Caption(view, "Check Blank. Please wait...");
    Gauge(view, 0, 1);
    if (Option(FO_SPECIFY_AREAS)) {
        // Each area's gauge runs against that area's own length.
        for (auto [from, to] : FlashAreas())
            if (!CheckRange(Check::Blank, from, 0, to - from, to - from, view)) return false;
        return true;
    }
    // A classic 8051 checks 64 KiB. Other cores check 2^Size bytes, capped at 2^24 (16 MiB).
    const uint32_t size =
        Classic8051() ? 0x10000 : uint32_t(1) << std::min<uint32_t>(CurrentFlash()->Size, 24);
    return CheckWhole(Check::Blank, size, view);
}

bool UsbFlashVerify(ProgressView *view) {
    if (!Connected()) return false;
    FlashReset();
    Caption(view, "Flash memory verify. Please wait...");
    Gauge(view, 0, 1);
    if (Option(FO_SPECIFY_AREAS)) {
        for (auto [from, to] : FlashAreas())
            if (!CheckRange(Check::Verify, from, 0, to - from, to - from, view)) return false;
    } else if (!CheckWhole(Check::Verify, ImageLength(), view)) {
        return false;
    }
    // A verify that ran to the end but lost the link does not count as verified.
    Sequence.Verified = Connected();
    return Sequence.Verified;
}

// ---- programming ----

// Whether the device's PROGRAM command fits the board's script packets; the message when not. A device
// without PROGRAM programs nothing and says nothing, as a missing command is no error; a verify finds it.
bool ProgramCommandUsable() {
    const ScriptSize size = ProgramScriptSize();
    // The size limit is checked only for current firmware and non-INTEL devices. INTEL devices get
    // a fixed setup request in UsbSendFlashScript.
    if (Fw() == board::Firmware::Current && CurrentFlash()->ManufacturerName != "INTEL" &&
        std::max(size.head, size.tail) > board::kMaxScriptEntries) {
        Refuse("The PROGRAM command of the flash device " + CurrentFlash()->Name + " has more than " +
               std::to_string(board::kMaxScriptEntries) + " steps before or after its data.");
        return false;
    }
    return true;
}

// The fast form through the window of an in-system device: each part with a set-up of its own. A part
// outside the window reads between its own READ_BEGIN and READ_END; the window's READ_END follows only
// a block that ends inside the window.
void FastProgramInSystem(uint32_t start, uint32_t count, uint32_t total, ProgressView *view) {
    const std::vector<FlashPart> parts = InSystemSplit(start, count);
    for (size_t i = 0; i < parts.size(); ++i) {
        const FlashPart &p = parts[i];
        if (!Connected()) return;
        if (!p.window) FlashReadBegin(p.start);
        UsbSendFlashScript(p.start);
        if (parts.size() > 1) WriteFlashLog("-- FAST PROGRAM");
        UsbWriteCode(view, p.start, p.offset, p.count, total);
        if (!p.window)
            FlashReadEnd(p.start);
        else if (i + 1 == parts.size())
            FlashReadEnd(CurrentFlash()->InSystem.RangeLow);
    }
}

bool TimeoutQuestion(uint32_t address) {
    return AskContinue("Flash timeout (0x" + Hex6(address) + ")");
}

// Current firmware streams the block after its script. Firmware 3.04 streams all but the last byte
// and programs that byte through the command engine. Any other firmware programs byte by byte. On
// the first two paths the count is clamped to the image: length 0x1000, start 0xF80 and count
// 0x200 give 0x80.
bool UsbFlashProgramBlock(uint32_t start, uint32_t count, uint32_t total, ProgressView *view) {
    if (!Connected()) return false;
    const uint32_t length = ImageLength();
    const bool fast = Fw() == board::Firmware::Current;
    if (fast || Firmware304()) {
        if (start >= length) {
            // Only the read-back follows a failed sequence: without this box the failure would go untold.
            Refuse("The flash area at 0x" + Hex6(start) + " lies outside the program image.");
            return false;
        }
        count = std::min(count, length - start);
    }
    if (fast) {
        if (InSystem()) {
            FastProgramInSystem(start, count, total, view);
        } else {
            UsbSendFlashScript(start);
            UsbWriteCode(view, start, 0, count, total);
        }
        UsbCloseFastProgram();
        return Connected();
    }
    if (Firmware304()) {
        UsbSendFlashScript(start);
        // Example: start 0x100 and count 0x40 stream 0x100 to 0x13E. The poll address becomes
        // 0x140 and 0x13F is programmed with a ready wait.
        UsbWriteCode(view, start, 0, count - 1, total > 0 ? total - 1 : 0);
        UsbCloseFastProgram();
        SetPollAddress(start + count, PollBlock());
        const uint32_t last = start + count - 1;
        const bool ok = FlashProgram(last, CodeMemory[last]) || TimeoutQuestion(last);
        ClearPollAddress();
        return ok && Connected();
    }
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
        const uint32_t a = start + i;
        SetPollAddress(a, PollBlock());
        // Addresses past the image are skipped but count as success. A timeout whose question gets
        // Yes also counts as success.
        ok = Connected() && (a >= length || FlashProgram(a, CodeMemory[a]) || TimeoutQuestion(a));
        Gauge(view, uint64_t(i) + 1, total);
    }
    ClearPollAddress();
    return ok && Connected();
}

bool UsbFlashProgramAreas(uint32_t start, uint32_t end, uint32_t total, ProgressView *view) {
    // ROM areas are never programmed: only the ranges outside them go to UsbFlashProgramBlock.
    for (auto [from, to] : OutsideRomAreas(start, end))
        if (!UsbFlashProgramBlock(from, to - from, total, view)) return false;
    return true;
}

bool UsbFlashProgramStep(ProgressView *view) {
    if (!Connected()) return false;
    if (!ProgramCommandUsable()) return false;
    Caption(view, "Flash memory upload. Please wait...");
    if (!Option(FO_SPECIFY_AREAS)) {
        Gauge(view, 0, 1);
        return UsbFlashProgramAreas(0, ImageLength(), ImageLength(), view);
    }
    for (auto [from, to] : FlashAreas()) {
        Gauge(view, 0, 1);
        if (!UsbFlashProgramAreas(from, to, to - from, view)) return false;
    }
    // With Upload on, the image outside the flash areas is written with UsbWriteCode, with no
    // flash script sent first, and its result is not checked.
    if (ProjectSettings.Upload == 1) {
        Caption(view, "Program memory upload. Please wait...");
        Gauge(view, 0, 1);
        for (auto [from, to] : ImageGaps())
            for (auto [a, b] : OutsideRomAreas(from, to))
                UsbWriteCode(view, a, 0, b - a, ImageLength());
    }
    return Connected();
}

} // namespace

bool FlashSequenceFailed() {
    return Sequence.Failed;
}

bool FlashSequenceVerified() {
    return Sequence.Verified;
}

// Example: window RangeLow 0x8000 and RangeHigh 0xBFFF, start 0x7000 and count 0x6000 give three
// parts: [0x7000, 0x1000, 0, outside], [0x8000, 0x4000, Offset, window] and [0xC000, 0x1000, 0,
// outside]. A count of 0 gives no parts. Without an in-system device the whole range is one part.
std::vector<FlashPart> InSystemSplit(uint32_t start, uint32_t count) {
    std::vector<FlashPart> parts;
    const board::FlashDeviceType *device = CurrentFlash();
    const uint64_t end = uint64_t(start) + count;
    if (count == 0) return parts;
    if (!device || device->InSystem.Enabled != 1) return {{start, count, 0, false}};
    const board::InSystemType &in = device->InSystem;
    // high is computed in 64 bits, so a window ending at 0xFFFFFFFF does not wrap to 0.
    const uint64_t low = in.RangeLow, high = uint64_t(in.RangeHigh) + 1;
    auto add = [&](uint64_t from, uint64_t to, bool window) {
        if (to > from) parts.push_back({uint32_t(from), uint32_t(to - from), window ? in.Offset : 0, window});
    };
    add(start, std::min(end, low), false);
    add(std::max<uint64_t>(start, low), std::min(end, high), true);
    add(std::max<uint64_t>(start, high), end, false);
    return parts;
}

void UsbSendFlashScript(uint32_t target) {
    if (!Connected() || !CurrentFlash()) return;
    const board::Firmware fw = Fw();
    if (CurrentFlash()->ManufacturerName == "INTEL") {
        UsbWritePipe1(board::IntelSetupRequest(fw));
        return;
    }
    if (fw == board::Firmware::Current) {
        // A device without a PROGRAM command has packets of length 0: both lines are logged, and a packet
        // of no bytes sends nothing.
        const std::optional<board::Bytes> head = BuildProgramScriptHead(target);
        // A side with more entries than a packet carries stops the script there; if it is the
        // tail, the head has already been sent.
        if (!head) return;
        WriteFlashLog("-- INIT BEFORE");
        LogFlashHexDump(head->size(), head->data());
        if (!head->empty()) UsbWritePipe1(*head);
        WriteFlashLog("-- INIT AFTER");
        const std::optional<board::Bytes> tail = BuildProgramScriptTail(target);
        if (!tail) return;
        LogFlashHexDump(tail->size(), tail->data());
        if (!tail->empty()) UsbWritePipe1(*tail);
        return;
    }
    const uint8_t program = FindFlashCommand(board::FC_PROGRAM);
    if (program == kNoFlashIndex) return;
    // Older firmware gets only the PROGRAM command's constant writes, as address and data pairs.
    // When LegacySetupRequest yields nothing, nothing is sent.
    std::vector<board::LegacySetupEntry> entries;
    for (const board::FlashStepType &step : CurrentFlash()->Commands[program].Steps)
        if (step.Kind == board::FS_WRITE_CONST) entries.push_back({step.Address, step.Data});
    if (const std::optional<board::Bytes> setup = board::LegacySetupRequest(entries)) UsbWritePipe1(*setup);
}

void FlashProgramSequence(ProgressView *view) {
    Sequence.Failed = Sequence.Verified = false;
    // Any fast program left open is closed before the log is opened.
    UsbCloseFastProgram();
    OpenFlashLog();
    if (!CurrentFlash()) {
        Sequence.Failed = true;
        return;
    }
    const uint32_t sectors = CurrentFlash()->SectorCount;
    // The table fixes the order of the steps. Each step runs only when its option is on, and the
    // first one to return false ends the sequence.
    const struct {
        FlashOptionIndex option;
        bool (*run)(ProgressView *, uint32_t sectors);
    } steps[] = {
        {FO_READ_ID, [](ProgressView *v, uint32_t) { return UsbFlashReadId(v); }},
        {FO_CLR_LOCK, [](ProgressView *v, uint32_t n) { return SectorWalk(Walk::Clear, v, 0, n); }},
        {FO_ERASE_SECTOR, [](ProgressView *v, uint32_t) { return SectorWalk(Walk::Erase, v); }},
        {FO_ERASE_CHIP, [](ProgressView *v, uint32_t) { return UsbFlashEraseChip(v); }},
        {FO_CHECK_BLANK, [](ProgressView *v, uint32_t) { return UsbFlashBlankCheck(v); }},
        {FO_PROGRAM, [](ProgressView *v, uint32_t) { return UsbFlashProgramStep(v); }},
        {FO_VERIFY, [](ProgressView *v, uint32_t) { return UsbFlashVerify(v); }},
    };
    for (const auto &step : steps) {
        if (!Option(step.option)) continue;
        if (!step.run(view, sectors)) {
            Sequence.Failed = true;
            return;
        }
    }
    // Setting lock bits runs only after every chosen step succeeded, and its result does not mark
    // the sequence failed.
    if (Option(FO_SET_LOCK)) SectorWalk(Walk::Set, view, 0, sectors);
}

void UsbReconnectAfterFlash(ProgressView *) {
    // Only an in-system device is reset and reconnected.
    if (!CurrentFlash() || !InSystem()) return;
    FlashSystemReset();
    // The reset time is capped at 60000 ms.
    Pause(int(std::min<uint32_t>(CurrentFlash()->InSystem.RstTime, 60000)));
    const uint8_t poll[4] = {board::CMD_POLL, 0, 0, 0};
    // The poll is answered or times out after kReconnectWait, and then the link is closed and
    // opened again.
    UsbWritePipe1(poll);
    UsbAwaitAnyReply(kReconnectWait);
    UsbDisconnect();
    UsbConnect();
}

void UsbAfterFlashTransfer(ProgressView *view) {
    const uint32_t length = ImageLength();
    // The image is read back after a failure, or when Download is on and no verify succeeded. With
    // flash areas, Upload on and no failure, only the image gaps are read back.
    if (Sequence.Failed || (ProjectSettings.Download == 1 && !Sequence.Verified)) {
        FlashReset();
        Caption(view, "Program memory download. Please wait...");
        if (Option(FO_SPECIFY_AREAS) && ProjectSettings.Upload == 1 && !Sequence.Failed) {
            for (auto [from, to] : ImageGaps())
                UsbReadBackCode(view, from, 0, to - from);
        } else if (CurrentFlash() && InSystem()) {
            ThroughWindow(length, [&](const FlashPart &p) {
                UsbReadBackCode(view, p.start, p.offset, p.count);
                return true;
            });
        } else {
            UsbReadBackCode(view, 0, 0, length);
        }
        return;
    }
    // After a verified or undownloaded sequence, only the ROM areas marked for download or compare
    // are read back, and only when ROM is enabled.
    if (ProjectSettings.RomEnable != 1) return;
    for (const RomAreaType &area : ProjectSettings.RomAreas)
        if (area.Size > 0 && (area.Download == 1 || area.Compare == 1))
            UsbReadBackCode(view, area.Address, 0, area.Size);
}

// The WTST write goes to SfrAddrWTST on every core, as the board expects.
void UsbSetFlashWaitStates(ProgressView *) {
    if (!Connected()) return;
    Sequence.SavedWtst = FlashLink.ReadSfrDirect(SfrAddrWTST);
    FlashLink.WriteSfrAck(SfrAddrWTST, uint8_t(Sequence.SavedWtst | 0x07));
}

void UsbRestoreFlashWaitStates(ProgressView *) {
    if (!Connected()) return;
    FlashLink.WriteSfrAck(SfrAddrWTST, Sequence.SavedWtst);
}

void InstallFlashSteps() {
    // These routines fill the FlashSteps table that the programming steps call through.
    FlashSteps.SetFlashWaitStates = UsbSetFlashWaitStates;
    FlashSteps.FlashProgramSequence = FlashProgramSequence;
    FlashSteps.ReconnectAfterFlash = UsbReconnectAfterFlash;
    FlashSteps.AfterFlashTransfer = UsbAfterFlashTransfer;
    FlashSteps.RestoreFlashWaitStates = UsbRestoreFlashWaitStates;
    FlashSteps.CloseFlashLog = CloseFlashLog;
}

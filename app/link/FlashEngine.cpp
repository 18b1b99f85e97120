/*
 * Drives the current flash device from its command table. Each operation looks up its command,
 * logs a label and runs the command's steps as code-bus writes and reads or SFR bit changes
 * through FlashLink, a table of link functions. Program, erase, unlock and lock then wait for
 * ready by status polling, or by data polling on in-system devices. In-system devices shift the
 * addresses in their range by an offset and set control bits through sequences. The same steps can
 * also become head and tail scripts, whose SFR values are tracked in a shadow that the head
 * rebuilds.
 */
#include "app/link/FlashEngine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/link/FlashLog.h"
#include "app/link/emul.h"
#include "app/model/vars.h"
#include "board/flash_script.h"

using board::FlashDeviceType;
using board::FlashStepType;

FlashLinkType TargetFlashLink() {
    // Positional initialisation: the functions must stay in FlashLinkType's member order.
    return {TargetWriteCodeByte, TargetReadCode,       TargetWriteSfrAck,  TargetWriteSfrNoWait,
            TargetReadSfrDirect, TargetBoardConnected, TargetConnectBoard, TargetDisconnectBoard};
}

FlashLinkType FlashLink = TargetFlashLink();

namespace {

// PollAddress, while set, replaces the address FlashWaitReady polls. ScriptSfrShadow has one byte
// per SFR 0x80..0xFF, indexed by Sfr - 0x80.
struct EngineState {
    uint32_t PollAddress = 0;
    bool PollAddressSet = false;
    std::array<uint8_t, 128> ScriptSfrShadow{};
};
EngineState Engine;

// A global reset also rebinds FlashLink to the target functions.
const GlobalResetEntry Reset{[] {
    Engine = EngineState();
    FlashLink = TargetFlashLink();
}};

bool IsSfr(unsigned address) {
    return address >= 0x80 && address <= 0xFF;
}

void WriteCode(uint32_t address, uint8_t value) {
    LogFlashBusCycle(address, value, true);
    FlashLink.WriteCodeByte(address, value);
}

void ReadCode(uint32_t address, uint8_t *buffer, uint16_t count) {
    FlashLink.ReadCode(address, buffer, count);
    for (uint16_t i = 0; i < count; ++i)
        LogFlashBusCycle(address, buffer[i], false); // every line names the block's start address
}

const board::FlashCommandType *Command(board::FlashCommandId id) {
    const uint8_t index = FindFlashCommand(id);
    return index == kNoFlashIndex ? nullptr : &CurrentFlash()->Commands[index];
}

bool InSystem() {
    return CurrentFlash() && CurrentFlash()->InSystem.Enabled == 1;
}

// The sequence's control when the sequence applies at `address`.
const board::FlashControlType *AppliedControl(uint32_t address, unsigned sequence, uint8_t &value) {
    const FlashDeviceType *device = CurrentFlash();
    if (!device) return nullptr;
    const board::InSystemType &in = device->InSystem;
    if (sequence >= in.Sequences.size()) return nullptr;
    const board::ControlSequenceType &s = in.Sequences[sequence];
    if (s.Control >= in.Controls.size()) return nullptr;
    const board::FlashControlType &control = in.Controls[s.Control];
    if (!IsSfr(control.Sfr) || control.Bit > 7) return nullptr;
    const bool applies = s.Condition == board::SEQ_ALWAYS ||
                         (s.Condition == board::SEQ_RANGE && InSystemRange(address)) ||
                         (s.Condition == board::SEQ_ABOVE && !InSystemRange(address));
    if (!applies) return nullptr;
    value = s.Value;
    return &control;
}

uint8_t WithBit(uint8_t byte, uint8_t bit, uint8_t value) {
    // Byte 0x10, bit 2: value 1 gives 0x14, and any other value clears the bit, giving 0x10.
    const uint8_t mask = uint8_t(1u << bit);
    return value == 1 ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
}

// Counts the steps that read, so a buffer can give each of them a slot.
size_t ReadSteps(const board::SequenceTableType &steps) {
    return size_t(std::count_if(steps.begin(), steps.end(), [](const FlashStepType &s) {
        return s.Kind == board::FS_READ_TARGET || s.Kind == board::FS_READ_FIXED;
    }));
}

// Runs an operation's command: false (nothing sent, nothing logged) when the device lacks it.
bool RunOperation(board::FlashCommandId id, const char *label, uint32_t target, bool noWait = false,
                  uint8_t *buffer = nullptr, size_t capacity = 0, uint16_t readCount = 0) {
    const board::FlashCommandType *command = Command(id);
    if (!command) return false;
    WriteFlashLog(label);
    RunFlashCommand(command->Steps, target, buffer, capacity, readCount, noWait);
    return true;
}

uint8_t ReadId(board::FlashCommandId id, const char *label) {
    uint8_t byte = 0;
    // When the device lacks the command, the result stays 0.
    RunOperation(id, label, 0, false, &byte, 1, 1);
    return byte;
}

// Program, erase, unlock and lock: the ready wait, then the in-system read end.
bool WaitAfter(board::FlashCommandId id, const char *label, uint32_t address) {
    // A missing command counts as ready and skips the read end.
    if (!RunOperation(id, label, address)) return true;
    const bool ready = FlashWaitReady(address);
    if (InSystem()) FlashReadEnd(address);
    return ready;
}

bool Matches(uint8_t manufacturer, uint8_t deviceId) {
    const FlashDeviceType *device = CurrentFlash();
    return device && manufacturer == device->ManufacturerId && deviceId == device->DeviceId;
}

std::optional<board::Bytes> BuildScript(board::ScriptPhase phase, uint32_t target) {
    const board::FlashCommandType *program = Command(board::FC_PROGRAM);
    // Without a program command the result is an empty packet, not nullopt.
    if (!program) return board::Bytes{}; // the packet of length 0
    const board::SequenceTableType &steps = program->Steps;
    const size_t data = board::FindDataStep(steps, board::DataStepRule::First);
    // The head takes the steps before the first data step and the tail the steps after it; the
    // data step itself goes in neither. Steps [W, W, DATA, S0] give a head of 0..2 and a tail of
    // 3..4. The min keeps the tail's start inside the table.
    const size_t from = phase == board::ScriptPhase::Head ? 0 : std::min(data + 1, steps.size());
    const size_t to = phase == board::ScriptPhase::Head ? data : steps.size();
    std::vector<board::ScriptEntry> entries;
    for (size_t i = from; i < to; ++i) {
        const FlashStepType &step = steps[i];
        if (step.Kind == board::FS_WRITE_CONST) {
            entries.push_back({board::ScriptEntry::BusWrite, TranslateFlashAddress(step.Address), step.Data});
        } else if (step.Kind >= board::FS_SEQUENCE0) {
            uint8_t value = 0;
            const board::FlashControlType *control =
                AppliedControl(target, step.Kind - board::FS_SEQUENCE0, value);
            if (!control) continue;
            // The shadow keeps each change, so a later change to the same SFR builds on the
            // earlier ones. Between calls, only BuildProgramScriptHead resets it.
            uint8_t &shadow = Engine.ScriptSfrShadow[control->Sfr - 0x80];
            shadow = WithBit(shadow, control->Bit, value);
            entries.push_back({board::ScriptEntry::SfrChange, control->Sfr, shadow});
        }
    }
    return board::ScriptRequest(phase, entries);
}

// Counts the kinds BuildScript turns into entries, without checking whether a sequence's condition
// holds.
size_t SideEntries(const board::SequenceTableType &steps, size_t from, size_t to) {
    return size_t(
        std::count_if(steps.begin() + long(from), steps.begin() + long(to), [](const FlashStepType &s) {
            return s.Kind == board::FS_WRITE_CONST || s.Kind >= board::FS_SEQUENCE0;
        }));
}

} // namespace

const FlashDeviceType *CurrentFlash() {
    // -1 and any index past the table give no device.
    if (CurrentFlashDevice < 0 || CurrentFlashDevice >= int(FlashDevices.size())) return nullptr;
    return &FlashDevices[size_t(CurrentFlashDevice)];
}

bool InSystemRange(uint32_t address) {
    const FlashDeviceType *device = CurrentFlash();
    return device && device->InSystem.RangeLow <= address && address <= device->InSystem.RangeHigh;
}

uint32_t TranslateFlashAddress(uint32_t address) {
    // With RangeLow 0, RangeHigh 0x7FFF and Offset 0x10000, address 0x1234 becomes 0x11234.
    // Addresses outside the range, and any address when there is no in-system device, pass
    // unchanged.
    return InSystem() && InSystemRange(address) ? address + CurrentFlash()->InSystem.Offset : address;
}

void RunFlashCommand(const board::SequenceTableType &steps, uint32_t target, uint8_t *buffer, size_t capacity,
                     uint16_t readCount, bool noWait) {
    size_t position = 0;
    // Each read step owns a slot of readCount bytes, and position advances by a whole slot even
    // when the buffer is short. With capacity 64 and readCount 32, the third read step reads
    // nothing.
    auto read = [&](uint32_t address) {
        const size_t room = position < capacity ? capacity - position : 0;
        const uint16_t n = uint16_t(std::min<size_t>(readCount, room));
        if (n > 0) ReadCode(TranslateFlashAddress(address), buffer + position, n);
        position += readCount;
    };
    for (const FlashStepType &step : steps) {
        switch (step.Kind) {
        case board::FS_WRITE_CONST:
            WriteCode(TranslateFlashAddress(step.Address), step.Data);
            break;
        case board::FS_ADDR:
            break;
        case board::FS_WRITE_CONST_TARGET:
            WriteCode(TranslateFlashAddress(target), step.Data);
            break;
        case board::FS_READ_TARGET:
            read(target);
            break;
        case board::FS_READ_FIXED:
            read(step.Address);
            break;
        case board::FS_WRITE_DATA:
            // FlashProgram passes its one data byte as buffer[0]; with no buffer, 0 is written.
            WriteCode(TranslateFlashAddress(target), buffer && capacity > 0 ? buffer[0] : 0);
            break;
        default:
            // Every kind not listed above is taken as FS_SEQUENCE0 plus a sequence index.
            RunControlSequence(target, step.Kind - board::FS_SEQUENCE0, noWait);
        }
    }
}

void RunControlSequence(uint32_t address, unsigned sequence, bool noWait) {
    uint8_t value = 0;
    const board::FlashControlType *control = AppliedControl(address, sequence, value);
    if (!control) return;
    // Read-modify-write: the rest of the SFR's bits keep their values, and the logged read and
    // write show both states.
    const uint8_t before = FlashLink.ReadSfrDirect(control->Sfr);
    LogFlashBusCycle(control->Sfr, before, false);
    const uint8_t after = WithBit(before, control->Bit, value);
    if (noWait)
        FlashLink.WriteSfrNoWait(control->Sfr, after);
    else
        FlashLink.WriteSfrAck(control->Sfr, after);
    LogFlashBusCycle(control->Sfr, after, true);
}

uint8_t FindFlashCommand(uint8_t id) {
    const FlashDeviceType *device = CurrentFlash();
    return device ? device->FindCommand(board::FlashCommandId(id)) : kNoFlashIndex;
}

bool FlashReadyPoll(uint32_t address) {
    const FlashDeviceType *device = CurrentFlash();
    if (!device) return false;
    // Each read step reads n bytes: 64 over JTAG, 32 otherwise.
    const uint16_t n = ProjectSettings.CpuInterface == CI_JTAG ? 64 : 32;
    WriteFlashLog("-- READ STATUS");
    // Room for every read step of the sequence, however many the file gives.
    std::vector<uint8_t> buffer(std::max<size_t>(ReadSteps(device->Status.Steps), 1) * n, 0);
    RunFlashCommand(device->Status.Steps, address, buffer.data(), buffer.size(), n, false);
    // With no board, it reports not busy, which ends FlashWaitReady's loop.
    if (!FlashLink.BoardConnected()) return false;
    int run = 0;
    // Bytes are taken in pairs (0,1), (2,3) and so on, 16 pairs for n = 32. OrOperation 1 uses the
    // first byte of a pair; otherwise the XOR of the pair is used. Eight pairs in a row equal to
    // ReadyValue mean not busy (false); true means still busy.
    for (size_t i = 0; i + 1 < n; i += 2) {
        const uint8_t value =
            device->Status.OrOperation == 1 ? buffer[i] : uint8_t(buffer[i] ^ buffer[i + 1]);
        run = value == device->Status.ReadyValue ? run + 1 : 0;
        if (run == 8) return false;
    }
    return true;
}

// True once a poll reports not busy, false after Timeout ms spent busy; at least one poll runs,
// even with a Timeout of 0.
bool FlashWaitReady(uint32_t address) {
    const FlashDeviceType *device = CurrentFlash();
    if (!device) return true;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(device->Timeout);
    do {
        if (!FlashReadyPoll(Engine.PollAddressSet ? Engine.PollAddress : address)) return true;
    } while (Clock::now() <= end);
    return false;
}

bool FlashDataPolling(uint32_t address, uint8_t data) {
    const FlashDeviceType *device = CurrentFlash();
    if (!device) return true;
    WriteFlashLog("-- READ STATUS");
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(device->Timeout);
    do {
        uint8_t byte = 0;
        ReadCode(TranslateFlashAddress(address), &byte, 1);
        // Done when bit 7 read back equals bit 7 of the data: for data 0x5A, 0xDA keeps polling
        // and 0x5A ends it.
        if (((byte ^ data) & 0x80) == 0) return true;
    } while (Clock::now() <= end);
    return false;
}

void SetPollAddress(uint32_t address, uint32_t blockSize) {
    // A block that crosses a 64K boundary polls below its start. Address 0x1FF00 with 0x200 bytes
    // ends at 0x20100, giving 0x1FF00 - 0x100 - 1 = 0x1FDFF; results below 0 become 0. Any other
    // block polls at its own start.
    const uint64_t end = uint64_t(address) + blockSize;
    if ((end >> 16) != (address >> 16)) {
        const int64_t poll = int64_t(address) - int64_t(end & 0xFFFF) - 1;
        Engine.PollAddress = uint32_t(std::max<int64_t>(poll, 0));
    } else {
        Engine.PollAddress = address;
    }
    Engine.PollAddressSet = true;
}

void ClearPollAddress() {
    Engine.PollAddress = 0;
    Engine.PollAddressSet = false;
}

uint32_t PollAddress() {
    return Engine.PollAddress;
}

bool PollAddressSet() {
    return Engine.PollAddressSet;
}

void FlashReset() {
    RunOperation(board::FC_RESET, "-- RESET", 0);
}

void FlashSystemReset() {
    RunOperation(board::FC_SYSTEM_RESET, "-- SYSTEM RESET", 0, true);
}

uint8_t FlashReadManufacturerId() {
    return ReadId(board::FC_MANUFACTURE_ID, "-- READ VENTOR");
}

uint8_t FlashReadDeviceId() {
    return ReadId(board::FC_DEVICE_ID, "-- READ DEVICE");
}

bool FlashProgram(uint32_t address, uint8_t data) {
    char label[48];
    std::snprintf(label, sizeof label, "-- PROGRAM -> Address : 0x%06X", address);
    const board::FlashCommandType *command = Command(board::FC_PROGRAM);
    // A device without a program command reports success with nothing sent.
    if (!command) return true;
    WriteFlashLog(label);
    // readCount 0 makes any read step read nothing; the one byte is only the data to write.
    RunFlashCommand(command->Steps, address, &data, 1, 0, false);
    if (!InSystem()) return FlashWaitReady(address);
    const bool ready = FlashDataPolling(address, data);
    FlashReadEnd(address);
    return ready;
}

bool FlashEraseSector(uint32_t address) {
    return WaitAfter(board::FC_SECTOR_ERASE, "-- ERASE SECTOR", address);
}

bool FlashEraseChip() {
    return WaitAfter(board::FC_CHIP_ERASE, "-- ERASE CHIP", 0);
}

bool FlashUnlock(uint32_t address) {
    return WaitAfter(board::FC_CLR_BLOCK_LOCK, "-- UNLOCK", address);
}

bool FlashLock(uint32_t address) {
    return WaitAfter(board::FC_SET_BLOCK_LOCK, "-- LOCK", address);
}

void FlashReadBegin(uint32_t address) {
    RunOperation(board::FC_READ_BEGIN, "-- READ_BEGIN", address);
}

void FlashReadEnd(uint32_t address) {
    RunOperation(board::FC_READ_END, "-- READ_END", address);
}

bool SelectFlashDevice(const std::string &name) {
    // An unknown name leaves a negative index, so CurrentFlash gives no device.
    CurrentFlashDevice = FlashDeviceTable.FindByName(name);
    return CurrentFlashDevice >= 0;
}

uint8_t FlashAutoDetect() {
    const bool connected = FlashLink.BoardConnected();
    // It connects only if it has to, and at the end disconnects only a connection it made itself.
    if (!connected && !FlashLink.ConnectBoard()) return kNoFlashIndex;
    const int before = CurrentFlashDevice;
    uint8_t found = kNoFlashIndex;
    // At most the first 128 devices are tried; the loop stops at the first match or when the board
    // drops.
    const size_t count = std::min<size_t>(FlashDevices.size(), 128);
    for (size_t i = 0; i < count && found == kNoFlashIndex && FlashLink.BoardConnected(); ++i) {
        CurrentFlashDevice = int(i);
        // A reset before each identifier read starts that read from read mode.
        FlashReset();
        const uint8_t manufacturer = FlashReadManufacturerId();
        FlashReset();
        const uint8_t deviceId = FlashReadDeviceId();
        if (Matches(manufacturer, deviceId)) found = uint8_t(i);
    }
    // The last identifier read leaves the chip in its identifier mode, where it takes no erase or program
    // command: the probe ends with the chip back in read mode.
    if (count > 0 && FlashLink.BoardConnected()) FlashReset();
    // Nothing matched: the device chosen before stays, not the last one probed.
    if (found == kNoFlashIndex) CurrentFlashDevice = before;
    if (!connected) FlashLink.DisconnectBoard();
    return found;
}

std::optional<board::Bytes> BuildProgramScriptHead(uint32_t target) {
    // The shadow starts from the target's live SFR values for the device's controls. The tail
    // script builds on the shadow the head leaves, so the head must be built first.
    Engine.ScriptSfrShadow.fill(0);
    if (const FlashDeviceType *device = CurrentFlash())
        for (const board::FlashControlType &control : device->InSystem.Controls)
            if (IsSfr(control.Sfr))
                Engine.ScriptSfrShadow[control.Sfr - 0x80] = FlashLink.ReadSfrDirect(control.Sfr);
    return BuildScript(board::ScriptPhase::Head, target);
}

std::optional<board::Bytes> BuildProgramScriptTail(uint32_t target) {
    return BuildScript(board::ScriptPhase::Tail, target);
}

ScriptSize ProgramScriptSize() {
    const board::FlashCommandType *program = Command(board::FC_PROGRAM);
    if (!program) return {};
    const board::SequenceTableType &steps = program->Steps;
    const size_t data = board::FindDataStep(steps, board::DataStepRule::First);
    // The entry counts of the head and of the tail, found by the same split around the first data
    // step that BuildScript uses.
    return {SideEntries(steps, 0, data), SideEntries(steps, std::min(data + 1, steps.size()), steps.size())};
}

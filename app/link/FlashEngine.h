#pragma once
// The flash command engine: runs the current flash device's commands as code-bus cycles and control-line
// changes on the target, waits for the chip, and offers the flash operations to the programming steps.
// It also selects and detects the project's device and builds the board's two script packets.

#include <cstdint>
#include <optional>
#include <string>

#include "board/flash_device.h"
#include "board/protocol.h"

// The target-link operations the engine runs on; the target link by default, a recorder in tests.
struct FlashLinkType {
    void (*WriteCodeByte)(uint32_t address, uint8_t value);
    void (*ReadCode)(uint32_t address, uint8_t *buffer, uint16_t count);
    void (*WriteSfrAck)(uint8_t sfr, uint8_t value);
    void (*WriteSfrNoWait)(uint8_t sfr, uint8_t value);
    uint8_t (*ReadSfrDirect)(uint8_t sfr);
    bool (*BoardConnected)();
    bool (*ConnectBoard)();
    void (*DisconnectBoard)();
};
extern FlashLinkType FlashLink;
FlashLinkType TargetFlashLink();

// Script-packet and command indices travel as 8 bits; this one means none.
inline constexpr uint8_t kNoFlashIndex = 255;

// The current device, or null when none is current.
const board::FlashDeviceType *CurrentFlash();

bool InSystemRange(uint32_t address);
uint32_t TranslateFlashAddress(uint32_t address);
// Runs the steps with `target` as the operation's address; read steps fill `buffer` (of `capacity`
// bytes) `readCount` bytes each, as far as it holds.
void RunFlashCommand(const board::SequenceTableType &steps, uint32_t target, uint8_t *buffer, size_t capacity,
                     uint16_t readCount, bool noWait);
void RunControlSequence(uint32_t address, unsigned sequence, bool noWait);
// Index of command `id` in the current device's Commands; kNoFlashIndex when none.
uint8_t FindFlashCommand(uint8_t id);

// The ready test: true while busy. FlashWaitReady: true when ready within the device's Timeout.
bool FlashReadyPoll(uint32_t address);
bool FlashWaitReady(uint32_t address);
bool FlashDataPolling(uint32_t address, uint8_t data);
void SetPollAddress(uint32_t address, uint32_t blockSize);
void ClearPollAddress();
uint32_t PollAddress();
bool PollAddressSet();

void FlashReset();
void FlashSystemReset();
uint8_t FlashReadManufacturerId();
uint8_t FlashReadDeviceId();
bool FlashProgram(uint32_t address, uint8_t data);
bool FlashEraseSector(uint32_t address);
bool FlashEraseChip();
bool FlashUnlock(uint32_t address);
bool FlashLock(uint32_t address);
void FlashReadBegin(uint32_t address);
void FlashReadEnd(uint32_t address);

// CurrentFlashDevice := the first device of exactly this name, or -1; whether one was found.
bool SelectFlashDevice(const std::string &name);
// Index of the attached device, kNoFlashIndex when none matched (the current device then stays as it
// was). Connects the board for the detection when it is not open, and disconnects it afterwards.
uint8_t FlashAutoDetect();

// The head (steps before the data step) and tail (after it) of the current device's PROGRAM command for
// a block starting at `target`; empty (length 0) when the device has no PROGRAM command, nullopt when a
// side holds more entries than a packet carries. The head reads the controls' SFRs into the script's
// shadow first, with or without a PROGRAM command.
std::optional<board::Bytes> BuildProgramScriptHead(uint32_t target);
std::optional<board::Bytes> BuildProgramScriptTail(uint32_t target);
// Entries of each side of the PROGRAM command (bus writes and control changes that exist).
struct ScriptSize {
    size_t head = 0, tail = 0;
};
ScriptSize ProgramScriptSize();

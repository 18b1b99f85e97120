#pragma once
// Flash download: the device commands run as bus steps over the board, the ready poll, the board's
// fast-program set-up, and the two phases the host calls (AG_Init 0x0313 erase, 0x0314 program).
// Everything works on the current device of agdi/flash_files.h.

#include <cstddef>
#include <cstdint>

#include "board/flash_device.h"

namespace agdi {

// The bytes a command reads into or writes from. Bounded: a read with no room left, or a write of a
// byte that was not given, fails the command.
struct FlashBuffer {
    uint8_t *data = nullptr;
    size_t size = 0;
};

// Runs the steps at `target` (reads take `count` bytes each). false when a step failed.
bool FlashRunSequence(const board::SequenceTableType &steps, uint32_t target, FlashBuffer buffer,
                      uint32_t count);
// 1 ready, 0 not yet, 2 the poll failed.
int FlashReadyOnce(uint32_t address);
// FlashReadyOnce until it is not 0 or `timeoutMs` has passed; the last result.
int FlashPollReady(uint32_t address, uint32_t timeoutMs);

void FlashReset();
bool FlashReadId(uint8_t &manufacturer, uint8_t &device);
bool FlashEraseSector(uint32_t address);
bool FlashEraseChip();
bool FlashClearLock(uint32_t address);
bool FlashSetLock(uint32_t address);
void FlashReadBegin(uint32_t address);
void FlashReadEnd(uint32_t address);
void FlashSystemReset();

bool FlashSetUpFastProgram(uint32_t address);
// Programs the bytes and ends fast programming; parts inside an in-system window go to address + offset.
bool FlashProgramChunk(uint32_t address, const uint8_t *data, uint32_t length);
bool FlashReadRange(uint8_t *buffer, uint32_t address, uint32_t length);

// Autodetect: resets each device of the folder in turn and asks for its identity; the first that
// answers with its own stays current (true). Uses the live link under the exchange lock when
// connected, else opens the board for the search and closes it again.
bool FlashProbeDevices();

// AG_Init 0x0313 and 0x0314: 0 done, else the failure's result.
uint32_t FlashErasePhase();
uint32_t FlashProgramPhase();

} // namespace agdi

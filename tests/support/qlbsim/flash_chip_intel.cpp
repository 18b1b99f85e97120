// The Intel command set of the simulated flash chip. Commands go to any address of the chip; program,
// erase and the lock commands take a second cycle at the address they act on. After a command the
// reads show the status register until 0xFF returns them to the array.
#include "tests/support/qlbsim/flash_chip.h"

#include <algorithm>

namespace qlbsim {

namespace {
constexpr uint8_t kReady = 0x80;        // SR.7
constexpr uint8_t kEraseError = 0x20;   // SR.5
constexpr uint8_t kProgramError = 0x10; // SR.4
constexpr uint8_t kLockedError = 0x02;  // SR.1
} // namespace

uint8_t FlashChip::intelRead(uint32_t address) {
    switch (intelMode_) {
    case IntelMode::Array:
        return cells_[address];
    case IntelMode::Identifier:
        return (address & 1) ? config_.deviceId : config_.manufacturerId;
    case IntelMode::Status:
        break;
    }
    if (busyReads_ > 0) {
        if (!config_.neverReady) --busyReads_;
        return uint8_t(status_ & ~kReady);
    }
    return status_;
}

void FlashChip::intelWrite(uint32_t address, uint8_t data) {
    if (busyReads_ > 0) return; // a running operation takes no command
    const uint8_t pending = intelPending_;
    intelPending_ = 0;
    switch (pending) {
    case 0x40:
    case 0x10:
        if (locked(address)) {
            status_ |= kProgramError | kLockedError;
        } else {
            program(address, data);
            ++programs_;
        }
        intelMode_ = IntelMode::Status;
        startBusy(0);
        return;
    case 0x20:
        if (data == 0xD0 && locked(address)) {
            status_ |= kEraseError | kLockedError;
        } else if (data == 0xD0) {
            eraseSectorAt(address);
            ++erases_;
        } else {
            status_ |= kEraseError | kProgramError; // command sequence error
        }
        intelMode_ = IntelMode::Status;
        startBusy(0);
        return;
    case 0x60: {
        const uint32_t start = sectorOf(address).first;
        if (data == 0x01) lock(start);
        auto at = std::find(lockedStarts_.begin(), lockedStarts_.end(), start);
        if (data == 0xD0 && at != lockedStarts_.end()) lockedStarts_.erase(at);
        if (data == 0x01 || data == 0xD0) lockChanges_.push_back({start, data == 0x01});
        intelMode_ = IntelMode::Status;
        startBusy(0);
        return;
    }
    default:
        break;
    }
    switch (data) {
    case 0xFF:
        intelMode_ = IntelMode::Array;
        break;
    case 0x90:
        intelMode_ = IntelMode::Identifier;
        break;
    case 0x70:
        intelMode_ = IntelMode::Status;
        break;
    case 0x50:
        status_ = kReady;
        break;
    case 0x40:
    case 0x10:
    case 0x20:
    case 0x60:
        intelPending_ = data;
        break;
    default:
        break;
    }
}

} // namespace qlbsim

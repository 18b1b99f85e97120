#include "tests/support/qlbsim/flash_chip.h"

#include <algorithm>

namespace qlbsim {

namespace {
bool Unlock(uint32_t a, uint32_t addr, uint8_t d, uint8_t data) {
    return (a & 0x7FFF) == addr && d == data;
}
} // namespace

FlashChip::FlashChip(FlashChipConfig config) : config_(std::move(config)) {
    cells_.assign(size_t(1) << std::min(config_.addressBits, 24u), 0xFF);
}

void FlashChip::startBusy(uint8_t finalData) {
    busyReads_ = config_.busyReads;
    busyData_ = finalData;
}

uint8_t FlashChip::read(uint32_t address) {
    address &= size() - 1;
    if (busyReads_ > 0) {
        --busyReads_;
        toggle_ ^= 0x40;
        return static_cast<uint8_t>((~busyData_ & 0x80) | toggle_);
    }
    if (autoselect_) return (address & 1) ? config_.deviceId : config_.manufacturerId;
    return cells_[address];
}

void FlashChip::eraseSectorAt(uint32_t address) {
    uint32_t start = 0;
    for (size_t i = 0; start < size(); ++i) {
        uint32_t length = i < config_.sectorSizes.size() ? config_.sectorSizes[i] : 4096;
        if (address < start + length) {
            std::fill(cells_.begin() + start, cells_.begin() + std::min(start + length, size()), 0xFF);
            return;
        }
        start += length;
    }
}

void FlashChip::write(uint32_t address, uint8_t data) {
    address &= size() - 1;
    if (busyReads_ > 0) return;                     // ignored while an operation runs
    if (data == 0xF0 && state_ != State::Program) { // reset from any state but a program's data
        state_ = State::Read;
        autoselect_ = false;
        return;
    }
    switch (state_) {
    case State::Read:
    case State::Autoselect:
        state_ = Unlock(address, 0x5555, data, 0xAA) ? State::Unlock1 : state_;
        break;
    case State::Unlock1:
        state_ = Unlock(address, 0x2AAA, data, 0x55) ? State::Unlock2 : State::Read;
        break;
    case State::Unlock2:
        state_ = State::Read;
        if ((address & 0x7FFF) != 0x5555) break;
        if (data == 0xA0) state_ = State::Program;
        if (data == 0x80) state_ = State::EraseSetup;
        if (data == 0x90) autoselect_ = true, state_ = State::Autoselect;
        break;
    case State::Program:
        cells_[address] &= data;
        ++programs_;
        startBusy(cells_[address]);
        state_ = State::Read;
        break;
    case State::EraseSetup:
        state_ = Unlock(address, 0x5555, data, 0xAA) ? State::EraseUnlock1 : State::Read;
        break;
    case State::EraseUnlock1:
        state_ = Unlock(address, 0x2AAA, data, 0x55) ? State::EraseUnlock2 : State::Read;
        break;
    case State::EraseUnlock2:
        state_ = State::Read;
        if (data == 0x30) {
            eraseSectorAt(address);
        } else if (data == 0x10 && (address & 0x7FFF) == 0x5555) {
            std::fill(cells_.begin(), cells_.end(), 0xFF);
        } else {
            break;
        }
        ++erases_;
        startBusy(0xFF);
        break;
    }
}

} // namespace qlbsim

/*
 * Simulates a parallel NOR flash whose JEDEC kind is a state machine driven by bus writes: the two
 * unlock cycles lead to a program, erase or autoselect command, and the Intel kind is passed to
 * intelRead and intelWrite instead. Cells start erased at 0xFF. Programming can only clear bits
 * and erasing sets a sector back to 0xFF, while stuck cells and locked sectors from the config
 * override both. After a program or erase, startBusy arms a number of reads that return the status
 * byte, and writes are ignored until those reads are used up.
 */
#include "tests/support/qlbsim/flash_chip.h"

#include <algorithm>

namespace qlbsim {

namespace {
// Only the low 15 address bits are compared, so a cycle at 0xD555 matches 0x5555 as well.
bool Unlock(uint32_t a, uint32_t addr, uint8_t d, uint8_t data) {
    return (a & 0x7FFF) == addr && d == data;
}
} // namespace

FlashChip::FlashChip(FlashChipConfig config) : config_(std::move(config)) {
    // The size is capped at 2^24 bytes; the default 17 bits give 128 KB, all erased.
    cells_.assign(size_t(1) << std::min(config_.addressBits, 24u), 0xFF);
    // Stuck cells and locked sectors that lie beyond the chip's end are ignored.
    for (auto [address, value] : config_.stuck)
        if (address < size()) cells_[address] = value;
    for (uint32_t address : config_.lockedSectors)
        if (address < size()) lock(sectorOf(address).first);
}

void FlashChip::startBusy(uint8_t finalData) {
    // With neverReady set, read never counts down, so the chip stays busy.
    busyReads_ = config_.neverReady ? ~0u : config_.busyReads;
    busyData_ = finalData;
}

// Walks the sectors from address 0, using the listed sizes first and 4096 after them, and clips
// the last sector to the chip's end. For example, sizes {0x4000, 0x2000} put 0x5000 in (0x4000,
// 0x2000) and 0x7000 in (0x6000, 0x1000). An address past the end gives (size, 0).
std::pair<uint32_t, uint32_t> FlashChip::sectorOf(uint32_t address) const {
    uint32_t start = 0;
    for (size_t i = 0; start < size(); ++i) {
        const uint32_t length = i < config_.sectorSizes.size() ? config_.sectorSizes[i] : 4096;
        if (address < start + length) return {start, std::min(length, size() - start)};
        start += length;
    }
    return {size(), 0};
}

bool FlashChip::locked(uint32_t address) const {
    return std::find(lockedStarts_.begin(), lockedStarts_.end(), sectorOf(address).first) !=
           lockedStarts_.end();
}

void FlashChip::lock(uint32_t start) {
    // Keeps lockedStarts_ ascending and free of duplicates.
    auto at = std::lower_bound(lockedStarts_.begin(), lockedStarts_.end(), start);
    if (at == lockedStarts_.end() || *at != start) lockedStarts_.insert(at, start);
}

// Programming clears bits; a stuck cell keeps its value.
void FlashChip::program(uint32_t address, uint8_t data) {
    for (auto [at, value] : config_.stuck)
        if (at == address) return;
    // AND clears only the bits that are 0 in the data, so programming 0xF0 over 0x3C leaves 0x30.
    cells_[address] &= data;
}

uint8_t FlashChip::read(uint32_t address) {
    // The size is a power of two, so the address wraps onto the chip.
    address &= size() - 1;
    if (config_.kind == FlashChipConfig::Kind::Intel) return intelRead(address);
    if (busyReads_ > 0) {
        if (!config_.neverReady) --busyReads_;
        toggle_ ^= 0x40;
        // DQ6 flips on each read and DQ7 is the complement of the final data's bit 7. After
        // programming 0x80, the reads give 0x40, 0x00, 0x40 and so on.
        return static_cast<uint8_t>((~busyData_ & 0x80) | toggle_);
    }
    // In autoselect, odd addresses give the device ID and even addresses the manufacturer ID.
    if (autoselect_) return (address & 1) ? config_.deviceId : config_.manufacturerId;
    return cells_[address];
}

void FlashChip::eraseSectorAt(uint32_t address) {
    // A locked sector is left untouched without any error, but the caller still counts the erase
    // and starts the busy period.
    if (locked(address)) return;
    const auto [start, length] = sectorOf(address);
    std::fill(cells_.begin() + start, cells_.begin() + start + length, 0xFF);
    for (auto [at, value] : config_.stuck)
        if (at >= start && at < start + length) cells_[at] = value;
}

void FlashChip::write(uint32_t address, uint8_t data) {
    address &= size() - 1;
    if (config_.kind == FlashChipConfig::Kind::Intel) return intelWrite(address, data);
    if (busyReads_ > 0) return;                     // ignored while an operation runs
    // In the Program state, 0xF0 is the data to be programmed and not a reset.
    if (data == 0xF0 && state_ != State::Program) { // reset from any state but a program's data
        state_ = State::Read;
        autoselect_ = false;
        return;
    }
    switch (state_) {
    case State::Read:
    case State::Autoselect:
        // A wrong first cycle keeps the state as it was, so autoselect survives a stray write.
        state_ = Unlock(address, 0x5555, data, 0xAA) ? State::Unlock1 : state_;
        break;
    case State::Unlock1:
        state_ = Unlock(address, 0x2AAA, data, 0x55) ? State::Unlock2 : State::Read;
        break;
    case State::Unlock2:
        state_ = State::Read;
        // The command cycle must also be at 0x5555; any other address or command byte returns to
        // Read.
        if ((address & 0x7FFF) != 0x5555) break;
        if (data == 0xA0) state_ = State::Program;
        if (data == 0x80) state_ = State::EraseSetup;
        if (data == 0x90) autoselect_ = true, state_ = State::Autoselect;
        break;
    case State::Program:
        if (!locked(address)) program(address, data);
        ++programs_;
        // The status uses the cell as it ends up, so a locked or stuck cell shows its stored bit 7
        // on DQ7, not the one written.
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
        // The sector erase's final cycle may be at any address; that address chooses the sector.
        if (data == 0x30) {
            eraseSectorAt(address);
        } else if (data == 0x10 && (address & 0x7FFF) == 0x5555) {
            // Steps sector by sector; taking the max with 1 keeps the loop moving even on a
            // zero-length sector.
            for (uint32_t start = 0; start < size(); start += std::max(sectorOf(start).second, 1u))
                eraseSectorAt(start);
        } else {
            // Any other final byte returns to Read, with no count and no busy period.
            break;
        }
        ++erases_;
        startBusy(0xFF);
        break;
    }
}

} // namespace qlbsim

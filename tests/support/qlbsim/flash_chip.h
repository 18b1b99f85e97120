#pragma once
// A JEDEC-style parallel NOR flash on the simulated board's code bus: the AMD/SST command set
// (unlock 0x5555/0xAA, 0x2AAA/0x55; 0xA0 program; 0x80 .. 0x30 sector erase, 0x80 .. 0x10 chip erase;
// 0x90 autoselect; 0xF0 reset). While an operation runs, every read returns the status byte
// (DQ7 the complement of the data's bit 7, DQ6 toggling) for a configurable number of reads.
// The Intel kind speaks the Intel command set instead (flash_chip_intel.cpp): 0xFF read array, 0x90
// identifier, 0x40 program, 0x20/0xD0 block erase, 0x70 status (SR.7 ready), 0x50 clear status,
// 0x60/0x01 block lock and 0x60/0xD0 unlock; a locked block refuses program and erase.

#include <cstdint>
#include <utility>
#include <vector>

namespace qlbsim {

// A lock command the chip carried out: the block's start and whether it is locked now.
struct LockChange {
    uint32_t start;
    bool locked;
    bool operator==(const LockChange &) const = default;
};

struct FlashChipConfig {
    uint8_t manufacturerId = 0xBF;
    uint8_t deviceId = 0xB5;
    unsigned addressBits = 17;           // spans 2^addressBits bytes
    std::vector<uint32_t> sectorSizes{}; // from address 0; empty: 4 KB sectors throughout
    unsigned busyReads = 3;              // reads that see the status after a program or erase
    // Faults and the command set.
    enum class Kind { Jedec, Intel } kind = Kind::Jedec;
    bool neverReady = false;                           // an operation never ends
    std::vector<std::pair<uint32_t, uint8_t>> stuck{}; // cells that always hold their value
    std::vector<uint32_t> lockedSectors{};             // addresses inside sectors locked at start
};

class FlashChip {
  public:
    explicit FlashChip(FlashChipConfig config);

    uint32_t size() const { return static_cast<uint32_t>(cells_.size()); }
    uint8_t read(uint32_t address); // a bus read (status while busy)
    void write(uint32_t address, uint8_t data);
    bool busy() const { return busyReads_ > 0; }
    void finish() { // let a running operation complete
        if (!config_.neverReady) busyReads_ = 0;
    }

    const std::vector<uint8_t> &cells() const { return cells_; }
    std::vector<uint8_t> &cells() { return cells_; }
    unsigned programCount() const { return programs_; }
    unsigned eraseCount() const { return erases_; }
    // The lock bits: the starts of the locked sectors in ascending order, and every lock command
    // taken (also one that left the bit as it was), oldest first.
    const std::vector<uint32_t> &lockedSectors() const { return lockedStarts_; }
    const std::vector<LockChange> &lockChanges() const { return lockChanges_; }

  private:
    enum class State { Read, Unlock1, Unlock2, Program, EraseSetup, EraseUnlock1, EraseUnlock2, Autoselect };
    void startBusy(uint8_t finalData);
    void eraseSectorAt(uint32_t address);
    // The sector holding `address`: its start and length.
    std::pair<uint32_t, uint32_t> sectorOf(uint32_t address) const;
    bool locked(uint32_t address) const;
    void lock(uint32_t start);
    void program(uint32_t address, uint8_t data);
    uint8_t intelRead(uint32_t address);
    void intelWrite(uint32_t address, uint8_t data);

    FlashChipConfig config_;
    std::vector<uint8_t> cells_;
    State state_ = State::Read;
    bool autoselect_ = false;
    unsigned busyReads_ = 0;
    uint8_t busyData_ = 0;
    uint8_t toggle_ = 0;
    unsigned programs_ = 0, erases_ = 0;
    std::vector<uint32_t> lockedStarts_; // sector starts, ascending
    std::vector<LockChange> lockChanges_;
    // Intel kind: what reads show, the command awaiting its second cycle, the status register.
    enum class IntelMode { Array, Identifier, Status } intelMode_ = IntelMode::Array;
    uint8_t intelPending_ = 0;
    uint8_t status_ = 0x80;
};

} // namespace qlbsim

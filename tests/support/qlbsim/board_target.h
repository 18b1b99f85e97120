#pragma once
// The target behind the simulated board's debug IP: memories, PC and single instructions.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qlbsim {

// The memory spaces of the data breakpoints.
enum class Space : uint8_t { Idm, Sfr, Xdm };

class BoardTarget {
  public:
    virtual ~BoardTarget() = default;

    virtual void reset() = 0; // CPU reset: PC 0, SFRs to their reset values
    virtual uint8_t readCode(uint32_t address) = 0;
    virtual void writeCode(uint32_t address, uint8_t value) = 0;
    virtual uint8_t readIdm(uint8_t address) = 0; // indirect addressing 0x00..0xFF
    virtual void writeIdm(uint8_t address, uint8_t value) = 0;
    virtual uint8_t readSfr(uint8_t address) = 0; // 0x80..0xFF
    virtual void writeSfr(uint8_t address, uint8_t value) = 0;
    virtual uint8_t readXdm(uint32_t address) = 0;
    virtual void writeXdm(uint32_t address, uint8_t value) = 0;
    virtual uint32_t pc() = 0;
    virtual void setPc(uint32_t pc) = 0;
    // Executes the instruction at the PC.
    virtual void step() = 0;
    // Whether the last step read (write false) or wrote the location.
    virtual bool accessed(Space space, uint32_t address, bool write) = 0;
    // The code byte at the address as bank `bank` holds it, whichever bank is selected (a board wired
    // for banking, CoreTarget::wireBanks); a board without banks has its one code memory.
    virtual uint8_t readBankCode(unsigned bank, uint32_t address) {
        (void)bank;
        return readCode(address);
    }
};

// A 24-bit memory whose 64 KB pages come into being when first written; unwritten bytes read 0.
class SparseMemory {
  public:
    uint8_t get(uint32_t address) const {
        const auto &page = pages_[(address >> 16) & 0xFF];
        return page ? (*page)[address & 0xFFFF] : 0;
    }
    void set(uint32_t address, uint8_t value) {
        auto &page = pages_[(address >> 16) & 0xFF];
        if (!page) page = std::make_unique<std::array<uint8_t, 0x10000>>();
        (*page)[address & 0xFFFF] = value;
    }

  private:
    std::array<std::unique_ptr<std::array<uint8_t, 0x10000>>, 256> pages_;
};

// Plain memories without an instruction set: every instruction is one byte that does nothing.
// Enough for the protocol, breakpoint-planting and flash tests; the instruction-set simulator
// backs the board where programs must run.
class MemoryTarget : public BoardTarget {
  public:
    MemoryTarget();
    void reset() override;
    uint8_t readCode(uint32_t address) override { return code_.get(address); }
    void writeCode(uint32_t address, uint8_t value) override { code_.set(address, value); }
    uint8_t readIdm(uint8_t address) override { return idm_[address]; }
    void writeIdm(uint8_t address, uint8_t value) override { idm_[address] = value; }
    uint8_t readSfr(uint8_t address) override { return sfr_[address & 0x7F]; }
    void writeSfr(uint8_t address, uint8_t value) override { sfr_[address & 0x7F] = value; }
    uint8_t readXdm(uint32_t address) override { return xdm_.get(address); }
    void writeXdm(uint32_t address, uint8_t value) override { xdm_.set(address, value); }
    uint32_t pc() override { return pc_; }
    void setPc(uint32_t pc) override { pc_ = pc & kMask; }
    void step() override { pc_ = (pc_ + 1) & kMask; }
    bool accessed(Space, uint32_t, bool) override { return false; }

  private:
    static constexpr uint32_t kMask = 0xFFFFFF;
    SparseMemory code_, xdm_;
    uint8_t idm_[256] = {}, sfr_[128] = {};
    uint32_t pc_ = 0;
};

} // namespace qlbsim

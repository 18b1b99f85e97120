#pragma once
// The board's target run by the debugger's own instruction-set simulator. The simulator's state is
// global, so there is one such target per process: qlbsim, or a test that does not use the model's
// globals as a mirror of the target.

#include "tests/support/qlbsim/board_target.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qlbsim {

// A board wired for code banking: its code bus has 16 address lines (bits 16 to 23 of a board address
// are not wired), the bank area [areaStart, areaEnd) holds one bank at a time, and the rest is the
// common area that every bank shares. Bank i is selected by the value selectValues[i] in the SFR
// selectSfr, as the simulator follows its bank-select register: a value that no bank has leaves the
// bank as it was; of several banks with one value the last is selected.
struct BankWiring {
    uint8_t selectSfr = 0x90;
    uint32_t areaStart = 0x8000, areaEnd = 0x10000;
    std::vector<uint8_t> selectValues;
};

class CoreTarget : public BoardTarget {
  public:
    // Starts the model afresh with the built-in 8052 core of the architecture (0..3).
    explicit CoreTarget(uint8_t architecture);

    // Loads an Intel HEX image into code memory; false with the reader's message.
    bool loadProgram(const std::string &path, std::string &error);
    // Opens a project as the debugger opens a simulator project: its core, peripherals, features and
    // program (`coreDir` empty: the installation's core descriptions); false with the message.
    bool openProject(const std::string &project, const std::string &coreDir, std::string &error);
    // Wires the board for banking (an 8051 core: a 16-bit code bus). Every bank starts with the code
    // loaded so far. false with the reason when the wiring or the core does not allow it. A project that
    // banks (its BANKING section) wires the board by itself, as the simulator banks: its register and
    // select values, and every bank a whole 64 KB (no common area).
    bool wireBanks(const BankWiring &wiring, std::string &error);
    // Whether the board banks its code (wireBanks, or a project that banks).
    bool banked() const { return area_.has_value(); }

    void reset() override;
    uint8_t readCode(uint32_t address) override;
    void writeCode(uint32_t address, uint8_t value) override;
    uint8_t readIdm(uint8_t address) override;
    void writeIdm(uint8_t address, uint8_t value) override;
    uint8_t readSfr(uint8_t address) override;
    void writeSfr(uint8_t address, uint8_t value) override;
    uint8_t readXdm(uint32_t address) override;
    void writeXdm(uint32_t address, uint8_t value) override;
    uint32_t pc() override;
    void setPc(uint32_t pc) override;
    void step() override;
    bool accessed(Space space, uint32_t address, bool write) override;
    uint8_t readBankCode(unsigned bank, uint32_t address) override;

  private:
    bool inArea(uint32_t address) const { return address >= area_->first && address < area_->second; }
    // The bank area of a banked board, [first, second) of the 16-bit code space.
    std::optional<std::pair<uint32_t, uint32_t>> area_;
};

} // namespace qlbsim

#pragma once
// The board's target run by the debugger's own instruction-set simulator. The simulator's state is
// global, so there is one such target per process: qlbsim, or a test that does not use the model's
// globals as a mirror of the target.

#include "tests/support/qlbsim/board_target.h"

#include <string>

namespace qlbsim {

class CoreTarget : public BoardTarget {
  public:
    // Starts the model afresh with the built-in 8052 core of the architecture (0..3).
    explicit CoreTarget(uint8_t architecture);

    // Loads an Intel HEX image into code memory; false with the reader's message.
    bool loadProgram(const std::string &path, std::string &error);
    // Opens a project as the debugger opens a simulator project: its core, peripherals, features and
    // program (`coreDir` empty: the installation's core descriptions); false with the message.
    bool openProject(const std::string &project, const std::string &coreDir, std::string &error);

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
};

} // namespace qlbsim

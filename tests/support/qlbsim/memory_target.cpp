/*
 * Puts the memory-only target in its reset state: PC 0 and all SFRs 0, except SP and the four port
 * latches.
 */
#include "tests/support/qlbsim/board_target.h"

#include <algorithm>

namespace qlbsim {

MemoryTarget::MemoryTarget() {
    reset();
}

void MemoryTarget::reset() {
    pc_ = 0;
    std::fill(std::begin(sfr_), std::end(sfr_), 0);
    sfr_[0x81 - 0x80] = 0x07; // SP
    for (uint8_t port : {0x80, 0x90, 0xA0, 0xB0})
        sfr_[port - 0x80] = 0xFF;
}

} // namespace qlbsim

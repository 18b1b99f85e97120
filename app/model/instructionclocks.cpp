/*
 * Counts an instruction's clocks: the configured table's entry (0 when none), plus program wait
 * states from WTST's low three bits per code byte, one extra clock in the conditional cases below,
 * and CKCON's low three bits for a MOVX when xdata wait states apply.
 */
#include "app/model/instructionclocks.h"

#include <cstddef>

#include "app/model/constants.h"
#include "app/model/simconfig.h"
#include "app/model/vars.h"

uint8_t InstructionClocks(uint8_t op) {
    unsigned n = SimConfig.Clocks ? (*SimConfig.Clocks)[op] : 0;

    // Example: a 3-byte instruction with WTST low bits 2 adds 6 clocks.
    if (SimConfig.ProgramWaitStates) n += InstrLength16[op] * (SfrAt(SfrAddrWTST).Value & 7);

    if (SimConfig.ConditionalClocks) {
        const bool carry = (SfrAt(SfrAddrPSW).Value & 0x80) != 0;
        // Destination address of MOV direct,direct (byte 2) and MOV direct,@Ri (byte 1).
        const auto lowRamDestination = [](std::size_t at) {
            const std::vector<uint8_t> &code = CodeMemory.CommandSide();
            // A destination byte past the loaded code adds no clock.
            return at < code.size() && code[at] < 0x80;
        };
        const uint32_t pc = CpuState.Pc;
        // JC (0x40) with CY set and JNC (0x50) with CY clear get the extra clock.
        if ((op == 0x40 && carry) || (op == 0x50 && !carry) ||
            (op == 0x85 && lowRamDestination(std::size_t{pc} + 2)) ||
            ((op == 0x86 || op == 0x87) && lowRamDestination(std::size_t{pc} + 1)))
            n += 1;
    }

    const bool movx = op == 0xE0 || op == 0xE2 || op == 0xE3 || op == 0xF0 || op == 0xF2 || op == 0xF3;
    if (movx && SimConfig.XdataWaitStates) n += SfrAt(SfrAddrCKCON).Value & 7;

    return static_cast<uint8_t>(n);
}

#pragma once
// The decoding engine shared by both instruction sets: one instruction at a code address into its
// whole texts. Dasm51Instruction and Dasm390Instruction run it on the target model and cut the texts
// into a DasmLineType; windows may show the whole operand text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/disasm/DasmOpcodes.h"

namespace dasm {

// The names the chosen core gives its SFRs and SFR bits; an empty name means "show the number".
class SfrNames {
  public:
    virtual ~SfrNames() = default;
    virtual std::string_view SfrName(uint8_t address) const = 0;             // 0x80..0xFF
    virtual std::string_view BitName(uint8_t sfrAddress, int bit) const = 0; // SFR at a multiple of 8
};

struct DecodedInstruction {
    uint32_t Address = 0; // as the caller passed it
    uint32_t Length = 0;  // how far the address advances
    std::string AddrText;
    std::string BytesText;
    std::string Mnemonic;
    std::string Operands; // whole, never cut
};

// A byte outside `code` is never read. An opcode outside it decodes as "UNKN." with the byte text "??"
// and length 1; further bytes outside it show as "??" (in "0x??" where a number is written) and the
// instruction keeps its full length, so a walk over code memory always ends.
void Decode(InstructionSet set, std::span<const uint8_t> code, const SfrNames &names, uint32_t address,
            DecodedInstruction &out);

} // namespace dasm

#pragma once
// Decoding into the DasmLineType record, with the SFR and bit names of the chosen core (CpuState).

#include <cstdint>
#include <span>
#include <string>

#include "app/disasm/DasmDecoder.h"
#include "app/model/VexoTypes.h"

// Capacities of the record's texts; a longer text keeps its first characters.
constexpr size_t kDasmAddrTextWidth = 8;
constexpr size_t kDasmBytesTextWidth = 8;
constexpr size_t kDasmMnemonicWidth = 5;
constexpr size_t kDasmOperandsWidth = 15;

namespace dasm {

// Decodes the instruction at Addr of CodeMemory into Line and advances Addr by its length. When
// wholeOperands is given it receives the operand text before it is cut to the record's width.
void DecodeIntoLine(InstructionSet set, uint32_t &Addr, DasmLineType &Line, std::string *wholeOperands);
// The same on the bytes `code` (a copy of code memory a window keeps).
void DecodeIntoLine(InstructionSet set, std::span<const uint8_t> code, uint32_t &Addr, DasmLineType &Line,
                    std::string *wholeOperands);

} // namespace dasm

// The operand text of a listed record as a window shows it: the record's own text, or, when that
// text fills the record's width, the whole text decoded anew from CodeMemory at the record's address
// by the decoder that made the record (as long as the code there is still the same).
std::string DasmWholeOperands(const DasmLineType &Line);

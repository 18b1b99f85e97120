#pragma once
// The 80390 decoder (24-bit code addresses) and its listing of the whole code memory.

#include <cstdint>
#include <string>

#include "app/model/VexoTypes.h"

// Decodes the 80390 instruction at Addr of CodeMemory into Line, with the chosen core's SFR and bit
// names, and advances Addr by its length (1 to 4). Never reads outside CodeMemory.
void Dasm390Instruction(uint32_t &Addr, DasmLineType &Line);
// The same, and WholeOperands receives the operand text before it is cut to the record's 15 characters.
void Dasm390Instruction(uint32_t &Addr, DasmLineType &Line, std::string &WholeOperands);

// Lists the whole CodeMemory into a new listing file and returns its name (see DasmFile.h).
std::string Dasm390File();
std::string Dasm390File(const std::string &FileName);

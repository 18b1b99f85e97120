/*
 * Binds the shared dasm decoder and listing writer to the Mcs51 instruction set; the overloads
 * differ only in passing WholeOperands or null, and a generated or given file name.
 */
#include "app/disasm/dasm51.h"

#include "app/disasm/DasmFile.h"
#include "app/disasm/DasmLine.h"

void Dasm51Instruction(uint32_t &Addr, DasmLineType &Line) {
    dasm::DecodeIntoLine(dasm::InstructionSet::Mcs51, Addr, Line, nullptr);
}

void Dasm51Instruction(uint32_t &Addr, DasmLineType &Line, std::string &WholeOperands) {
    dasm::DecodeIntoLine(dasm::InstructionSet::Mcs51, Addr, Line, &WholeOperands);
}

std::string Dasm51File() {
    return dasm::WriteListing(dasm::InstructionSet::Mcs51, dasm::NewListingFileName());
}

std::string Dasm51File(const std::string &FileName) {
    return dasm::WriteListing(dasm::InstructionSet::Mcs51, FileName);
}

/*
 * Binds the shared dasm decoder and listing writer to the Ds390 instruction set; the overloads
 * differ only in passing WholeOperands or null, and a generated or given file name.
 */
#include "app/disasm/dasm390.h"

#include "app/disasm/DasmFile.h"
#include "app/disasm/DasmLine.h"

void Dasm390Instruction(uint32_t &Addr, DasmLineType &Line) {
    dasm::DecodeIntoLine(dasm::InstructionSet::Ds390, Addr, Line, nullptr);
}

void Dasm390Instruction(uint32_t &Addr, DasmLineType &Line, std::string &WholeOperands) {
    dasm::DecodeIntoLine(dasm::InstructionSet::Ds390, Addr, Line, &WholeOperands);
}

std::string Dasm390File() {
    return dasm::WriteListing(dasm::InstructionSet::Ds390, dasm::NewListingFileName());
}

std::string Dasm390File(const std::string &FileName) {
    return dasm::WriteListing(dasm::InstructionSet::Ds390, FileName);
}

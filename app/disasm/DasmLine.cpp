#include "app/disasm/DasmLine.h"

#include "app/model/vars.h"

namespace dasm {
namespace {

class CoreSfrNames final : public SfrNames {
  public:
    std::string_view SfrName(uint8_t address) const override { return SfrAt(address).Name; }
    std::string_view BitName(uint8_t sfrAddress, int bit) const override {
        return SfrAt(sfrAddress).Bits[bit].Name;
    }
};

void AssignCut(std::string &field, const std::string &text, size_t width) {
    field.assign(text, 0, width);
}

} // namespace

void DecodeIntoLine(InstructionSet set, uint32_t &Addr, DasmLineType &Line, std::string *wholeOperands) {
    DecodeIntoLine(set, std::span<const uint8_t>(CodeMemory.data(), CodeMemory.size()), Addr, Line,
                   wholeOperands);
}

void DecodeIntoLine(InstructionSet set, std::span<const uint8_t> code, uint32_t &Addr, DasmLineType &Line,
                    std::string *wholeOperands) {
    // Reused per thread so that a listing walk does not allocate per instruction.
    thread_local DecodedInstruction decoded;
    Decode(set, code, CoreSfrNames(), Addr, decoded);
    Line.Address = decoded.Address;
    AssignCut(Line.AddrText, decoded.AddrText, kDasmAddrTextWidth);
    AssignCut(Line.BytesText, decoded.BytesText, kDasmBytesTextWidth);
    AssignCut(Line.Mnemonic, decoded.Mnemonic, kDasmMnemonicWidth);
    AssignCut(Line.Operands, decoded.Operands, kDasmOperandsWidth);
    if (wholeOperands) *wholeOperands = decoded.Operands;
    Addr += decoded.Length;
}

} // namespace dasm

std::string DasmWholeOperands(const DasmLineType &Line) {
    if (Line.Operands.size() < kDasmOperandsWidth) return Line.Operands;
    // The address text tells which decoder made the record: 4 digits 8051, 6 digits 80390.
    const auto set = Line.AddrText.size() == 8 ? dasm::InstructionSet::Ds390 : dasm::InstructionSet::Mcs51;
    uint32_t addr = Line.Address;
    DasmLineType again;
    std::string whole;
    dasm::DecodeIntoLine(set, addr, again, &whole);
    // Code memory changed since the record was made: keep what the record says.
    if (again.BytesText != Line.BytesText || again.Operands != Line.Operands) return Line.Operands;
    return whole;
}

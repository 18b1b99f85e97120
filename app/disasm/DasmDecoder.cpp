#include "app/disasm/DasmDecoder.h"

namespace dasm {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string &s, uint8_t byte) {
    s += kHexDigits[byte >> 4];
    s += kHexDigits[byte & 0x0F];
}

// The code bytes of one instruction; bytes past the end of code memory are absent.
class InstructionBytes {
  public:
    InstructionBytes(std::span<const uint8_t> code, uint32_t address) : code_(code), address_(address) {}

    bool Present(int k) const {
        // The sum is 64-bit, so an address near the top of uint32_t plus an offset cannot wrap
        // back into range.
        uint64_t at = uint64_t(address_) + uint64_t(k);
        return at < code_.size();
    }
    uint8_t At(int k) const { return code_[size_t(address_) + size_t(k)]; }

  private:
    std::span<const uint8_t> code_;
    uint32_t address_;
};

void AppendNumber(std::string &s, const InstructionBytes &bytes, int k) {
    if (bytes.Present(k))
        AppendHex(s, bytes.At(k));
    else
        s += "??";
}

void AppendDirect(std::string &s, const InstructionBytes &bytes, int k, const SfrNames &names) {
    // Only 0x80 and above can be SFR addresses; a lower direct address always prints as a number.
    if (bytes.Present(k) && bytes.At(k) >= 0x80) {
        std::string_view name = names.SfrName(bytes.At(k));
        if (!name.empty()) {
            s += name;
            return;
        }
    }
    s += "0x";
    AppendNumber(s, bytes, k);
}

void AppendBit(std::string &s, const InstructionBytes &bytes, int k, const SfrNames &names) {
    if (bytes.Present(k) && bytes.At(k) >= 0x80) {
        uint8_t x = bytes.At(k);
        // A bit address splits into its SFR and bit: 0xD5 gives SFR 0xD0, bit 5.
        std::string_view name = names.BitName(x & 0xF8, x & 7);
        if (!name.empty()) {
            s += name;
            return;
        }
    }
    s += "0x";
    AppendNumber(s, bytes, k);
}

void Expand(std::string_view tmpl, uint8_t opcode, const InstructionBytes &bytes, const SfrNames &names,
            std::string &out) {
    for (size_t i = 0; i < tmpl.size(); ++i) {
        char c = tmpl[i];
        // A '{' with no closing '}' is copied as plain text.
        size_t close = c == '{' ? tmpl.find('}', i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += c;
            continue;
        }
        std::string_view key = tmpl.substr(i + 1, close - i - 1);
        i = close;
        char kind = key[0];
        // An optional digit after the kind is the byte offset: "{h1}" prints byte 1 in hex, and
        // "{h}" prints byte 0.
        int k = key.size() > 1 ? key[1] - '0' : 0;
        // For opcode 0xE9, 'n' writes '1' from the low three bits, 'i' writes '1' from the low bit
        // and 'p' writes '7' from the top three bits. An unknown kind writes nothing.
        switch (kind) {
        case 'h':
            AppendNumber(out, bytes, k);
            break;
        case 'd':
            AppendDirect(out, bytes, k, names);
            break;
        case 'b':
            AppendBit(out, bytes, k, names);
            break;
        case 'n':
            out += char('0' + (opcode & 7));
            break;
        case 'i':
            out += char('0' + (opcode & 1));
            break;
        case 'p':
            out += char('0' + (opcode >> 5));
            break;
        }
    }
}

} // namespace

void Decode(InstructionSet set, std::span<const uint8_t> code, const SfrNames &names, uint32_t address,
            DecodedInstruction &out) {
    out.Address = address;
    out.AddrText.assign("0x");
    // A Ds390 address text has three bytes and the others have two: address 0x012345 gives
    // "0x012345" or "0x2345".
    if (set == InstructionSet::Ds390) AppendHex(out.AddrText, uint8_t(address >> 16));
    AppendHex(out.AddrText, uint8_t(address >> 8));
    AppendHex(out.AddrText, uint8_t(address));
    out.BytesText.clear();
    out.Operands.clear();

    InstructionBytes bytes(code, address);
    if (!bytes.Present(0)) {
        out.Length = 1;
        out.BytesText.assign("??");
        out.Mnemonic.assign("UNKN.");
        return;
    }
    uint8_t opcode = bytes.At(0);
    const OpcodeEntry &entry = OpcodeInfo(set, opcode);
    out.Length = entry.Length;
    for (int k = 0; k < entry.Length; ++k)
        AppendNumber(out.BytesText, bytes, k);
    out.Mnemonic.assign(entry.Mnemonic);
    Expand(entry.Operands, opcode, bytes, names, out.Operands);
}

} // namespace dasm

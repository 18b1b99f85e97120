/*
 * Drives the s51 simulator as an outside disassembler. It writes a code image as an Intel HEX
 * file, runs s51 in batch mode on a script of dc commands, and parses the listed lines into DcLine
 * records. Disassemble asks for one instruction per given address and DisassembleRange for a walk
 * from start to end. Both go through RunCommands, which works in its own temporary folder and
 * removes it afterwards. ToOurNotation and OperandsMatch then bring s51's text to our notation so
 * tests can compare instruction by instruction.
 */
#include "tests/disasm/S51Reference.h"

#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace s51 {
namespace {

namespace fs = std::filesystem;

// Two upper-case hex digits of the low byte; the 3-byte buffer holds both digits and the
// terminating zero.
std::string HexByte(unsigned v) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

// One Intel HEX record: count, 16-bit address high byte first, type, data, then the checksum, the
// two's complement of the byte sum. For type 4 with data {0x00, 0x01} at address 0 the sum is 2 +
// 4 + 1 = 7 and the checksum byte is -7 & 0xFF = 0xF9, giving ":020000040001F9".
std::string HexRecord(unsigned type, unsigned address, const uint8_t *data, size_t n) {
    std::vector<uint8_t> rec = {uint8_t(n), uint8_t(address >> 8), uint8_t(address), uint8_t(type)};
    rec.insert(rec.end(), data, data + n);
    unsigned sum = 0;
    std::string line = ":";
    for (uint8_t b : rec) {
        line += HexByte(b);
        sum += b;
    }
    return line + HexByte(-sum) + "\n";
}

// Writes the image in data records of at most 16 bytes, each at its offset within a 64 KiB
// segment. When an offset enters a new segment, a type 4 record first sets the upper 16 address
// bits; none is written for the first segment because upper starts at 0. An image of 0x10010 bytes
// thus gets one type 4 record with 0x0001 before its last data record at offset 0x0000.
void WriteIntelHex(const fs::path &path, const std::vector<uint8_t> &image) {
    std::ofstream out(path);
    unsigned upper = 0;
    for (size_t at = 0; at < image.size(); at += 16) {
        if ((at >> 16) != upper) {
            upper = unsigned(at >> 16);
            uint8_t ext[2] = {uint8_t(upper >> 8), uint8_t(upper)};
            out << HexRecord(4, 0, ext, 2);
        }
        // The last record is shorter when the image size is not a multiple of 16.
        out << HexRecord(0, unsigned(at & 0xFFFF), image.data() + at,
                         std::min<size_t>(16, image.size() - at));
    }
    // End-of-file record, whose checksum never changes.
    out << ":00000001FF\n";
}

// The script loads the HEX file, runs the given commands and quits. Returns nothing when no
// temporary folder can be made or no output line matches the listing pattern; a shell error about
// a missing s51 matches no line either.
std::optional<std::vector<DcLine>> RunCommands(const std::string &cpu, const std::vector<uint8_t> &image,
                                               const std::string &commands) {
    std::string pattern = (fs::temp_directory_path() / "vexo-s51-XXXXXX").string();
    // mkdtemp replaces the XXXXXX of the writable string in place, so pattern then names the
    // created folder.
    if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    fs::path dir = pattern;
    WriteIntelHex(dir / "code.ihx", image);
    {
        std::ofstream cmd(dir / "commands");
        cmd << "file \"" << (dir / "code.ihx").string() << "\"\n" << commands << "quit\n";
    }
    // Batch mode with a 60-second limit and no input; stderr is merged into the output, and the
    // parser below skips every line that is not a listing line.
    std::string shell =
        "timeout 60 s51 -b -t " + cpu + " -C '" + (dir / "commands").string() + "' </dev/null 2>&1";
    std::string output;
    if (FILE *pipe = popen(shell.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
            output.append(buf, n);
        pclose(pipe);
    }
    // The folder is removed whether or not s51 ran.
    fs::remove_all(dir);

    // "0x0004  ? 01 12    AJMP   0x0012": address, bytes in lower case, mnemonic, operands.
    static const std::regex kLine(R"(^0x([0-9a-f]+) +\?? *((?:[0-9a-f]{2} )+) *(\S+) *(.*?) *$)");
    // A listing line is an address, an optional "?" marker, byte pairs each followed by a blank,
    // the mnemonic, and the rest as operands, whose trailing blanks the lazy match leaves out.
    std::vector<DcLine> lines;
    std::istringstream in(output);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, kLine)) continue;
        DcLine line;
        line.Address = uint32_t(std::stoul(m[1], nullptr, 16));
        // Byte pairs lose their separating blanks and become upper case, matching our BytesText.
        for (char c : m[2].str())
            if (c != ' ') line.Bytes += char(std::toupper(static_cast<unsigned char>(c)));
        line.Mnemonic = m[3];
        line.Operands = m[4];
        lines.push_back(line);
    }
    if (lines.empty()) return std::nullopt;
    return lines;
}

std::string Upper(std::string s) {
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Upper-case digits, "0x" kept lower case.
std::string HexUpper(const std::string &text) {
    std::string s = Upper(text);
    // Everything is upper-cased first, then the x of each "0X" is lowered again: "0xab" becomes
    // "0xAB".
    for (size_t at = s.find("0X"); at != std::string::npos; at = s.find("0X", at))
        s[at + 1] = 'x';
    return s;
}

// digits is only a minimum width: Hex(0x12, 1) gives "0x12", Hex(0x12, 4) gives "0x0012".
std::string Hex(uint32_t value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
    return buf;
}

// Splits at commas and keeps the blank after each one: "A, #0x05" gives "A" and " #0x05".
std::vector<std::string> Split(const std::string &operands) {
    std::vector<std::string> parts;
    if (operands.empty()) return parts;
    std::string part;
    std::istringstream in(operands);
    while (std::getline(in, part, ','))
        parts.push_back(part);
    return parts;
}

} // namespace

std::optional<std::vector<DcLine>> Disassemble(const std::string &cpu, const std::vector<uint8_t> &image,
                                               const std::vector<uint32_t> &addresses) {
    std::string commands;
    // Start and end are the same address, so each dc command lists only the instruction there.
    for (uint32_t a : addresses)
        commands += "dc " + Hex(a, 1) + " " + Hex(a, 1) + "\n";
    return RunCommands(cpu, image, commands);
}

std::optional<std::vector<DcLine>> DisassembleRange(const std::string &cpu, const std::vector<uint8_t> &image,
                                                    uint32_t start, uint32_t end) {
    return RunCommands(cpu, image, "dc " + Hex(start, 1) + " " + Hex(end, 1) + "\n");
}

Rewritten ToOurNotation(const DcLine &line, uint8_t opcode, uint32_t length, bool ds390) {
    static const std::set<std::string> kRelative = {"SJMP", "JC",  "JNC", "JZ",   "JNZ",
                                                    "JB",   "JNB", "JBC", "CJNE", "DJNZ"};
    static const std::regex kNamedBit(R"(^0x[0-9a-f]{2}0x[0-9a-f]{2} <(\w+)>\.([0-7])$)");
    static const std::regex kNamedDirect(R"(^0x([0-9a-f]{2}) <(\w+)>$)");

    Rewritten out;
    out.Mnemonic = line.Mnemonic == "-" ? "UNKN." : line.Mnemonic;
    const std::string &mn = out.Mnemonic;
    std::vector<std::string> ops = Split(line.Operands);
    // Each operand is rewritten on its own; a leading "/" is taken off before matching and put
    // back afterwards, so complemented bits are named like plain ones.
    for (std::string &op : ops) {
        const bool complement = op.rfind("/", 0) == 0; // "/bit" of ANL C and ORL C
        if (complement) op.erase(0, 1);
        std::smatch m;
        if (std::regex_match(op, m, kNamedBit))
            op = m[1].str() + "." + m[2].str();
        else if (std::regex_match(op, m, kNamedDirect))
            op = (mn == "PUSH" || mn == "POP") ? "0x" + Upper(m[1]) : m[2].str();
        else if (op == "@A+DPTR")
            op = "@A + DPTR";
        else if (op == "@A+PC")
            op = "@A + PC";
        else
            op = HexUpper(op);
        if (complement) op.insert(0, "/");
    }
    // Reads the hex digits after the first "0x" of an operand, so a "#" before a MOV DPTR value
    // falls away here.
    auto number = [](const std::string &op) {
        return uint32_t(std::stoul(op.substr(op.find("0x") + 2), nullptr, 16));
    };
    if (!ops.empty()) {
        std::string &last = ops.back();
        // Only the last operand carries a target or a wide value. Relative example: SJMP at
        // 0x0000, 2 bytes long, to 0x0003 gives (3 - 2) & 0xFF = "0x01"; a target of 0x0000 gives
        // (0 - 2) & 0xFF = "0xFE".
        if (kRelative.count(mn)) {
            uint32_t next = line.Address + length;
            last = Hex((number(last) - next) & 0xFF, 2);
        } else if (mn == "AJMP" || mn == "ACALL") {
            // An 8051 AJMP to 0x0812 keeps 0x812 & 0x7FF = 0x012, printed "0x012".
            last = ds390 ? Hex(number(last) & 0x7FFFF, 5) : Hex(number(last) & 0x7FF, 3);
        } else if (mn == "LJMP" || mn == "LCALL" || (opcode == 0x90 && mn == "MOV")) {
            last = Hex(number(last), ds390 ? 6 : 4);
        }
    }
    for (size_t k = 0; k < ops.size(); ++k)
        out.Operands += (k ? ", " : "") + ops[k];
    return out;
}

// The operand counts must agree. Each pair must then be equal once the blank after each comma is
// dropped, or ours must be "0x0n" where s51 wrote "Rn", for example "0x05" against "R5".
bool OperandsMatch(const std::string &ours, const std::string &rewritten) {
    std::vector<std::string> a = Split(ours), b = Split(rewritten);
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        std::string x = k ? a[k].substr(1) : a[k]; // the blank after each comma
        std::string y = k ? b[k].substr(1) : b[k];
        bool registerName = y.size() == 2 && y[0] == 'R' && x == std::string("0x0") + y[1];
        if (x != y && !registerName) return false;
    }
    return true;
}

} // namespace s51

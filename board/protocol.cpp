/*
 * Builds the QLB's request packets and decodes its replies, touching no pipe. Request addresses
 * are big-endian: three bytes for code and xdata transfers, one byte otherwise. Reply PCs are
 * little-endian. The Firmware class from ClassifyFirmware picks the layout of block-write headers
 * and flash-control packets.
 */
#include "board/protocol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace board {

namespace {

bool HasLongAddress(Command cmd) {
    return cmd == CMD_READ_CODE || cmd == CMD_READ_XDATA || cmd == CMD_WRITE_CODE || cmd == CMD_WRITE_XDATA;
}

// Other commands keep only the low byte: address 0x1234 goes out as 0x34.
void PutAddress(Bytes &out, Command cmd, uint32_t address) {
    if (HasLongAddress(cmd))
        PutAddress24(out, address);
    else
        out.push_back(static_cast<uint8_t>(address));
}

uint32_t Address24(ByteView b, size_t at) {
    return uint32_t(b[at]) << 16 | uint32_t(b[at + 1]) << 8 | b[at + 2];
}

void PutBreakpoint(uint8_t *out, const HardBreakpoint &bp) {
    out[0] = bp.mode();
    out[1] = bp.data;
}

// Inverse of HardBreakpoint::mode: bits 0 to 3 give read, write, data read and data write; higher
// bits are dropped.
HardBreakpoint ModeToBreakpoint(uint8_t mode, uint8_t data, uint32_t address) {
    HardBreakpoint bp;
    bp.read = mode & 1;
    bp.write = mode & 2;
    bp.dataRead = mode & 4;
    bp.dataWrite = mode & 8;
    bp.data = data;
    bp.address = address;
    return bp;
}

} // namespace

Firmware ClassifyFirmware(std::string_view version, VersionRule rule) {
    // The two rules can disagree: "10.0" reads 10.0 under Numeric and counts as current, but as
    // text it compares below "3.05" ('1' < '3') and counts as older.
    if (rule == VersionRule::Numeric)
        return FirmwareNumber(version) >= FirmwareNumber("3.05") ? Firmware::Current : Firmware::Older;
    // char_traits<char> compares like memcmp; a prefix is the smaller text.
    return version.compare("3.05") >= 0 ? Firmware::Current : Firmware::Older;
}

double FirmwareNumber(std::string_view version) {
    // Only four characters count, so "3.056" reads 3.05; text that does not start with a number
    // reads 0 and classes as older.
    std::string text(version.substr(0, 4));
    text.resize(std::strlen(text.c_str())); // the characters up to an embedded zero
    return std::strtod(text.c_str(), nullptr);
}

void PutAddress24(Bytes &out, uint32_t address) {
    out.push_back(static_cast<uint8_t>(address >> 16));
    out.push_back(static_cast<uint8_t>(address >> 8));
    out.push_back(static_cast<uint8_t>(address));
}

uint8_t LinkClockDivider(uint32_t clockMhz, bool capAt635) {
    // The smallest n >= 1 with clock / (2n) <= 2.5, searched downwards from the clock (vexo caps the
    // clock at 635 MHz) or from at most 636 (the driver, uncapped): ceil(f/5), at most 637.
    uint32_t f = capAt635 ? std::min<uint32_t>(clockMhz, 635) : clockMhz;
    // For example, 48 MHz gives n = (48+4)/5 = 10, and 48/20 = 2.4 <= 2.5; a clock of 0 takes n =
    // 1.
    uint32_t n = f == 0 ? 1 : std::min<uint32_t>((f + 4) / 5, 637);
    // The request byte cannot carry more; wrapping would pick a fast link clock for a slow target.
    return static_cast<uint8_t>(std::min<uint32_t>(n, 255));
}

// Eight bytes in a fixed order: command, link type, the IR and DR prefix and postfix counts,
// divider, then the extended-core flag.
Bytes IdentifyRequest(const IdentifyFields &f) {
    return {CMD_IDENTIFY, static_cast<uint8_t>(f.link),
            f.irPrefix,   f.irPostfix,
            f.drPrefix,   f.drPostfix,
            f.divider,    static_cast<uint8_t>(f.extendedCore ? 1 : 0)};
}

Bytes CommandRequest(Command cmd) {
    return {cmd};
}

Bytes ReadRequest(Command cmd, uint32_t address, uint8_t count) {
    Bytes out{cmd};
    PutAddress(out, cmd, address);
    out.push_back(count);
    return out;
}

Bytes WriteRequest(Command cmd, uint32_t address, ByteView data) {
    Bytes out{cmd};
    PutAddress(out, cmd, address);
    size_t n = std::min<size_t>(data.size(), 255);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data.begin(), data.begin() + n);
    return out;
}

Bytes WritePcRequest(uint32_t pc) {
    Bytes out{CMD_WRITE_PC};
    PutAddress24(out, pc);
    return out;
}

Bytes RunToRequest(uint32_t address) {
    Bytes out{CMD_RUN_TO};
    PutAddress24(out, address);
    return out;
}

Bytes StreamCodeRequest(uint32_t address) {
    Bytes out{CMD_STREAM_CODE};
    PutAddress24(out, address);
    return out;
}

// Older firmware also gets the length as three more bytes; the current header carries only the
// address.
Bytes BlockWriteHeader(Firmware fw, uint32_t address, uint32_t length) {
    Bytes out{CMD_WRITE_CODE_BLOCK};
    PutAddress24(out, address);
    if (fw == Firmware::Older) PutAddress24(out, length);
    return out;
}

// Each piece stays within pieceSize and never crosses a multiple of boundary (0 means no
// boundary). RemainderFirst sends the odd part first: count 10 with piece 4 gives 2, 4, 4. Address
// 0xFE, count 4, piece 4 and boundary 0x100 give 2 bytes at 0xFE, then 2 at 0x100.
std::vector<TransferPiece> SplitTransfer(uint32_t address, uint32_t count, uint32_t pieceSize,
                                         PieceOrder order, uint32_t boundary) {
    std::vector<TransferPiece> pieces;
    if (pieceSize == 0) return pieces;
    while (count > 0) {
        uint32_t n = std::min(count, pieceSize);
        if (order == PieceOrder::RemainderFirst && count % pieceSize != 0) n = count % pieceSize;
        if (boundary != 0) n = std::min<uint64_t>(n, boundary - address % boundary);
        pieces.push_back({address, n});
        address += n;
        count -= n;
    }
    return pieces;
}

uint8_t HardBreakpoint::mode() const {
    return static_cast<uint8_t>((read ? 1 : 0) | (write ? 2 : 0) | (dataRead ? 4 : 0) | (dataWrite ? 8 : 0));
}

// Flags byte: bit 0 is the PC breakpoint enable and bit 1 is JTAG. Then come the 24-bit PC and,
// for idm, sfr and xdm in turn, mode, data and address: one address byte for idm and sfr, three
// for xdm.
std::array<uint8_t, 16> HardBreakpointBlock(const HardBreakpointSet &s) {
    std::array<uint8_t, 16> b{};
    b[0] = CMD_SET_BREAKPOINTS;
    b[1] = static_cast<uint8_t>((s.pcEnabled ? 1 : 0) | (s.jtag ? 2 : 0));
    b[2] = static_cast<uint8_t>(s.pcAddress >> 16);
    b[3] = static_cast<uint8_t>(s.pcAddress >> 8);
    b[4] = static_cast<uint8_t>(s.pcAddress);
    PutBreakpoint(&b[5], s.idm);
    b[7] = static_cast<uint8_t>(s.idm.address);
    PutBreakpoint(&b[8], s.sfr);
    b[10] = static_cast<uint8_t>(s.sfr.address);
    PutBreakpoint(&b[11], s.xdm);
    b[13] = static_cast<uint8_t>(s.xdm.address >> 16);
    b[14] = static_cast<uint8_t>(s.xdm.address >> 8);
    b[15] = static_cast<uint8_t>(s.xdm.address);
    return b;
}

// Exact inverse of HardBreakpointBlock for a 16-byte block led by the command; address bits the
// block cannot hold come back as 0.
std::optional<HardBreakpointSet> DecodeHardBreakpointBlock(ByteView b) {
    if (b.size() != 16 || b[0] != CMD_SET_BREAKPOINTS) return std::nullopt;
    HardBreakpointSet s;
    s.pcEnabled = b[1] & 1;
    s.jtag = b[1] & 2;
    s.pcAddress = Address24(b, 2);
    s.idm = ModeToBreakpoint(b[5], b[6], b[7]);
    s.sfr = ModeToBreakpoint(b[8], b[9], b[10]);
    s.xdm = ModeToBreakpoint(b[11], b[12], Address24(b, 13));
    return s;
}

std::vector<Bytes> CloseFastProgramRequests(Firmware fw) {
    if (fw == Firmware::Current) return {{CMD_FLASH_CONTROL, 1, 0}, {CMD_FLASH_CONTROL, 2, 0}};
    return {{CMD_FLASH_CONTROL, 0}};
}

Bytes IntelSetupRequest(Firmware fw) {
    if (fw == Firmware::Current) return {CMD_FLASH_CONTROL, 1, 0x80};
    return {CMD_FLASH_CONTROL, 9};
}

// Five bytes per entry: the kind, then either a 24-bit bus address or two zeros and an SFR address
// byte, then the data.
std::optional<Bytes> ScriptRequest(ScriptPhase phase, std::span<const ScriptEntry> entries) {
    if (entries.size() > kMaxScriptEntries) return std::nullopt;
    Bytes out{CMD_FLASH_CONTROL, static_cast<uint8_t>(phase), static_cast<uint8_t>(entries.size())};
    for (const ScriptEntry &e : entries) {
        if (e.kind == ScriptEntry::BusWrite) {
            out.push_back(ScriptEntry::BusWrite);
            PutAddress24(out, e.address);
        } else {
            out.insert(out.end(), {ScriptEntry::SfrChange, 0, 0, static_cast<uint8_t>(e.address)});
        }
        out.push_back(e.data);
    }
    return out;
}

// A count byte, then four bytes per entry. More than 255 entries cannot be counted, so the packet
// is refused.
std::optional<Bytes> LegacySetupRequest(std::span<const LegacySetupEntry> entries) {
    if (entries.size() > 255) return std::nullopt;
    Bytes out{CMD_FLASH_CONTROL, static_cast<uint8_t>(entries.size())};
    for (const LegacySetupEntry &e : entries) {
        PutAddress24(out, e.address);
        out.push_back(e.data);
    }
    return out;
}

bool IsLoneIpSilent(ByteView reply) {
    return reply.size() == 1 && reply[0] == kIpSilent;
}

// Little-endian, unlike the requests: width 2 over 0x34 0x12 gives 0x1234. At most three bytes are
// read, and bytes past the reply read 0.
uint32_t DecodePc(ByteView reply, size_t offset, unsigned width) {
    uint32_t pc = 0;
    for (unsigned i = 0; i < width && i < 3; ++i)
        if (offset + i < reply.size()) pc |= uint32_t(reply[offset + i]) << (8 * i);
    return pc;
}

// Needs the "TVN" tag. The version is the four bytes from index 4, zero-filled when the reply is
// short.
std::optional<std::string> DecodeIdentifyReply(ByteView reply) {
    if (reply.size() < 3 || reply[0] != 'T' || reply[1] != 'V' || reply[2] != 'N') return std::nullopt;
    std::string version(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        if (4 + i < reply.size()) version[i] = static_cast<char>(reply[4 + i]);
    return version;
}

// Only a four-byte reply whose bytes 1 to 3 are zero counts; byte 0 is not examined.
bool ResetDebugConnected(ByteView reply) {
    return reply.size() == 4 && reply[1] == 0 && reply[2] == 0 && reply[3] == 0;
}

// JTAG sends the version low byte first, so it is reversed here; other links carry one byte.
// Missing bytes read 0.
std::array<uint8_t, 3> DecodeIpVersion(ByteView reply, LinkType link) {
    auto at = [&](size_t i) -> uint8_t { return i < reply.size() ? reply[i] : 0; };
    if (link == LinkType::Jtag) return {at(2), at(1), at(0)};
    return {at(0), 0, 0};
}

} // namespace board

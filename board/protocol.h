#pragma once
// The QLB board protocol as plain functions over bytes: request builders and reply decoders.
// No state, no I/O: the link session of each deliverable runs these over a BoardChannel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace board {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// Every request and every reply fits one transfer of this size.
inline constexpr size_t kMaxTransfer = 4096;

// The product text the board's USB device carries.
inline constexpr std::string_view BoardDescription = "Trelvane - Qelbrin v3.00";

enum Command : uint8_t {
    CMD_IDENTIFY = 1,
    CMD_GO = 2,
    CMD_STOP = 3,
    CMD_STEP = 4,
    CMD_IP_VERSION = 5,
    CMD_POLL = 6,
    CMD_WRITE_CODE = 7,
    CMD_WRITE_DATA = 8,
    CMD_WRITE_XDATA = 9,
    CMD_WRITE_SFR = 10,
    CMD_READ_CODE = 11,
    CMD_READ_DATA = 12,
    CMD_READ_SFR = 13,
    CMD_READ_XDATA = 14,
    CMD_READ_PC = 16,
    CMD_WRITE_PC = 17,
    CMD_SET_BREAKPOINTS = 18,
    CMD_RESET_DEBUG = 20,
    CMD_RUN_TO = 21,
    CMD_WRITE_CODE_BLOCK = 32,
    CMD_FLASH_CONTROL = 33,
    CMD_STREAM_CODE = 34,
    CMD_STREAM_END = 35,
};

// The one-byte reply of a board whose debug IP does not answer.
inline constexpr uint8_t kIpSilent = 0xAA;
// The opcode planted as an opcode breakpoint.
inline constexpr uint8_t kBreakOpcode = 0xA5;

// Run-state byte of GO/STOP/STEP/POLL/RUN_TO replies.
enum RunState : uint8_t { RS_HALTED = 0, RS_RUNNING = 1, RS_BREAK = 2 };

enum class LinkType : uint8_t { Wyrl = 0, Jtag = 1 };

enum class Firmware { Older, Current }; // before 3.05 / 3.05 and later

// How a deliverable compares the firmware text with "3.05": vexo compares byte strings,
// the target driver reads the four characters as a decimal number.
enum class VersionRule { ByteString, Numeric };

Firmware ClassifyFirmware(std::string_view version, VersionRule rule);

// The driver's reading of the version text ("3.05" -> 3.05; no number -> 0).
double FirmwareNumber(std::string_view version);

// ---- request fields ----

void PutAddress24(Bytes &out, uint32_t address); // big-endian a3

// ceil(clock/5), at least 1. vexo caps the clock at 635 MHz first; the driver does not.
uint8_t LinkClockDivider(uint32_t clockMhz, bool capAt635);

struct IdentifyFields {
    LinkType link = LinkType::Wyrl;
    uint8_t irPrefix = 0, irPostfix = 0, drPrefix = 0, drPostfix = 0;
    uint8_t divider = 1;
    bool extendedCore = false;
};

// ---- request builders ----

Bytes IdentifyRequest(const IdentifyFields &fields);
Bytes CommandRequest(Command cmd); // the one-byte requests: GO, STOP, STEP, POLL, READ_PC, ...

// Reads: CMD_READ_CODE/XDATA carry a3, CMD_READ_DATA/SFR a one-byte address.
Bytes ReadRequest(Command cmd, uint32_t address, uint8_t count);

// Writes: CMD_WRITE_CODE/XDATA carry a3, CMD_WRITE_DATA/SFR a one-byte address. At most 255 bytes.
Bytes WriteRequest(Command cmd, uint32_t address, ByteView data);

Bytes WritePcRequest(uint32_t pc);
Bytes RunToRequest(uint32_t address);
Bytes StreamCodeRequest(uint32_t address);

// Header of CMD_WRITE_CODE_BLOCK; the data follows on PIPE02 (current) or PIPE01 (older).
Bytes BlockWriteHeader(Firmware fw, uint32_t address, uint32_t length);
// Largest data write of a block write.
inline constexpr size_t BlockPieceSize(Firmware fw) {
    return fw == Firmware::Current ? 4096 : 2048;
}

// Largest data payload of a CMD_WRITE_* request that keeps the request within 64 bytes.
inline constexpr size_t kMaxWriteDataShortAddr = 61; // DATA, SFR
inline constexpr size_t kMaxWriteDataLongAddr = 59;  // XDATA, CODE
inline constexpr size_t kMaxReadCount = 64;

// ---- splitting long reads and writes into requests ----

struct TransferPiece {
    uint32_t address = 0;
    uint32_t count = 0;
    bool operator==(const TransferPiece &) const = default;
};

enum class PieceOrder {
    FullFirst,      // full pieces, the short one last (the debugger)
    RemainderFirst, // each piece is the remaining count modulo the piece size (the driver)
};

// The requests of a transfer of `count` bytes from `address`, at most `pieceSize` each, none crossing
// a multiple of `boundary` (0: no boundary; 0x10000 keeps external-data reads inside a 64 KB page).
std::vector<TransferPiece> SplitTransfer(uint32_t address, uint32_t count, uint32_t pieceSize,
                                         PieceOrder order, uint32_t boundary);

// ---- hardware breakpoints ----

struct HardBreakpoint {
    bool read = false, write = false, dataRead = false, dataWrite = false;
    uint8_t data = 0;
    uint32_t address = 0;
    uint8_t mode() const; // bit0 read, bit1 write, bit2 data on read, bit3 data on write
};

struct HardBreakpointSet {
    bool pcEnabled = false;
    uint32_t pcAddress = 0;
    bool jtag = false;
    HardBreakpoint idm, sfr, xdm;
};

std::array<uint8_t, 16> HardBreakpointBlock(const HardBreakpointSet &set);
// The board's reading of the block (its inverse); nullopt unless it is a 16-byte block.
std::optional<HardBreakpointSet> DecodeHardBreakpointBlock(ByteView block);

// ---- flash control ----

// Ends the board's fast-program mode: two writes for current firmware, one for older.
std::vector<Bytes> CloseFastProgramRequests(Firmware fw);
Bytes IntelSetupRequest(Firmware fw);

enum class ScriptPhase : uint8_t { Head = 1, Tail = 2 };
struct ScriptEntry {
    enum Kind : uint8_t { BusWrite = 1, SfrChange = 2 } kind = BusWrite;
    uint32_t address = 0; // code address, or the SFR address
    uint8_t data = 0;
};
// A script packet's length travels as 8 bits: 3 + 5n <= 255.
inline constexpr size_t kMaxScriptEntries = 50;
// nullopt when the entries do not fit one packet.
std::optional<Bytes> ScriptRequest(ScriptPhase phase, std::span<const ScriptEntry> entries);

struct LegacySetupEntry {
    uint32_t address = 0;
    uint8_t data = 0;
};
// The older firmware's set-up: [33, n, entries]; with no entries that is [33, 0], the same two bytes as
// the close. nullopt above 255 entries.
std::optional<Bytes> LegacySetupRequest(std::span<const LegacySetupEntry> entries);

// ---- replies ----

// A reply: the zero-filled transfer buffer and the number of bytes the read returned, so that a
// field beyond a short reply reads as zero.
struct Reply {
    std::array<uint8_t, kMaxTransfer> bytes{};
    size_t length = 0;

    ByteView view() const { return {bytes.data(), length}; }
    void clear() { bytes.fill(0), length = 0; }
};

bool IsLoneIpSilent(ByteView reply);

// A PC in a reply is little-endian, `width` bytes (2 for 8051 cores, 3 for 80390), zero beyond the reply.
uint32_t DecodePc(ByteView reply, size_t offset, unsigned width);

// The firmware text of an identify reply, or nullopt unless the reply begins with "TVN".
// Missing characters of a short reply read as '\0'.
std::optional<std::string> DecodeIdentifyReply(ByteView reply);

// The debug IP is connected when the reset reply has exactly four bytes with bytes 1..3 zero.
bool ResetDebugConnected(ByteView reply);

// IpVersion as the link reports it: JTAG (r2, r1, r0), WYRL (r0, 0, 0).
std::array<uint8_t, 3> DecodeIpVersion(ByteView reply, LinkType link);

} // namespace board

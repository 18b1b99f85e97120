#pragma once
// The listing file: the whole code memory decoded instruction after instruction from address 0 into
// fixed 44-byte records, one per instruction, no header:
//
//   offset 0  u32 little-endian  Address
//   offset 4  1 + 8 bytes        AddrText   (length byte, then the characters)
//   offset 13 1 + 8 bytes        BytesText
//   offset 22 1 + 5 bytes        Mnemonic
//   offset 28 1 + 15 bytes       Operands
//
// Characters behind a text's length are written as zero and never read. The walk restarts at the
// entries of DasmStartPoints (descending, smallest last), each used once and removed.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/disasm/DasmOpcodes.h"
#include "app/model/VexoTypes.h"

constexpr size_t kDasmRecordSize = 44;
using DasmRecordBytes = std::array<uint8_t, kDasmRecordSize>;

DasmRecordBytes EncodeDasmRecord(const DasmLineType &Line);
DasmLineType DecodeDasmRecord(const DasmRecordBytes &bytes);

// Reads a listing file back, record by record. Throws std::system_error when it cannot be read.
std::vector<DasmLineType> ReadDasmFile(const std::string &FileName);

// Sorts DasmStartPoints into descending order (equal entries stay next to each other).
void SortDasmStartPoints();

namespace dasm {

// The walk of every listing of CodeMemory: calls visit with the address of each listed instruction,
// in listing order, and uses up the start points it restarts at. An 80390 walk does not list an
// instruction that starts at the very last byte. Empty code memory lists nothing.
void WalkListing(InstructionSet set, const std::function<void(uint32_t address)> &visit);
// The same walk over the bytes `code` (a copy of code memory a window keeps).
void WalkListing(InstructionSet set, std::span<const uint8_t> code,
                 const std::function<void(uint32_t address)> &visit);

// Writes the listing of CodeMemory into FileName, created anew or overwritten, and returns the name.
// Empty code memory gives an empty file. Throws std::system_error when the file cannot be created or
// written; start points used up to then stay used.
std::string WriteListing(InstructionSet set, const std::string &FileName);

// A new, empty file of our own in the temporary folder (never a name another program or instance
// uses), for a listing that the caller reads back and deletes.
std::string NewListingFileName();

} // namespace dasm

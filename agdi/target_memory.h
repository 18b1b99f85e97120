#pragma once
// The target's memory as the host sees it through the driver: the attribute cache (MemoryCache), the
// DATA and SFR read caches, the code image with its one-block transfer, code banking, the exclude
// window and the read-back report "code_cmp.txt".
//
// Paged XDATA (space 0xFE) is cached in the slot of its 64 KB page and read from the board at
// page << 16 | the low byte of the offset.

#include <cstdint>
#include <vector>

namespace agdi {

// Attribute word bits.
inline constexpr uint16_t kAttrHostMask = 0x0007;
inline constexpr uint16_t kAttrExecEnabled = 1 << 3;
inline constexpr uint16_t kAttrQueryMask = 0x58;
inline constexpr uint16_t kAttrExecDisabled = 1 << 6;
inline constexpr uint16_t kAttrKept = 1 << 13;
inline constexpr uint16_t kAttrValid = 1 << 15;

// Code-image marks of opcode breakpoints.
inline constexpr uint8_t kMarkPlanted = 2;
inline constexpr uint8_t kMarkRefused = 0xFD;

// Connection start: the initial attributes; the code image forgotten and not yet synchronised.
void MemoryConnectStart();
// Connection end: every slot, image and read cache freed.
void MemoryFreeAll();

// The attribute word of an address; null when its slot does not exist (nothing is allocated).
uint16_t *AttributeWord(uint32_t address);
// Allocates the slots from the first of the address's kind up to the address's one with attribute 3
// (code banks, or XDATA pages above page 0), then the word.
uint16_t *AttributeWordGrowing(uint32_t address);
// AG_MemAtt code 1: keep bits 15, 13, 0..2 and OR in `value` (0 counts as 7).
void SetAttributes(uint32_t address, uint32_t count, uint32_t value);

// false with the failing address; pieces of at most 256 bytes, byte spaces not past 0xFF.
bool MemoryRead(uint32_t address, uint8_t *buffer, uint32_t length, uint32_t &failed);
bool MemoryWrite(uint32_t address, const uint8_t *data, uint32_t length, uint32_t &failed);

void DropReadCaches();
// After every step and run: registers stale, IDATA 0x80.. and every cached XDATA page dropped, read
// caches dropped.
void InvalidateTargetCaches();
// The program the host wrote goes to the target now when it has not yet (before code reads, runs and
// breakpoint probes); false when it has not reached the target (the board lost, or the session ended).
bool RunPendingTransfer();
void ClearExcludeFresh();

// Code addresses as the driver's image and the board see them.
bool BankingOn();
// The image byte and mark of a code address; false when the bank has no image.
bool ImageByte(uint32_t address, uint8_t &value);
uint8_t MarkAt(uint32_t address);
void SetMark(uint32_t address, uint8_t mark);
// The one host code address of a code byte: space 0xFF and bits 0..23 as the host gave them, but with
// banking on the common code, which every bank shares, at bank 0's address (0x80 in bits 16..23).
uint32_t CodePlace(uint32_t address);
// The places (CodePlace) whose mark says a 0xA5 is planted.
std::vector<uint32_t> PlantedMarks();
// Makes sure the image holds the target's real byte at the address (allocating its bank and reading
// the byte from the target when the image never held it); false when it cannot.
bool EnsureImageByte(uint32_t address);

// Whether the board's code at a host code address can be exchanged now: with banking on, code in the
// bank area needs its bank selected, which is never done for a bank the board cannot select nor under a
// running program (agdi/bank_select.h).
bool CodeReachable(uint32_t address);
// Target code access for breakpoints: the byte at a host code address, as the board holds it (in the bank
// the address names, with banking on).
bool ReadTargetCode(uint32_t address, uint8_t &value);
bool WriteTargetCode(uint32_t address, uint8_t value);

uint32_t AddBankToPc(uint32_t pc);

// The memory space of a host address (its top byte), and whether a space is code: every space but the
// data spaces.
uint8_t Space(uint32_t address);
bool IsCodeSpace(uint8_t space);

} // namespace agdi

#pragma once
// How a watch turns into memory: effective addresses by space, the reads from the memory images of the
// target model, pointer targets, object sizes, the Address and Memory texts, and the plan of the target
// reads that bring watched memory into the images of a hardware project.
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/VexoTypes.h"
#include "app/model/WatchTypes.h"

// True while a command has the model and the main thread is not in one of its hand-overs: the images may
// be moving (a Run lengthens external memory, swaps code banks), so the watch windows read nothing. What
// they add, unfold or rebuild meanwhile shows no value until they have the command hand the model over
// for it (ReadModelInHandOver).
bool WatchValuesOwed();

// The memory a space reads, after its frame pointer or page is applied.
enum class WatchMemory : std::uint8_t { None, Code, External, InternalRam, Sfr, Registers };

struct WatchLocation {
    WatchMemory Memory = WatchMemory::None;
    std::uint32_t Address = 0; // in that memory; register numbers for Registers
};

// The one effective-address rule of values, texts, fetches and Show Location. PDATA addresses wrap in
// their page, internal-stack addresses in the 256 bytes of internal RAM; external addresses are 24-bit.
// A stack space whose frame pointer is unknown has no location.
WatchLocation EffectiveLocation(std::uint32_t address, std::uint8_t space);

// `count` bytes (1 to 4) at the location, high byte first (SDCC programs: low byte first; registers:
// always in their list order, least significant first). False when there is nothing to read: no
// location, a register list that ends early or names a register above R7.
bool ReadWatchBytes(std::uint32_t address, std::uint8_t space, unsigned count, std::uint32_t &value);

std::uint8_t ReadSymbolByte(std::uint32_t address, std::uint8_t space);
std::uint16_t ReadSymbolWord(std::uint32_t address, std::uint8_t space);
std::uint32_t ReadSymbol24(std::uint32_t address, std::uint8_t space);
std::uint32_t ReadSymbolLong(std::uint32_t address, std::uint8_t space);

// The internal-RAM byte or SFR that holds a bit, and the bit itself.
std::uint8_t BitByteAddress(std::uint32_t bit);
bool ReadWatchBit(std::uint32_t bit);

// Type-graph limits: deeper types are cut, so damaged tables cannot recurse without end.
inline constexpr unsigned MaxTypeDepth = 32;

// Bytes of the scalar types both symbol models share (bit to float); 0 for any other code. Codes 14
// and 15 mean function and void in the default model but an unknown type and a code item in the
// legacy one, so each model sizes them itself.
std::uint32_t ScalarTypeSize(std::uint8_t typeCode);

// Bytes of an object of the default model's type; 0 for a type index outside the tables. Functions
// and void read as longs, so they take 4 bytes.
std::uint32_t WatchObjectSize(std::uint8_t typeCode, std::uint32_t typeIndex, unsigned depth = 0);

// The default model's pointer type of a pointer row, or null when the index names none.
const DebugPointerType *DebugPointerOf(std::uint32_t typeIndex);

// Reads the row's value by its type code; a type it cannot read leaves the value empty.
void ReadWatchValue(WatchType &row);
// A pointer's value with its type's size; false for a size outside 1..3 or no pointer type.
bool ReadPointerValue(std::uint32_t address, std::uint8_t space, std::uint8_t size, std::uint32_t &value);

// Where a pointer of this size and space points to (generic pointers by the program's file type).
std::uint32_t PointerTargetAddress(std::uint32_t value, std::uint8_t pointerSpace);
std::uint8_t PointerTargetSpace(std::uint32_t value, std::uint8_t pointerSpace);

std::string WatchAddressText(std::uint32_t address, std::uint8_t space);
std::string MemorySpaceText(std::uint32_t address, std::uint8_t space);

// The target reads a hardware project needs before the watch values are read.
struct WatchFetchRange {
    std::uint32_t Start = 0;
    std::uint32_t Length = 0;
    bool operator==(const WatchFetchRange &) const = default;
};
struct WatchFetchPlan {
    WatchFetchRange Sfr;                   // Length 0: no read
    WatchFetchRange InternalRam;           // Length 0: no read
    std::vector<WatchFetchRange> External; // each at most 1024 bytes
};
// One object to fetch: its effective location and size.
struct WatchFetchObject {
    WatchLocation Location;
    std::uint32_t Size = 0;
};
// The object a watch covers: a bit's byte, else `size` bytes at the effective location.
WatchFetchObject WatchFetchObjectOf(std::uint32_t address, std::uint8_t space, std::uint8_t typeCode,
                                    std::uint32_t size);
WatchFetchPlan PlanWatchFetch(const std::vector<WatchFetchObject> &objects);

// The link's block reads, as the watch windows use them.
class WatchFetchLink {
  public:
    virtual ~WatchFetchLink() = default;
    virtual void ReadSfrBlock(std::uint8_t start, std::uint32_t length) = 0;
    virtual void ReadIdmBlock(std::uint8_t start, std::uint32_t length) = 0;
    virtual void ReadXdmBlock(std::uint32_t start, std::uint32_t length) = 0;
};
void RunWatchFetch(const WatchFetchPlan &plan, WatchFetchLink &link);

// The objects of WatchDebugList to fetch: every row that is not an array or structure.
std::vector<WatchFetchObject> WatchDebugFetchObjects();
// Plans and runs the fetch of WatchDebugList.
void FetchWatchDebugMemory(WatchFetchLink &link);

#pragma once
// Flash-device files: one INI file per external flash device (identity, geometry, the bus sequences of
// each operation in a small command language, the ready test, the in-system controls). One reader and
// writer for both deliverables; a FlashFileProfile carries each one's defaults, limits and number syntax.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace board {

// Step kinds (the debugger's numbering; the driver maps them onto its own).
enum FlashStepKind : uint8_t {
    FS_WRITE_CONST = 0,        // write Data at Address
    FS_ADDR = 1,               // parser state only: "ADDR" seen
    FS_WRITE_CONST_TARGET = 2, // write Data at the operation's address
    FS_READ_TARGET = 3,        // read at the operation's address
    FS_READ_FIXED = 4,         // read at Address
    FS_WRITE_DATA = 5,         // write the caller's byte at the operation's address
    FS_SEQUENCE0 = 6,          // 6 + n: run control sequence n
};

enum FlashCommandId : uint8_t {
    FC_RESET = 0,
    FC_PROGRAM = 1,
    FC_CHIP_ERASE = 2,
    FC_SECTOR_ERASE = 3,
    FC_MANUFACTURE_ID = 4,
    FC_DEVICE_ID = 5,
    FC_CLR_BLOCK_LOCK = 6,
    FC_SET_BLOCK_LOCK = 7,
    FC_READ_BEGIN = 8,
    FC_READ_END = 9,
    FC_SYSTEM_RESET = 10,
    FC_ABSENT = 255,
};

// The [COMMANDS] keys in reading order, with their ids.
extern const std::pair<const char *, FlashCommandId> kFlashCommandKeys[11];

struct FlashStepType {
    uint32_t Address = 0;
    uint8_t Data = 0;
    uint8_t Kind = 0;
    bool operator==(const FlashStepType &) const = default;
};
using SequenceTableType = std::vector<FlashStepType>;

struct FlashCommandType {
    uint8_t Id = FC_ABSENT;
    SequenceTableType Steps;
    bool operator==(const FlashCommandType &) const = default;
};

struct FlashControlType {
    std::string Name;
    uint8_t Sfr = 0;
    uint8_t Bit = 0;
    bool operator==(const FlashControlType &) const = default;
};

enum SequenceCondition : uint8_t { SEQ_ALWAYS = 0, SEQ_RANGE = 1, SEQ_ABOVE = 2 };

struct ControlSequenceType {
    uint8_t Condition = SEQ_ALWAYS;
    uint16_t Control = 0; // index into Controls
    uint8_t Value = 0;    // 1 set the bit, 0 clear it
    bool operator==(const ControlSequenceType &) const = default;
};

struct InSystemType {
    uint8_t Enabled = 0;
    uint32_t RangeLow = 0, RangeHigh = 0; // the window, inclusive
    uint32_t Offset = 0;
    uint32_t RstTime = 0;
    std::vector<FlashControlType> Controls;
    std::vector<ControlSequenceType> Sequences;
    bool operator==(const InSystemType &) const = default;
};

struct EraseRegionType {
    uint32_t Size = 0; // bytes per sector
    uint8_t Number = 0;
    bool operator==(const EraseRegionType &) const = default;
};

struct StatusType {
    uint8_t OrOperation = 0; // 1: plain byte test; 0: exclusive-or of consecutive reads
    SequenceTableType Steps;
    uint8_t ReadyValue = 0;
    bool operator==(const StatusType &) const = default;
};

struct FlashDeviceType {
    std::string FileName; // without folder
    uint8_t ManufacturerId = 0;
    std::string ManufacturerName;
    uint8_t DeviceId = 0;
    std::string Name;
    uint32_t Size = 0; // address bits: the device spans 2^Size bytes
    uint16_t SectorCount = 0;
    uint32_t Timeout = 0; // ms
    InSystemType InSystem;
    std::vector<EraseRegionType> EraseRegions;
    std::vector<FlashCommandType> Commands;
    StatusType Status;
    bool operator==(const FlashDeviceType &) const = default;

    // Index of the command into Commands, or FC_ABSENT when the file does not define it.
    uint8_t FindCommand(FlashCommandId id) const;
};

// Each deliverable's defaults, limits and number syntax.
struct FlashFileProfile {
    enum class Numbers {
        Strict, // decimal, or hex after 0x/0X/$/x/X; anything else stops the file with a message
        Driver, // decimal, or hex with 0x or a trailing h; anything else reads 0
    } numbers;
    uint32_t defaultTimeout, timeoutMask;
    uint32_t defaultSize;
    uint32_t defaultRstTime;
    bool readyOrUnlessXor; // "XOR" selects exclusive-or, anything else the plain test
    const char *defaultReadyOpr;
    bool inSystemByRange;    // in-system when RANGE is present (else: [IN_SYSTEM] and [CONTROLS])
    bool sequencesBySection; // [SEQUENCE0..14] packed from entry 0, keys tried in order (else: SEQUENCES
                             // count)
    unsigned sequenceTokens; // S0 .. S<n-1>
    size_t maxSteps;         // steps kept per command
    bool dataWrapsToZero;    // a data value of 256 or more reads 0 (else its low 8 bits)
    bool prefixTokens;       // "A..." is ADDR, "S<digit>..." a sequence (else exact tokens)
    bool clampSize;          // SIZE above the code bus's 24 bits reads 24 (else the file is refused)
    size_t nameLength;
    size_t maxRegions, maxControls, maxControlName, maxDevices;
    bool writerCreatesFullFile; // the driver's writer: MANUFACTURE/DEVICE always, COMMANDS/STATUS when new
    bool unknownMakerIsZero;    // a MANUFACTURE the name table does not know is kept as 0
};

extern const FlashFileProfile kVexoFlashProfile;
extern const FlashFileProfile kDriverFlashProfile;

// The name of a JEDEC manufacturer code ("Unknown" for codes not in the table).
std::string FlashManufacturerName(uint8_t code);
// The code when the table names it, else 0: how the driver compares a chip's identity with a file's.
uint8_t FlashKnownManufacturer(uint8_t code);

// A bad number: the system's text "'<text>' is not a valid integer value", or a value out of range.
struct FlashFileError {
    std::string fileName;
    std::string message;
};

// ---- the pieces of the reader (they throw platform::InvalidIntegerError on bad strict numbers) ----

struct FlashToken {
    std::string text;
    size_t end; // index of the delimiter after it
};
FlashToken ReadFlashToken(std::string_view text, size_t start);
SequenceTableType ParseFlashCommand(std::string_view text,
                                    const FlashFileProfile &profile = kVexoFlashProfile);
uint32_t ParseRangeLow(std::string_view value, const FlashFileProfile &profile = kVexoFlashProfile);
uint32_t ParseRangeHigh(std::string_view value, const FlashFileProfile &profile = kVexoFlashProfile);
FlashControlType ParseControlBit(std::string_view value, std::string_view name,
                                 const FlashFileProfile &profile = kVexoFlashProfile);
// `previous`: the values the entry starts from (those of the sequence before, or the first's default).
ControlSequenceType ParseSequenceStep(std::string_view value, std::string_view key,
                                      const std::vector<FlashControlType> &controls,
                                      const ControlSequenceType &previous);

// Reads one device file. On a bad value: false, the message in `error`, `device` unusable.
bool ReadFlashDeviceIni(const std::filesystem::path &file, const FlashFileProfile &profile,
                        FlashDeviceType &device, std::string &error);
// The same from INI text (FileName stays empty).
bool ReadFlashDeviceText(std::string_view text, const FlashFileProfile &profile, FlashDeviceType &device,
                         std::string &error);

// Appends every "*.ini" of the folder (any case, in name order) to `devices`, at most the profile's
// number of devices in all. A bad file, or one that gives neither a NAME nor an identity (MANUFACTURE,
// DEVICE), is reported and left out; the files after it are still read.
// Returns the problems, in file order.
std::vector<FlashFileError> LoadFlashDevices(std::vector<FlashDeviceType> &devices,
                                             const std::filesystem::path &folder,
                                             const FlashFileProfile &profile = kVexoFlashProfile);

// Index of the device with exactly this Name (case-sensitive), -1 when none.
int FindFlashDevice(const std::vector<FlashDeviceType> &devices, std::string_view name);

// A device table with its current device: the one holder of both (the debugger's FlashDevices and
// CurrentFlashDevice name the parts of its instance).
class FlashDeviceList {
  public:
    explicit FlashDeviceList(const FlashFileProfile &profile = kVexoFlashProfile) : profile_(&profile) {}

    std::vector<FlashDeviceType> Devices;
    int Current = -1; // index into Devices; -1 none

    const FlashFileProfile &profile() const { return *profile_; }
    void Clear(); // empties the table; no device is current
    std::vector<FlashFileError> Load(const std::filesystem::path &folder) {
        return LoadFlashDevices(Devices, folder, *profile_);
    }
    int FindByName(std::string_view name) const { return FindFlashDevice(Devices, name); }

  private:
    const FlashFileProfile *profile_;
};

// Writes a device back (the editor's OK). `folder` is the flash folder, `original` the table entry it
// was copied from (its Name and FileName), `device` the edited copy, whose FileName is set to the file
// written. A new Name moves the device to "<Name>.INI" by copying the old file's lines (the old file
// stays; the driver's writer starts a new file from scratch only when there is no old one). Refused with a
// message: a Name that is empty, ".", "..", holds a path separator or a control character or "..", or whose
// file belongs to another device. Returns the message, empty on success.
std::string SaveFlashDeviceIni(const std::filesystem::path &folder, const FlashDeviceType &original,
                               FlashDeviceType &device, const FlashFileProfile &profile = kVexoFlashProfile);

} // namespace board

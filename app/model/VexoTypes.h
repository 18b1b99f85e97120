#pragma once
// Record, array and enumeration types of the debugger's shared model.
//
// Widths follow the stored model: bytes are uint8_t, flags are bytes holding exactly 0 or 1 (an
// enable counts only when it is 1). Texts are std::string, bounded where their writer says so.
// Dynamic arrays that a bank shares with the current globals are SharedArray handles; all others are
// std::vector.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/ModelImages.h"
#include "app/model/ProgramMarks.h"
#include "app/model/SharedArray.h"
#include "board/flash_device.h"

// ---------------------------------------------------------------------------------------------
// Enumerations

enum QlbInterfaceType : uint8_t { QI_USB = 0, QI_COM1 = 1, QI_COM2 = 2 };
enum CpuInterfaceType : uint8_t { CI_KEWT = 0, CI_JTAG = 1 };

// Architecture values of ProjectType::Architecture.
enum ArchitectureType : uint8_t { ARCH_GARRET = 0, ARCH_ARVEL = 1, ARCH_HOLLIN = 2, ARCH_FENWICK = 3 };

// ProjectType::FileType.
enum ProgramFileType : uint8_t { FT_OMF = 0, FT_OMF2 = 1, FT_HEX = 2, FT_BIN = 3, FT_CDB = 4 };

// Byte codes of a symbol's memory space.
enum MemorySpaceType : uint8_t {
    MS_CODE = 0,
    MS_XDATA = 1,
    MS_DATA = 2,
    MS_IDATA = 3,
    MS_BDATA = 4, // bit-addressable internal RAM (SDCC space letter "H")
    MS_PDATA = 5,
    MS_HDATA = 6,
    MS_BIT = 7,
    MS_GENERIC = 8, // generic (3-byte) pointer target
    MS_XDATA_STACK = 9,
    MS_PDATA_STACK = 10,
    MS_IDATA_STACK = 11,
    // Legacy model, SDCC programs: a local kept in R0..R7 of the bank PSW selects; its Address holds
    // the register numbers, one per byte from the least significant byte of the value, 0xFF unused.
    MS_REGISTERS = 12,
};

// Type codes of both symbol models.
enum SymbolsType : uint8_t {
    T_BIT = 0,
    T_SCHAR = 1,
    T_UCHAR = 2,
    T_SINT = 3,
    T_UINT = 4,
    T_SLONG = 5,
    T_ULONG = 6,
    T_FLOAT = 7,
    T_POINTERS = 8,
    T_ARRAYS = 9,
    T_STRUCTURE = 10,
    T_STRUCTCOUNTS = 11,
    T_STRUCTNAME = 12,
    T_STRUCTSCOPES = 13,
    T_FUNCTIONS = 14,
    T_VOID = 15,
    T_LABEL = 16,
    T_UNKNOWN = 17,
};

enum WatchSymbolDisplayFormatType : uint8_t { AS_DEFAULT = 0, AS_HEX = 1, AS_BIN = 2 };

// Indexes into CpuType::Peripherals / ProcessorsType::Peripherals (order of PeripheralKeys).
enum PeripheralIndex : uint8_t {
    PI_PORT0 = 0,
    PI_PORT1 = 1,
    PI_PORT2 = 2,
    PI_PORT3 = 3,
    PI_TIMER0 = 4,
    PI_TIMER1 = 5,
    PI_TIMER2 = 6,
    PI_TIMER2CC = 7,
    PI_UART0 = 8,
    PI_UART1 = 9,
    PI_MDU = 10,
    PI_WATCHDOG = 11,
    PERIPHERAL_COUNT = 12,
};

// Indexes into CpuType::Features / ProcessorsType::Features (order of FeatureKeys).
enum FeatureIndex : uint8_t {
    FI_PRGWTST = 0,
    FI_XDMWTST = 1,
    FI_DPTR0DEC = 2,
    FI_DPTR1 = 3,
    FI_DPTR1DEC = 4,
    FI_DPTRAS = 5,
    FEATURE_COUNT = 6,
};

// Indexes into CpuType::PinLevels.
enum PinLevelIndex : uint8_t {
    PIN_T0 = 0,
    PIN_T1 = 1,
    PIN_T2 = 2,
    PIN_GATE0 = 3,
    PIN_GATE1 = 4,
    PIN_T2EX = 5,
    PIN_CC0 = 6,
    PIN_CC1 = 7,
    PIN_CC2 = 8,
    PIN_CC3 = 9,
    PIN_LEVEL_COUNT = 10,
};

// Classes of OpcodeClass.
enum OpcodeClassType : uint8_t {
    OC_PLAIN = 0,
    OC_CALL = 1,
    OC_BRANCH = 2, // conditional or computed jump
    OC_RETURN = 3,
    OC_JUMP = 4, // unconditional jump
};

// ---------------------------------------------------------------------------------------------
// The project

struct TerminalSettingsType {
    uint8_t Port = 0;     // 0 "COM1", 1 "COM2"
    uint8_t Baud = 0;     // 0..14: 110 .. 256000 baud
    uint8_t StopBits = 0; // 0 one, 1 one and a half, 2 two
    uint8_t DataBits = 0; // 0..3: 5..8 data bits
    uint8_t Parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t FlowCtrl = 0; // 0 hardware, 1 software, 2 none, 3 custom
};

// The flash programming steps the project chooses: indexes of ProjectSettings.FlashOptions.
enum FlashOptionIndex : uint8_t {
    FO_READ_ID = 0,
    FO_CLR_LOCK = 1,
    FO_SET_LOCK = 2,
    FO_ERASE_SECTOR = 3,
    FO_ERASE_CHIP = 4,
    FO_CHECK_BLANK = 5,
    FO_PROGRAM = 6,
    FO_VERIFY = 7,
    FO_SPECIFY_AREAS = 8,
    FO_COUNT = 9,
};

struct FlashAreaType {
    uint32_t Address = 0;
    uint32_t Size = 0;
};

struct RomAreaType {
    uint32_t Address = 0;
    uint32_t Size = 0;
    uint8_t Download = 0; // read the area back
    uint8_t Compare = 0;  // compare what is read with the program
};

struct ProjectType {
    uint8_t ProjectOpen = 0;
    std::string PreviousProjectFile;
    std::string ProjectFile;
    uint8_t TargetType = 0; // 0 simulator, 1 hardware through the QLB
    std::string CpuName;
    uint8_t Architecture = 0; // ArchitectureType
    uint8_t CoreVariant = 0;
    uint16_t ClkFreq = 0; // MHz
    uint8_t Upload = 0;
    uint8_t Download = 0;
    uint8_t FileType = 0; // ProgramFileType
    std::string FilePath;
    uint16_t CodeSize = 0; // KB, used when no program file is loaded
    uint8_t UseCodeFile = 0;
    uint8_t QlbInterface = 0; // QlbInterfaceType
    uint8_t CpuInterface = 0; // CpuInterfaceType
    uint8_t DrPrefix = 0;
    uint8_t IrPrefix = 0;
    uint8_t DrPostfix = 0;
    uint8_t IrPostfix = 0;
    uint8_t IpVersion[3] = {0, 0, 0};
    uint8_t IpVersionValid = 0;
    std::string QlbVersion; // the board's firmware version, "3.05"
    uint8_t QlbConnected = 0;
    uint8_t Banking = 0;
    uint8_t RunToMainEnabled = 0;
    uint8_t FlashEnable = 0;
    std::string FlashDevice;                               // the project reader keeps at most 255 characters
    uint8_t FlashOptions[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}; // by FlashOptionIndex
    FlashAreaType FlashAreas[3];
    uint8_t RomEnable = 0;
    RomAreaType RomAreas[2];
    TerminalSettingsType Uart0Terminal;
    TerminalSettingsType Uart1Terminal;
};

// ---------------------------------------------------------------------------------------------
// The simulated core (or the target's mirror)

struct IramCellType {
    uint8_t Value = 0;
    uint8_t Written = 0;
    uint8_t Read = 0;
};

struct CpuSfrBitType {
    std::string Name;
    std::string Note;
};

struct CpuSfrType {
    uint8_t Value = 0;
    uint8_t ResetValue = 0;
    uint8_t Written = 0;
    uint8_t Read = 0;
    std::string Name; // "" when the core defines no SFR at this address
    std::string Note;
    CpuSfrBitType Bits[8]; // bit 0 first
};

struct CpuPeripheralsType {
    std::string Name; // a PeripheralKeys entry, "" when the project does not name it
    uint8_t Enabled = 0;
};

struct CpuFeaturesType {
    std::string Name; // a FeatureKeys entry or ""
    uint8_t Enabled = 0;
};

// One interrupt source. An SFR address below 0x80 (or a bit above 7) means the bit's name did
// not resolve against the core; arbitration never reads such a bit.
struct CpuInterruptsType {
    std::string Name;
    uint8_t EnableSfr = 0;
    uint8_t EnableBit = 0;
    std::string EnableName;
    uint8_t RequestSfr = 0;
    uint8_t RequestBit = 0;
    std::string RequestName;
    uint8_t PrioritySfr = 0;
    uint8_t PriorityBit = 0;
    std::string PriorityName;
    uint8_t Vector = 0;
    uint8_t AutoClear = 0;
};

struct CpuType {
    uint32_t Pc = 0;
    uint8_t CurrentBank = 0;
    IramImage<IramCellType> Iram;
    CpuSfrType Sfr[128]; // entry k is SFR 0x80 + k
    // The gate inputs start at 0, as every other global does, so a timer with GATE set counts from the
    // start. The counter and capture inputs start high, like port pins, so that no edge is counted
    // that no pin made.
    uint8_t PinLevels[PIN_LEVEL_COUNT] = {1, 1, 1, 0, 0, 1, 1, 1, 1, 1};
    uint8_t PortPins[4][8] = {{1, 1, 1, 1, 1, 1, 1, 1},
                              {1, 1, 1, 1, 1, 1, 1, 1},
                              {1, 1, 1, 1, 1, 1, 1, 1},
                              {1, 1, 1, 1, 1, 1, 1, 1}};
    uint8_t InServiceLow = 0;
    uint8_t InServiceHigh = 0;
    uint8_t T1OverflowPulse = 0;
    uint8_t T2OverflowPulse = 0;
    uint8_t CcReloadPulse = 0;
    uint8_t Uart0TxByte = 0;
    uint8_t Uart1TxByte = 0;
    uint8_t MduState = 0;
    CpuPeripheralsType Peripherals[PERIPHERAL_COUNT];
    CpuFeaturesType Features[FEATURE_COUNT];
    std::vector<CpuInterruptsType> Interrupts;
};

// ---------------------------------------------------------------------------------------------
// Core descriptions

struct BitsType {
    std::string Name;
    std::string Note;
};

struct SfrsType {
    std::string Name;
    std::string Note;
    uint8_t ResetValue = 0;
    BitsType Bits[8];
};

struct PeripheralsType {
    std::string Name; // the section name, "" when the file has no such section
    std::vector<std::string> SfrNames;
    std::vector<std::string> Notes;
};
using FeaturesType = PeripheralsType;

struct CommonSfrType {
    uint8_t Address = 0;
    BitsType Bits[8];
};
using PeripheralsBitsTableType = std::vector<CommonSfrType>;

struct InterruptsType {
    std::string Name;
    uint8_t Vector = 0;
    std::string RequestName;
    std::string EnableName;
    std::string PriorityName;
    uint8_t AutoClear = 0;
};

struct ProcessorsType {
    std::string Name;
    std::string Architecture;
    std::string Variant;
    FeaturesType Features[FEATURE_COUNT];
    PeripheralsType Peripherals[PERIPHERAL_COUNT];
    PeripheralsBitsTableType PeripheralBits[PERIPHERAL_COUNT];
    std::vector<InterruptsType> Interrupts;
    SfrsType Sfrs[128];
};

// ---------------------------------------------------------------------------------------------
// Memories and code tables

// The code images and the executed marks are the command's while it runs (a banked Run swaps CodeMemory
// and ExecutedMarks to another bank's): their accessors check who reaches them (ModelImages.h).
using PrgMemType = SharedArray<uint8_t, CodeMemoryAccess>;
using BooleanTableType = SharedArray<uint8_t>;
using ExecutedMarksType = SharedArray<uint8_t, ExecutedMarksAccess>;
using DasmStartPointsType = std::vector<uint32_t>;

// External data memory. Data keeps the length the accesses have needed so far (the 16 MB address space
// held whole would cost its size at every reset). A command lengthens it on its own thread (a MOVX past
// its end, the link's reads, a window's edit written at a run's boundary), which moves the bytes, so the
// main thread reads Data only while it holds the model: with no command running, or in a command's
// hand-over. Meanwhile a window has the command read the bytes for it through the edit queue. Data's
// accessors check this in the test builds; the simulator's step uses Data.CommandSide().
struct XramType {
    CheckedVector<uint8_t, XdataAccess> Data; // indexed by the full 24-bit MOVX address
    uint8_t Written = 0;
    uint8_t Read = 0;
    uint32_t LastAddress = 0;
};

struct SourceIndexEntryType {
    uint16_t Module = 0;
    uint32_t Line = 0;
    uint8_t LineStart = 0;
};
using SourceIndexTableType = SharedArray<SourceIndexEntryType>;

struct CommentsEntryType {
    uint32_t Address = 0;
    uint16_t Module = 0;
    uint32_t Line = 0;
};
using CommentsTableType = SharedArray<CommentsEntryType>;

// Bank select kinds of BankMemoryType::BankSelectKind.
enum BankSelectKindType : uint8_t { BSK_SFR = 0, BSK_ADDRESS16 = 1 };

// Note: size the per-bank vectors with resize(n), never with vector(n, value): the latter would
// make every bank share one list.
struct BankMemoryType {
    uint8_t BankSelectKind = BSK_SFR;
    uint8_t BankCount = 0;
    uint32_t BankSelectSfr = 0;
    BooleanTableType AllBanksFlags;
    std::vector<std::string> BankFileNames; // one image file per bank
    std::vector<uint8_t> BankSelectValues;
    std::vector<PrgMemType> BankImages;
    // Per bank, the program marks of its image (ProgramCodeMarks): where the program's files filled it.
    std::vector<ProgramMarksType> BankProgramCodeMarks;
    std::vector<ExecutedMarksType> BankExecutedMarks;
    std::vector<SourceIndexTableType> BankLineMaps;
    std::vector<CommentsTableType> BankLineRecords;
    std::vector<BooleanTableType> BankSoftwareBreakpoints;
};

// ---------------------------------------------------------------------------------------------
// Breakpoint records

struct RamBreakpointType {
    uint8_t Address = 0; // internal RAM 0..255 (or an SFR address for the SFR hardware record)
    uint8_t Data = 0;    // comparison byte of DataRead and DataWrite
    uint8_t Read = 0;
    uint8_t Write = 0;
    uint8_t DataRead = 0;
    uint8_t DataWrite = 0;
};

struct XramBreakpointType {
    uint32_t Address = 0; // 24 bits used
    uint8_t Data = 0;
    uint8_t Read = 0;
    uint8_t Write = 0;
    uint8_t DataRead = 0;
    uint8_t DataWrite = 0;
};

using SfrBreakpointType = XramBreakpointType; // Address holds 0x80..0xFF

struct PcBreakpointType {
    uint8_t Enabled = 0;
    uint32_t Address = 0; // 24 bits used
};

// ---------------------------------------------------------------------------------------------
// Execution trace

struct TraceEntryType {
    uint8_t Newest = 0;
    uint8_t Valid = 0;
    uint32_t Address = 0;
};

// ---------------------------------------------------------------------------------------------
// Disassembler line record: the code address and four texts, which the disassembler cuts to the
// widths of the listing file's fields (8, 8, 5 and 15 characters).

struct DasmLineType {
    uint32_t Address = 0;
    std::string AddrText;  // "0x" and 4 or 6 hex digits
    std::string BytesText; // instruction bytes, two hex digits each
    std::string Mnemonic;
    std::string Operands;
};

// ---------------------------------------------------------------------------------------------
// Main window state kept in the model

struct ToolBarLayoutType {
    int32_t Top = 0;
    int32_t Left = 0;
    uint8_t Visible = 0;
};

struct AutoRefreshType {
    bool Enabled = false;
    double Period = 5.0; // seconds
};

// ---------------------------------------------------------------------------------------------
// Flash devices: one record layout, shared with the target driver through board/.

using board::ControlSequenceType;
using board::EraseRegionType;
using board::FlashCommandId;
using board::FlashCommandType;
using board::FlashControlType;
using board::FlashDeviceType;
using board::FlashStepKind;
using board::FlashStepType;
using board::InSystemType;
using board::SequenceTableType;
using board::StatusType;

// ---------------------------------------------------------------------------------------------
// Debug information: the legacy symbol model

struct LegacySymbolType {
    std::string Name; // short string
    uint32_t Address = 0;
    uint8_t Space = 0;    // MemorySpaceType
    uint8_t TypeCode = 0; // SymbolsType
    uint32_t TypeIndex = 0;
    uint32_t TreeIndex = 0;
    bool NoAddress = false; // the debug file named no location for it (SDCC)
    bool FileScope = false; // a static of its module (SDCC): other modules' symbols of its name are others
};

struct ArraySymbolType {
    std::vector<uint32_t> Dimensions; // outermost first
    uint8_t ElementCode = 0;
    uint32_t ElementIndex = 0;
};

struct PointerSymbolType {
    uint8_t Size = 0;
    uint8_t TargetCode = 0;
    uint8_t Space = 0; // 8 = generic
    uint32_t TargetIndex = 0;
};

struct StructureElementType {
    std::string Name;
    uint8_t TypeCode = 0;
    uint32_t Offset = 0;
    uint32_t TypeIndex = 0;
};

struct StructureSymbolType {
    uint32_t Size = 0;
    std::string TagName;
    std::vector<StructureElementType> Elements;
};

struct LibraryFunctionType {
    uint32_t Address = 0;
    std::string Name;
};

struct DebugBlockType {
    std::string Name;
    uint16_t Number = 0;
    std::vector<LegacySymbolType> Symbols;
    // A function's code, first and last address (SDCC); CodeEnd 0 when not known.
    uint32_t CodeStart = 0;
    uint32_t CodeEnd = 0;
    bool FileScope = false; // a static function of its module (SDCC): a global of its name is another
};

struct DebugModuleType {
    std::string Name;
    std::string SourceFile;
    uint32_t LineCount = 0;
    std::vector<LegacySymbolType> Symbols;
    std::vector<ArraySymbolType> Arrays;
    std::vector<PointerSymbolType> Pointers;
    std::vector<StructureSymbolType> Structures;
    std::vector<LibraryFunctionType> LibraryFunctions;
    std::vector<DebugBlockType> Blocks;
};

struct PublicSymbolType {
    std::string Name;
    uint8_t TypeCode = 0;
    uint16_t Module = 0;
    uint32_t SymbolIndex = 0;
};

// ---------------------------------------------------------------------------------------------
// Debug information: the default symbol model

struct DebugScopeType {
    std::string Name; // short string
    uint8_t Kind = 0; // 0 function begins, 1 unnamed block begins, 2 innermost scope ends
};

struct BlockType {
    std::string ModuleName; // short string
    std::vector<DebugScopeType> Scopes;
};

struct DebugSymbolType {
    std::string Name; // short string
    uint32_t Address = 0;
    uint8_t TypeCode = 0;
    uint32_t TypeIndex = 0;
    uint8_t Space = 0;
    uint32_t Module = 0;
    uint32_t Scope = 0;
    uint8_t Depth = 0;
};

struct DebugPointerType {
    uint8_t Size = 0;
    uint8_t TargetCode = 0;
    uint32_t TargetIndex = 0;
    uint8_t Space = 0;
};

struct DebugArrayType {
    uint32_t Count = 0;
    uint8_t ElementCode = 0;
    uint32_t ElementIndex = 0;
};

struct DebugStructType {
    uint32_t Size = 0;
    std::string TagName; // short string
    uint32_t MembersIndex = 0;
};

struct StructCountType {
    uint32_t Count = 0;
    std::vector<uint32_t> Indexes;
};

struct DebugMemberType {
    std::string Name; // short string
    uint32_t Offset = 0;
    uint8_t TypeCode = 0;
    uint32_t TypeIndex = 0;
};

struct ReentrantStackType {
    uint32_t XbpAddress = 0;
    uint32_t XdataBase = 0;
    uint32_t PbpAddress = 0;
    uint32_t IbpAddress = 0;
    // SDCC's overlay segment (from the linker's map), where locals live only while their function
    // runs; OsegSize 0 when there is none.
    uint32_t OsegStart = 0;
    uint32_t OsegSize = 0;
};

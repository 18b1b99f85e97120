#pragma once
// The debugger's shared global state: the target model, the loaded program's tables, the
// debug-information tables and the step counters. One instance each; zero, empty or false at
// program start (the flash device: none). Every subsystem reads and writes them directly.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/RestoreStart.h"
#include "app/model/TextStream.h"
#include "app/model/VexoTypes.h"
#include "app/model/WatchTypes.h"

// The globals live in two records by what a project close does with them (their reset kinds), so that
// their start values are the ones their types give and one statement restores each record; each
// global keeps its own name through a reference.

// What a project close puts back, with everything else the project loaded.
struct ModelGlobalsType {
    ProjectType ProjectSettings;
    uint8_t TargetRunState = 0; // 1 running, 0 or 2 halted
    XramType XdataMemory;

    TextStream Uart0TermBuffer;
    TextStream Uart1TermBuffer;
    RxQueueType Uart0RxQueue;
    RxQueueType Uart1RxQueue;

    // Code banking and the code tables of the current bank. Selecting a bank assigns the bank's
    // handles to these globals, so they share storage with it.
    BankMemoryType BankTable;
    PrgMemType CodeMemory;
    // The program's code: per code address, marked where the program's files filled the byte (a project
    // without a program file: every byte of its code memory). The images reach further (readers round them
    // up to whole pages) and hold gaps between a file's records; those bytes are no program. Selecting a
    // bank makes it name that bank's marks, as CodeMemory its image.
    ProgramMarksType ProgramCodeMarks;
    DasmStartPointsType DasmStartPoints;
    ExecutedMarksType ExecutedMarks;
    BooleanTableType SoftwareBreakpoints;
    BooleanTableType OpcodeBreakpoints;
    SourceIndexTableType LineMap;
    CommentsTableType LineRecords;

    // Debug information, legacy model.
    std::vector<DebugModuleType> ModuleTable;
    std::vector<PublicSymbolType> PublicSymbols;
    // Debug information, default model.
    std::vector<BlockType> DebugModules;
    std::vector<DebugSymbolType> DebugSymbols;
    std::vector<DebugSymbolType> DebugGlobalSymbols;
    std::vector<DebugPointerType> DebugPointerTypes;
    std::vector<DebugArrayType> DebugArrayTypes;
    std::vector<DebugStructType> DebugStructTypes;
    std::vector<StructCountType> DebugMemberLists;
    std::vector<DebugMemberType> DebugStructMembers;
    std::vector<std::string> DebugStructNames;
    ReentrantStackType ReentrantStackInfo;
    // The watch windows' lists: the default one, and the legacy one with its descriptors.
    std::vector<WatchType> WatchDebugList;
    LegacyWatchLists LegacyWatches;

    // Step counters: written only by the simulator step and reset (command thread), read once a
    // second by the status bar, hence atomic.
    std::atomic<uint64_t> CoreClkPeriods{0};
    std::atomic<uint64_t> Clk80C51Periods{0};
    std::atomic<uint64_t> InstructionCycles{0};

    bool LegacySymbolMode = false;
    bool FlashDebugEnabled = false;
};
extern ModelGlobalsType ModelGlobals;

// What outlives a project (reset kind Program): the core descriptions and flash devices read from the
// installation, the tool bar layouts, and the core as its reset left it (its interrupts and SFRs stay
// until the next core is applied).
struct ProgramModelGlobalsType {
    std::vector<ProcessorsType> CoreDescriptions;
    CpuType CpuState;
    // The flash devices of the installation and the project's device.
    board::FlashDeviceList FlashDeviceTable;
    ToolBarLayoutType ToolBarLayouts[10];
};
extern ProgramModelGlobalsType ProgramModelGlobals;

inline ProjectType &ProjectSettings = ModelGlobals.ProjectSettings;
inline std::vector<ProcessorsType> &CoreDescriptions = ProgramModelGlobals.CoreDescriptions;
inline CpuType &CpuState = ProgramModelGlobals.CpuState;
// The SFR at address 0x80..0xFF (its top bit implied): the one way to index CpuState.Sfr by address.
constexpr CpuSfrType &SfrAt(uint8_t address) {
    return CpuState.Sfr[address & 0x7F];
}
inline uint8_t &TargetRunState = ModelGlobals.TargetRunState;
inline XramType &XdataMemory = ModelGlobals.XdataMemory;

inline TextStream &Uart0TermBuffer = ModelGlobals.Uart0TermBuffer;
inline TextStream &Uart1TermBuffer = ModelGlobals.Uart1TermBuffer;
inline RxQueueType &Uart0RxQueue = ModelGlobals.Uart0RxQueue;
inline RxQueueType &Uart1RxQueue = ModelGlobals.Uart1RxQueue;

inline BankMemoryType &BankTable = ModelGlobals.BankTable;
inline PrgMemType &CodeMemory = ModelGlobals.CodeMemory;
inline ProgramMarksType &ProgramCodeMarks = ModelGlobals.ProgramCodeMarks;
// A program's file filled `count` bytes of CodeMemory from `first`.
inline void NoteProgramCode(std::size_t first, std::size_t count) {
    ProgramCodeMarks.Mark(first, count);
}
// True where the program holds the byte at `address` of CodeMemory (the current bank's image).
inline bool IsProgramCode(uint32_t address) {
    return ProgramCodeMarks.Has(address);
}
inline DasmStartPointsType &DasmStartPoints = ModelGlobals.DasmStartPoints;
inline ExecutedMarksType &ExecutedMarks = ModelGlobals.ExecutedMarks;
inline BooleanTableType &SoftwareBreakpoints = ModelGlobals.SoftwareBreakpoints;
inline BooleanTableType &OpcodeBreakpoints = ModelGlobals.OpcodeBreakpoints;
inline SourceIndexTableType &LineMap = ModelGlobals.LineMap;
inline CommentsTableType &LineRecords = ModelGlobals.LineRecords;

inline std::vector<DebugModuleType> &ModuleTable = ModelGlobals.ModuleTable;
inline std::vector<PublicSymbolType> &PublicSymbols = ModelGlobals.PublicSymbols;
inline std::vector<BlockType> &DebugModules = ModelGlobals.DebugModules;
inline std::vector<DebugSymbolType> &DebugSymbols = ModelGlobals.DebugSymbols;
inline std::vector<DebugSymbolType> &DebugGlobalSymbols = ModelGlobals.DebugGlobalSymbols;
inline std::vector<DebugPointerType> &DebugPointerTypes = ModelGlobals.DebugPointerTypes;
inline std::vector<DebugArrayType> &DebugArrayTypes = ModelGlobals.DebugArrayTypes;
inline std::vector<DebugStructType> &DebugStructTypes = ModelGlobals.DebugStructTypes;
inline std::vector<StructCountType> &DebugMemberLists = ModelGlobals.DebugMemberLists;
inline std::vector<DebugMemberType> &DebugStructMembers = ModelGlobals.DebugStructMembers;
inline std::vector<std::string> &DebugStructNames = ModelGlobals.DebugStructNames;
inline ReentrantStackType &ReentrantStackInfo = ModelGlobals.ReentrantStackInfo;
inline std::vector<WatchType> &WatchDebugList = ModelGlobals.WatchDebugList;
inline LegacyWatchLists &LegacyWatches = ModelGlobals.LegacyWatches;
// Empties every table of the default symbol model and both watch lists, and zeroes ReentrantStackInfo.
void ClearDebugInfo();

// The device table is the board's list; these are its table and its current index (-1 none).
inline board::FlashDeviceList &FlashDeviceTable = ProgramModelGlobals.FlashDeviceTable;
inline std::vector<FlashDeviceType> &FlashDevices = FlashDeviceTable.Devices;
inline int &CurrentFlashDevice = FlashDeviceTable.Current;

inline std::atomic<uint64_t> &CoreClkPeriods = ModelGlobals.CoreClkPeriods;
inline std::atomic<uint64_t> &Clk80C51Periods = ModelGlobals.Clk80C51Periods;
inline std::atomic<uint64_t> &InstructionCycles = ModelGlobals.InstructionCycles;

inline ToolBarLayoutType (&ToolBarLayouts)[10] = ProgramModelGlobals.ToolBarLayouts;
inline bool &LegacySymbolMode = ModelGlobals.LegacySymbolMode;
inline bool &FlashDebugEnabled = ModelGlobals.FlashDebugEnabled;

// True when the project's core has a 16-bit program counter (Garret, Arvel, or an unknown value);
// Hollin and Fenwick have a 24-bit one.
inline bool IsPc16Bit() {
    return ProjectSettings.Architecture != ARCH_HOLLIN && ProjectSettings.Architecture != ARCH_FENWICK;
}

// Registers the reset of a unit's own globals (ResetGlobalState runs it); a static object of the unit,
// beside the globals it resets, calls it at start, so a unit that is not in the program has nothing to
// reset. The order in which units start is the linker's: a reset that ends threads says so, and runs
// before every other, so no thread still uses the state the others put back. Globals that outlive a
// project (what is read from the installation, what the user interface installs at start, the links,
// the command line, the user's choices that no project file holds) say Program: closing a project
// (ResetProjectState) keeps them. That kind is the only place that says what a close keeps.
enum class GlobalResetKind { State, EndsThreads, Program };
void AddGlobalReset(void (*reset)(), GlobalResetKind kind = GlobalResetKind::State);
struct GlobalResetEntry {
    explicit GlobalResetEntry(void (*reset)(), GlobalResetKind kind = GlobalResetKind::State) {
        AddGlobalReset(reset, kind);
    }
};
// Runs every registered reset, those that end threads first; without `program` not those of kind
// Program.
void RunRegisteredResets(bool program = true);
// The registered resets one at a time, in the order RunRegisteredResets runs them: for the test that
// each one puts back a global the test names.
std::size_t RegisteredResetCount();
void RunRegisteredReset(std::size_t index);

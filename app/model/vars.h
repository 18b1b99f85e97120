#pragma once
// The debugger's shared global state: the target model, the loaded program's tables, the
// debug-information tables and the step counters. One instance each; zero, empty or false at
// program start. Every subsystem reads and writes them directly.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/TextStream.h"
#include "app/model/VexoTypes.h"

extern ProjectType ProjectSettings;
extern std::vector<ProcessorsType> CoreDescriptions;
extern CpuType CpuState;
// The SFR at address 0x80..0xFF (its top bit implied): the one way to index CpuState.Sfr by address.
constexpr CpuSfrType &SfrAt(uint8_t address) {
    return CpuState.Sfr[address & 0x7F];
}
extern uint8_t TargetRunState; // 1 running, 0 or 2 halted
extern XramType XdataMemory;

extern TextStream Uart0TermBuffer;
extern TextStream Uart1TermBuffer;
extern RxQueueType Uart0RxQueue;
extern RxQueueType Uart1RxQueue;

// Code banking and the code tables of the current bank. Selecting a bank assigns the bank's
// handles to these globals, so they share storage with it.
extern BankMemoryType BankTable;
extern PrgMemType CodeMemory;
extern DasmStartPointsType DasmStartPoints;
extern BooleanTableType ExecutedMarks;
extern BooleanTableType SoftwareBreakpoints;
extern BooleanTableType OpcodeBreakpoints;
extern SourceIndexTableType LineMap;
extern CommentsTableType LineRecords;

// Debug information, legacy model.
extern std::vector<DebugModuleType> ModuleTable;
extern std::vector<PublicSymbolType> PublicSymbols;
// Debug information, default model.
extern std::vector<BlockType> DebugModules;
extern std::vector<DebugSymbolType> DebugSymbols;
extern std::vector<DebugSymbolType> DebugGlobalSymbols;
extern std::vector<DebugPointerType> DebugPointerTypes;
extern std::vector<DebugArrayType> DebugArrayTypes;
extern std::vector<DebugStructType> DebugStructTypes;
extern std::vector<StructCountType> DebugMemberLists;
extern std::vector<DebugMemberType> DebugStructMembers;
extern std::vector<std::string> DebugStructNames;
extern ReentrantStackType ReentrantStackInfo;
// Empties every table of the default symbol model and zeroes ReentrantStackInfo.
void ClearDebugInfo();

extern std::vector<FlashDeviceType> FlashDevices;
extern int32_t CurrentFlashDevice; // -1 when the project has none

// Step counters: written only by the simulator step and reset (command thread), read once a
// second by the status bar, hence atomic.
extern std::atomic<uint64_t> CoreClkPeriods;
extern std::atomic<uint64_t> Clk80C51Periods;
extern std::atomic<uint64_t> InstructionCycles;

extern ToolBarLayoutType ToolBarLayouts[10];
extern bool LegacySymbolMode;
extern bool FlashDebugEnabled;

// True when the project's core has a 16-bit program counter (Garret, Arvel, or an unknown value);
// Hollin and Fenwick have a 24-bit one.
inline bool IsPc16Bit() {
    return ProjectSettings.Architecture != ARCH_HOLLIN && ProjectSettings.Architecture != ARCH_FENWICK;
}

// Returns every global of the model (vars, constants, trace, simulator units) to its
// program-start value. Used by tests and wherever the whole model must start clean.
void ResetGlobalState();

#include "app/model/vars.h"

#include "app/model/BreakPoints.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/simstep.h"
#include "app/model/trace.h"

ProjectType ProjectSettings;
std::vector<ProcessorsType> CoreDescriptions;
CpuType CpuState;
uint8_t TargetRunState = 0;
XramType XdataMemory;

TextStream Uart0TermBuffer;
TextStream Uart1TermBuffer;
RxQueueType Uart0RxQueue;
RxQueueType Uart1RxQueue;

BankMemoryType BankTable;
PrgMemType CodeMemory;
DasmStartPointsType DasmStartPoints;
BooleanTableType ExecutedMarks;
BooleanTableType SoftwareBreakpoints;
BooleanTableType OpcodeBreakpoints;
SourceIndexTableType LineMap;
CommentsTableType LineRecords;

std::vector<DebugModuleType> ModuleTable;
std::vector<PublicSymbolType> PublicSymbols;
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

std::vector<FlashDeviceType> FlashDevices;
int32_t CurrentFlashDevice = -1;

std::atomic<uint64_t> CoreClkPeriods{0};
std::atomic<uint64_t> Clk80C51Periods{0};
std::atomic<uint64_t> InstructionCycles{0};

ToolBarLayoutType ToolBarLayouts[10];
bool LegacySymbolMode = false;
bool FlashDebugEnabled = false;

void ClearDebugInfo() {
    DebugSymbols.clear();
    DebugGlobalSymbols.clear();
    DebugPointerTypes.clear();
    DebugArrayTypes.clear();
    DebugStructTypes.clear();
    DebugMemberLists.clear();
    DebugStructMembers.clear();
    DebugStructNames.clear();
    DebugModules.clear();
    ReentrantStackInfo = {};
}

void ResetGlobalState() {
    ProjectSettings = ProjectType{};
    CoreDescriptions.clear();
    CpuState = CpuType{};
    TargetRunState = 0;
    XdataMemory = XramType{};
    Uart0TermBuffer.Clear();
    Uart1TermBuffer.Clear();
    Uart0RxQueue.Clear();
    Uart1RxQueue.Clear();

    // Fresh, unshared storage for every code table.
    BankTable = BankMemoryType{};
    CodeMemory = PrgMemType{};
    DasmStartPoints.clear();
    ExecutedMarks = BooleanTableType{};
    SoftwareBreakpoints = BooleanTableType{};
    OpcodeBreakpoints = BooleanTableType{};
    LineMap = SourceIndexTableType{};
    LineRecords = CommentsTableType{};

    ModuleTable.clear();
    PublicSymbols.clear();
    ClearDebugInfo();

    FlashDevices.clear();
    CurrentFlashDevice = -1;

    CoreClkPeriods = 0;
    Clk80C51Periods = 0;
    InstructionCycles = 0;
    for (auto &layout : ToolBarLayouts)
        layout = ToolBarLayoutType{};
    LegacySymbolMode = false;
    FlashDebugEnabled = false;

    ResetConstants();
    ResetTrace();
    ResetCpuSimUnit();
    ResetPeripheralUnits();
    UpdateSimConfig();
    ResetBreakpointUnit();
}

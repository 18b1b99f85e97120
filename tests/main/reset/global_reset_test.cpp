// ResetGlobalState returns every global of the program to its program-start value. Its own
// executable, so that the first snapshot is taken from a really fresh program: every global is
// described, changed, reset, and described again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/debuginfo/LegacyWatch.h"
#include "app/debuginfo/SourceLines.h"
#include "app/debuginfo/WatchBoardFetch.h"
#include "app/disasm/GotoAddress.h"
#include "app/disasm/ProgramBreakpoints.h"
#include "app/disasm/ProgramView.h"
#include "app/link/FlashEngine.h"
#include "app/link/FlashProgramming.h"
#include "app/link/FlashSettings.h"
#include "app/link/FlashSteps.h"
#include "app/link/Rs232Link.h"
#include "app/link/TargetLock.h"
#include "app/link/UsbLink.h"
#include "app/main/AutoRefresh.h"
#include "app/main/CommandLine.h"
#include "app/main/DebugCommands.h"
#include "app/main/MainHooks.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/ProjectSession.h"
#include "app/main/RecentProjects.h"
#include "app/main/SourceDebug.h"
#include "app/main/TargetOps.h"
#include "app/model/BreakPoints.h"
#include "app/model/CoreIni.h"
#include "app/model/GlobalReset.h"
#include "app/model/ModelAccess.h"
#include "app/model/ModelEdits.h"
#include "app/model/constants.h"
#include "app/model/interruptdue.h"
#include "app/model/operands.h"
#include "app/model/stepflags.h"
#include "app/model/trace.h"
#include "app/model/vars.h"
#include "app/windows/CellEditor.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/MemoryWindowHooks.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "app/windows/XramWindow.h"
#include "platform/main_thread.h"
#include "platform/messages.h"

namespace {

// A digest of the object's bytes, for the records without pointers or padding inside.
template <class T> std::string Bytes(const T &value) {
    // Only trivially copyable types compile here, so a record that gains a std::string, vector or
    // other owning member stops the build instead of digesting heap pointers that would differ
    // from run to run.
    static_assert(std::is_trivially_copyable_v<T>);
    // The object's sizeof bytes are viewed as a string_view and hashed. Every snapshot is taken
    // and compared in this one process, so equal bytes always give equal digests even though
    // std::hash is not stable between runs.
    return std::to_string(std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char *>(&value), sizeof value)));
}

// A container is described only by its element count, so a Change for it must add or remove
// elements; altering an element in place would not show.
template <class T> std::string Size(const T &container) {
    return std::to_string(container.size());
}

// Name labels the failure messages and picks entries out by name in the later tests. Describe
// turns the global's current value into a string that is compared between snapshots. Change must
// move the global to a value whose description differs from the program-start one.
struct Global {
    const char *Name;
    std::function<std::string()> Describe;
    std::function<void()> Change;
};

// Every global: model, flags and SFR addresses, trace, breakpoints, and the units of app/main.
// What each global holds now, read as a command's hand-over reads it: a changed ModelEdits has lent the
// model to a command.
std::vector<std::string> DescribeAll(const std::vector<Global> &globals) {
    // The guard stays alive until the return, so every Describe runs under it. This matters after
    // the ModelEdits entry's Change has called BeginCommandEdits. The fresh and after-reset
    // snapshots call Describe directly, because there no edits wait for a command.
    const ModelHandOver look;
    std::vector<std::string> described;
    for (const Global &global : globals)
        described.push_back(global.Describe());
    return described;
}

// DescribeAll results are matched to this vector by index, so the order here is the order of every
// snapshot in the three tests.
std::vector<Global> Globals() {
    std::vector<Global> g = {
        {"ProjectSettings",
         [] {
             // ProjectOpen is read here but not set by this entry's Change; ReachHiddenState sets
             // it to 1 before the changes run. The "|" keeps the file name apart from the three
             // numbers, which follow one another without separators.
             return ProjectSettings.ProjectFile + "|" + std::to_string(ProjectSettings.TargetType) +
                    std::to_string(ProjectSettings.ProjectOpen) +
                    std::to_string(ProjectSettings.Architecture);
         },
         [] {
             ProjectSettings.ProjectFile = "x.vexo";
             ProjectSettings.TargetType = 1;
             ProjectSettings.Architecture = 3;
         }},
        {"CoreDescriptions", [] { return Size(CoreDescriptions); }, [] { CoreDescriptions.resize(2); }},
        {"CoreFolderRead", [] { return CoreFolderRead.string(); }, [] { CoreFolderRead = "/opt/cores"; }},
        {"CpuState",
         [] {
             // The digest covers the PC, a byte digest of IRAM (so its type must be trivially
             // copyable), one character per SFR value, one digit per peripheral slot's Enabled
             // flag and the interrupt list's length.
             std::string text = std::to_string(CpuState.Pc) + "|" + Bytes(CpuState.Iram) + "|";
             for (const CpuSfrType &sfr : CpuState.Sfr)
                 text += char(sfr.Value);
             for (const CpuPeripheralsType &slot : CpuState.Peripherals)
                 text += char('0' + slot.Enabled);
             return text + Size(CpuState.Interrupts);
         },
         [] {
             // Each statement alters one of the parts that Describe reads, so a reset that
             // restores only some of them still leaves a difference.
             CpuState.Pc = 0x1234;
             CpuState.Iram[7].Value = 9;
             SfrAt(0xE0).Value = 0x42;
             CpuState.Peripherals[PI_UART1].Enabled = 1;
             CpuState.Interrupts.resize(3);
         }},
        {"TargetRunState", [] { return std::to_string(TargetRunState); }, [] { TargetRunState = 1; }},
        {"TargetLockFreed", [] { return std::to_string(TargetLockFreed.load() != nullptr); },
         [] { TargetLockFreed = [] {}; }},
        {"XdataMemory", [] { return Size(XdataMemory.Data) + "|" + std::to_string(XdataMemory.LastAddress); },
         [] {
             // Both the buffer's size and LastAddress are described, and this changes both, so a
             // reset must put back each one.
             XdataMemory.Data.resize(64);
             XdataMemory.LastAddress = 5;
         }},
        {"Uart0TermBuffer", [] { return Uart0TermBuffer.Text(); }, [] { Uart0TermBuffer.Append('a'); }},
        {"Uart1TermBuffer", [] { return Uart1TermBuffer.Text(); }, [] { Uart1TermBuffer.Append('b'); }},
        {"Uart0RxQueue",
         [] {
             // Popping and pushing the byte back leaves one queued byte in place while the
             // description records only whether anything was queued: "0" when empty, "1" after
             // Change pushes a byte.
             uint8_t byte = 0;
             const bool any = Uart0RxQueue.Pop(byte);
             if (any) Uart0RxQueue.Push(byte);
             return std::to_string(any);
         },
         [] { Uart0RxQueue.Push(1); }},
        {"Uart1RxQueue",
         [] {
             uint8_t byte = 0;
             const bool any = Uart1RxQueue.Pop(byte);
             if (any) Uart1RxQueue.Push(byte);
             return std::to_string(any);
         },
         [] { Uart1RxQueue.Push(1); }},
        {"BankTable",
         [] {
             // Both vectors' sizes and the count are described, so a reset that clears the images
             // but leaves BankCount at 2 still fails.
             return Size(BankTable.BankImages) + "|" + Size(BankTable.BankProgramCodeMarks) + "|" +
                    std::to_string(BankTable.BankCount);
         },
         [] {
             BankTable.BankImages.resize(2);
             BankTable.BankProgramCodeMarks.resize(2);
             BankTable.BankCount = 2;
         }},
        {"CodeMemory", [] { return Size(CodeMemory); }, [] { CodeMemory.resize(16); }},
        {"ProgramCodeMarks", [] { return Size(ProgramCodeMarks); }, [] { NoteProgramCode(0x80, 6); }},
        {"DasmStartPoints", [] { return Size(DasmStartPoints); }, [] { DasmStartPoints.push_back(3); }},
        {"ExecutedMarks", [] { return Size(ExecutedMarks); }, [] { ExecutedMarks.resize(4); }},
        {"SoftwareBreakpoints", [] { return Size(SoftwareBreakpoints); },
         [] { SoftwareBreakpoints.resize(4); }},
        {"OpcodeBreakpoints", [] { return Size(OpcodeBreakpoints); }, [] { OpcodeBreakpoints.resize(4); }},
        {"LineMap", [] { return Size(LineMap); }, [] { LineMap.resize(4); }},
        {"LineRecords", [] { return Size(LineRecords); }, [] { LineRecords.resize(4); }},
        {"ModuleTable", [] { return Size(ModuleTable); }, [] { ModuleTable.resize(1); }},
        {"PublicSymbols", [] { return Size(PublicSymbols); }, [] { PublicSymbols.resize(1); }},
        {"DebugModules", [] { return Size(DebugModules); }, [] { DebugModules.resize(1); }},
        {"DebugSymbols", [] { return Size(DebugSymbols); }, [] { DebugSymbols.resize(1); }},
        {"DebugGlobalSymbols", [] { return Size(DebugGlobalSymbols); }, [] { DebugGlobalSymbols.resize(1); }},
        {"DebugPointerTypes", [] { return Size(DebugPointerTypes); }, [] { DebugPointerTypes.resize(1); }},
        {"DebugArrayTypes", [] { return Size(DebugArrayTypes); }, [] { DebugArrayTypes.resize(1); }},
        {"DebugStructTypes", [] { return Size(DebugStructTypes); }, [] { DebugStructTypes.resize(1); }},
        {"DebugMemberLists", [] { return Size(DebugMemberLists); }, [] { DebugMemberLists.resize(1); }},
        {"DebugStructMembers", [] { return Size(DebugStructMembers); }, [] { DebugStructMembers.resize(1); }},
        {"DebugStructNames", [] { return Size(DebugStructNames); }, [] { DebugStructNames.resize(1); }},
        {"ReentrantStackInfo", [] { return Bytes(ReentrantStackInfo); },
         [] {
             // Assigns all four members at once, so the byte digest differs unless the start value
             // has the same four members.
             ReentrantStackInfo = {1, 1, 1, 1};
         }},
        {"FlashDevices", [] { return Size(FlashDevices); }, [] { FlashDevices.resize(1); }},
        {"CurrentFlashDevice", [] { return std::to_string(CurrentFlashDevice); },
         [] { CurrentFlashDevice = 0; }},
        {"RegisterBank", [] { return std::to_string(simcore::RegisterBank); },
         [] { simcore::RegisterBank = 0x18; }},
        {"ModelEdits", [] { return std::to_string(EditsWaitForCommand()); }, [] { BeginCommandEdits(); }},
        {"InterruptDue",
         [] {
             // The two members are joined with "|" so that, for example, 1 and 23 read differently
             // from 12 and 3.
             return std::to_string(InterruptDue.KeepDue) + "|" + std::to_string(InterruptDue.RequestCount);
         },
         [] {
             InterruptDue.KeepDue = 0;
             InterruptDue.RequestCount = 1;
         }},
        {"StepFlags", [] { return std::to_string(RareStepFlags.load()) + "|" + std::to_string(StepDue); },
         [] {
             // The test expects this pair to differ from the program-start pair, so at least one
             // of these two assignments must change its member.
             RareStepFlags = RARE_KEY;
             StepDue = 0;
         }},
        {"FunctionRanges", [] { return Size(FunctionRanges); },
         [] {
             // Adding one range makes the count nonzero, which is all that Describe reads.
             AddFunctionRanges({{0x10, 0x20}});
         }},
        {"WatchBoardFetch", [] { return std::to_string(WatchBoardFetch.CommandRunning != nullptr); },
         [] { WatchBoardFetch.CommandRunning = [] { return false; }; }},
        {"UsbLinkConfig", [] { return std::to_string(UsbLinkConfig.Clock != nullptr); },
         [] { UsbLinkConfig.Clock = &board::SteadyLinkClock(); }},
        {"Rs232LinkConfig", [] { return Rs232LinkConfig.DevicePath; },
         [] { Rs232LinkConfig.DevicePath = "/dev/null"; }},
        {"CoreClkPeriods", [] { return std::to_string(CoreClkPeriods); }, [] { CoreClkPeriods = 7; }},
        {"Clk80C51Periods", [] { return std::to_string(Clk80C51Periods); }, [] { Clk80C51Periods = 7; }},
        {"InstructionCycles", [] { return std::to_string(InstructionCycles); },
         [] { InstructionCycles = 7; }},
        {"ToolBarLayouts",
         [] {
             // Each layout gives three numbers ending in ";", so the string also shows how many
             // layouts the array holds.
             std::string text;
             for (const ToolBarLayoutType &layout : ToolBarLayouts)
                 text += std::to_string(layout.Top) + "," + std::to_string(layout.Left) + "," +
                         std::to_string(layout.Visible) + ";";
             return text;
         },
         [] {
             // Writing index 9 needs an array of at least ten layouts; only that entry changes.
             ToolBarLayouts[9] = {1, 2, 1};
         }},
        {"LegacySymbolMode", [] { return std::to_string(LegacySymbolMode); },
         [] { LegacySymbolMode = true; }},
        {"FlashDebugEnabled", [] { return std::to_string(FlashDebugEnabled); },
         [] { FlashDebugEnabled = true; }},

        {"SfrAddresses", [] { return Bytes(SfrAddresses); },
         [] {
             // Five of the named addresses are overwritten through pointers. The test expects
             // these writes to show in the byte digest of SfrAddresses.
             for (uint8_t *address : {&SfrAddrP0, &SfrAddrDPL, &SfrAddrSCON, &SfrAddrMXAX, &SfrAddrARCON})
                 *address = 0x77;
         }},

        {"TraceBuffer",
         [] {
             std::string text;
             for (const TraceEntryType &entry : TraceBuffer)
                 text += std::to_string(entry.Newest) + std::to_string(entry.Valid) +
                         std::to_string(entry.Address);
             return text;
         },
         [] {
             // One entry is made newest, valid and given an address, which alters the concatenated
             // digits Describe builds.
             TraceBuffer[3] = {1, 1, 0x55};
         }},
        {"TraceCount", [] { return std::to_string(TraceCount); }, [] { TraceCount = 3; }},
        {"SoftwareTraceEnabled", [] { return std::to_string(SoftwareTraceEnabled); },
         [] { SetSoftwareTrace(true); }},

        {"RamBreakpoints", [] { return Size(RamBreakpoints); },
         [] {
             // Goes through the setter rather than the vector, so the count rises as it does when
             // a user adds the breakpoint.
             SetRamBreakpoint({5, 0, 0, 1, 0, 0});
         }},
        {"SfrBreakpoints", [] { return Size(SfrBreakpoints); },
         [] {
             SetSfrBreakpoint({0x90, 0, 0, 1, 0, 0});
         }},
        {"XramBreakpoints", [] { return Size(XramBreakpoints); },
         [] {
             SetXramBreakpoint({0x100, 0, 0, 1, 0, 0});
         }},
        {"DataBreakpointEntries", [] { return std::to_string(DataBreakpointEntries); }, [] {}},
        {"RunToBreakpoint", [] { return std::to_string(RunToBreakpoint) + std::to_string(RunToArmed); },
         [] { SetRunToAddress(0x42); }},
        {"PcBreakpoint",
         [] { return std::to_string(PcBreakpoint.Enabled) + std::to_string(PcBreakpoint.Address); },
         [] {
             // Sets Enabled and Address together; Describe joins them without a separator.
             PcBreakpoint = {1, 0x30};
         }},
        {"IdmHardBreakpoint", [] { return Bytes(IdmHardBreakpoint); }, [] { IdmHardBreakpoint.Write = 1; }},
        {"SfrHardBreakpoint", [] { return Bytes(SfrHardBreakpoint); },
         [] { SfrHardBreakpoint.Address = 0x90; }},
        {"XdmHardBreakpoint", [] { return std::to_string(XdmHardBreakpoint.Address); },
         [] { XdmHardBreakpoint.Address = 9; }},
        {"BreakpointLink", [] { return std::to_string(BreakpointLink.ReadIdmByte != nullptr); },
         [] { BreakpointLink.ReadIdmByte = [](uint8_t) {}; }},

        {"DebugCommand", [] { return std::to_string(DebugCommand); }, [] { DebugCommand = DC_RUN; }},
        {"MainAddress", [] { return std::to_string(MainAddress); }, [] { MainAddress = 0x99; }},
        {"MainBreakpointAdded", [] { return std::to_string(MainBreakpointAdded); },
         [] { MainBreakpointAdded = true; }},
        {"RunToTarget", [] { return std::to_string(RunToTarget); }, [] { RunToTarget = 0x99; }},
        {"RunToStoppedElsewhere", [] { return std::to_string(RunToStoppedElsewhere); },
         [] { RunToStoppedElsewhere = true; }},
        {"CallDepth", [] { return std::to_string(CallDepth); }, [] { CallDepth = -2; }},
        {"PushDepth", [] { return std::to_string(PushDepth); }, [] { PushDepth = 3; }},
        {"ReturnStack", [] { return Size(ReturnStack); }, [] { ReturnStack.push_back(0x1234); }},
        {"StepNesting", [] { return std::to_string(StepNesting); }, [] { StepNesting = 5; }},
        {"StepDone", [] { return std::to_string(StepDone); }, [] { StepDone = true; }},
        {"ProjectSession", [] { return std::to_string(ProjectSession); }, [] { ++ProjectSession; }},
        {"LastGotoAddress", [] { return std::to_string(LastGotoAddress); }, [] { LastGotoAddress = 0x1234; }},
        {"MainHooks",
         [] {
             // Each std::function is described only by whether it holds a target, and each
             // WindowBuilt entry as a digit, so the string is a row of 0s and 1s.
             std::string set = std::to_string(bool(MainHooks.ControlsChanged)) +
                               std::to_string(bool(MainHooks.OpenDocument)) +
                               std::to_string(MainHooks.WizardBuilt) +
                               std::to_string(bool(MainHooks.AutoRefreshViews[AR_WATCH]));
             for (bool built : MainHooks.WindowBuilt)
                 set += std::to_string(built);
             return set;
         },
         [] {
             // Every hook Describe reads is given a target here, and all WindowBuilt entries are
             // set to true.
             MainHooks.ControlsChanged = [] {};
             MainHooks.OpenDocument = [](const std::string &, std::function<void()>) {};
             MainHooks.WindowBuilt.fill(true);
             MainHooks.WizardBuilt = true;
             MainHooks.AutoRefreshViews[AR_WATCH] = [] {};
         }},
        {"CommandLine",
         [] {
             // Parsing the command line sets LegacySymbolMode and FlashDebugEnabled. Both are
             // saved before it and put back after it, so describing this entry leaves the values
             // of those two entries, described earlier in the table, as they were.
             const bool legacy = LegacySymbolMode, flash = FlashDebugEnabled;
             ParseCommandLine();
             const std::string seen = std::to_string(LegacySymbolMode) + std::to_string(FlashDebugEnabled);
             LegacySymbolMode = legacy;
             FlashDebugEnabled = flash;
             return seen;
         },
         [] {
             // With these arguments set, the parse inside Describe must report a different pair
             // than it does on a fresh start.
             SetCommandLine({"-oldomf", "-flash"});
         }},
        {"RecentProjects",
         [] { return MainSettings().FileName().string() + "|" + std::to_string(HaveRecentProjects()); },
         [] {
             // The settings file goes to the temp directory, not the user's store. The first and
             // third tests remove it at their end.
             SetMainSettingsFile(std::filesystem::temp_directory_path() / "vexo-reset-test-settings.ini");
             AddRecentProject("/tmp/a.vexo");
         }},
        // The flash engine, the editor's device and the flash steps.
        {"FlashEngine",
         [] {
             // The FlashLink part reads 1 only while its write hook equals the one TargetFlashLink
             // gives, so the lambda set by Change turns it to 0.
             return std::to_string(PollAddress()) + std::to_string(PollAddressSet()) + "|" +
                    std::to_string(FlashLink.WriteCodeByte == TargetFlashLink().WriteCodeByte) + "|" +
                    std::to_string(FlashEditIndex) + "|" +
                    std::to_string(FlashSteps.FlashProgramSequence != nullptr);
         },
         [] {
             SetPollAddress(0x1234, 64);
             FlashLink.WriteCodeByte = [](uint32_t, uint8_t) {};
             FlashEditIndex = 3;
             // Installing the steps sets FlashProgramSequence, which Describe reads as present or
             // not.
             InstallFlashSteps();
         }},
        {"TargetOps",
         [] {
             // Only Go and SetOpcodeBreakpoint are described. The LinkAlive, TryReadStatus and
             // other hooks that the tests set are not covered by this entry.
             return std::to_string(TargetOps.Go != nullptr) +
                    std::to_string(TargetOps.SetOpcodeBreakpoint != nullptr);
         },
         [] {
             TargetOps.Go = [] {};
             TargetOps.SetOpcodeBreakpoint = [](uint32_t) {};
         }},
        {"PrgViewState",
         [] {
             // The three line and bank numbers are separated so that each must return to its own
             // start value.
             return std::to_string(PrgPcLine) + "|" + std::to_string(PrgHighlightLine) + "|" +
                    std::to_string(PrgListedBank);
         },
         [] {
             PrgPcLine = 7;
             PrgHighlightLine = 8;
             PrgListedBank = 9;
         }},
        {"AutoRefresh",
         [] {
             std::string text;
             // Every one of the AR_COUNT entries is described as enabled flag and period.
             for (int index = 0; index < AR_COUNT; ++index)
                 text += std::to_string(AutoRefreshEntry(index).Enabled) + "," +
                         std::to_string(AutoRefreshEntry(index).Period) + ";";
             return text;
         },
         [] {
             // All entries are enabled with a period of 1.0, so a reset that misses any one entry
             // shows in the string.
             for (int index = 0; index < AR_COUNT; ++index)
                 SetAutoRefreshEntry(index, {true, 1.0});
         }},
        {"CellEditorGlobals",
         [] {
             // Each kind's active flag is followed by its address. The three kinds are split by
             // "|".
             return std::to_string(RamEditActive) + std::to_string(RamEditAddress) + "|" +
                    std::to_string(XramEditActive) + std::to_string(XramEditAddress) + "|" +
                    std::to_string(SfrEditActive) + std::to_string(SfrEditAddress);
         },
         [] {
             // One edit is begun per kind, which sets that kind's active flag and address.
             BeginCellEdit(CellKind::Ram, 0x12);
             BeginCellEdit(CellKind::Xram, 0x12345);
             BeginCellEdit(CellKind::Sfr, 0x90);
         }},
        {"EditorHooks",
         [] {
             // Each hook is described only by whether it is set.
             return std::to_string(bool(EditorHooks.TargetSetHardBreakpoints)) +
                    std::to_string(bool(EditorHooks.TargetWriteXdm)) +
                    std::to_string(bool(EditorHooks.RefreshRegisterViews));
         },
         [] {
             EditorHooks.TargetSetHardBreakpoints = [] {};
             EditorHooks.TargetWriteXdm = [](uint32_t) {};
             EditorHooks.RefreshRegisterViews = [] {};
         }},
        {"RamWinGlobals",
         [] {
             // Only sampled elements of the format and changed arrays are read, so Change alters
             // exactly those indices.
             return std::to_string(RamFormats[3]) + std::to_string(RamChanged[4]) +
                    std::to_string(RamSelRow) + std::to_string(RamSelCol) +
                    std::to_string(RamLocation.Active) + std::to_string(RamLocation.Start) +
                    std::to_string(RamLocation.Length);
         },
         [] {
             // Each field Describe reads gets a value here. RamLocation's three members are
             // Active, Start and Length, in the order Describe reads them.
             RamFormats[3] = DF_ASCII;
             RamChanged[4] = 1;
             RamSelRow = RamSelCol = 2;
             RamLocation = {true, 6, 7};
         }},
        {"SfrWinGlobals",
         [] {
             // Built the same way as the RAM window's entry, but from the SFR window's variables.
             return std::to_string(SfrFormats[3]) + std::to_string(SfrChanged[4]) +
                    std::to_string(SfrSelRow) + std::to_string(SfrSelCol) +
                    std::to_string(SfrLocation.Active) + std::to_string(SfrLocation.Start) +
                    std::to_string(SfrLocation.Length);
         },
         [] {
             SfrFormats[3] = DF_SIGNED;
             SfrChanged[4] = 1;
             SfrSelRow = SfrSelCol = 2;
             SfrLocation = {true, 0x86, 7};
         }},
        {"XramWinGlobals",
         [] {
             // The range is read back through LoadXramRange, while Change writes the stored
             // XramRange field directly. The entry therefore checks both the storage and what the
             // loader makes of it.
             const XramRangeType range = LoadXramRange();
             return std::to_string(XramPage) + "|" + std::to_string(range.XramLowAddr) + "|" +
                    std::to_string(range.XramHighAddr) + "|" + std::to_string(XramShadow[9]) +
                    std::to_string(XramChanged[10]) + std::to_string(XramDefaultFormat) +
                    Size(XramFieldFormats) + std::to_string(XramSelRow) + std::to_string(XramSelCol) +
                    std::to_string(XramLocation.Active) + std::to_string(XramColCountSeen);
         },
         [] {
             // Every variable Describe reads is changed, including a pushed field format that
             // raises the list's size.
             XramPage = 3;
             XramWinGlobals.XramRange = 0x0000010000000200;
             XramShadow[9] = 1;
             XramChanged[10] = 1;
             XramDefaultFormat = DF_UNSIGNED;
             XramFieldFormats.push_back({1, DF_ASCII});
             XramSelRow = 4;
             XramSelCol = 5;
             XramLocation = {true, 1, 1};
             XramColCountSeen = 18;
         }},
        {"MemoryWindowHooks",
         [] {
             // AutoRefreshPage is a plain flag; the other three are described by whether they are
             // set.
             return std::to_string(MemoryWindowHooks.TargetReadXdm != nullptr) +
                    std::to_string(MemoryWindowHooks.TargetSetHardBreakpoints != nullptr) +
                    std::to_string(MemoryWindowHooks.AutoRefreshPage) +
                    std::to_string(MemoryWindowHooks.ModelInUse != nullptr);
         },
         [] {
             MemoryWindowHooks.TargetReadXdm = [] {};
             MemoryWindowHooks.TargetSetHardBreakpoints = [] {};
             MemoryWindowHooks.AutoRefreshPage = true;
             MemoryWindowHooks.ModelInUse = [] { return true; };
         }},
    };
    // The flags, each by its own name.
    const std::pair<const char *, std::atomic<bool> *> flags[] = {
        {"ReopenProjectRequest", &ReopenProjectRequest},
        {"StatusPollEnabled", &StatusPollEnabled},
        {"StatusPollBusy", &StatusPollBusy},
        {"CheckThreadEnabled", &CheckThreadEnabled},
        {"CheckThreadRunning", &CheckThreadRunning},
        {"FlashLogOpen", &FlashLogOpen},
        {"SfrWinOpen", &SfrWinOpen},
        {"RamWinOpen", &RamWinOpen},
        {"XramWinOpen", &XramWinOpen},
        {"PrgWinOpen", &PrgWinOpen},
        {"Port0WinOpen", &Port0WinOpen},
        {"Port1WinOpen", &Port1WinOpen},
        {"Port2WinOpen", &Port2WinOpen},
        {"Port3WinOpen", &Port3WinOpen},
        {"Timer0WinOpen", &Timer0WinOpen},
        {"Timer1WinOpen", &Timer1WinOpen},
        {"Timer2WinOpen", &Timer2WinOpen},
        {"CCUnitWinOpen", &CCUnitWinOpen},
        {"Uart0WinOpen", &Uart0WinOpen},
        {"Uart0TermOpen", &Uart0TermOpen},
        {"Uart1WinOpen", &Uart1WinOpen},
        {"Uart1TermOpen", &Uart1TermOpen},
        {"BreakWinOpen", &BreakWinOpen},
        {"RamEditOpen", &RamEditOpen},
        {"XramEditOpen", &XramEditOpen},
        {"SfrEditOpen", &SfrEditOpen},
        {"IntWinOpen", &IntWinOpen},
        {"TraceWinOpen", &TraceWinOpen},
        {"SourceWinOpen", &SourceWinOpen},
        {"SymbolWinOpen", &SymbolWinOpen},
        {"WatchWinOpen", &WatchWinOpen},
        {"SettingsWinOpen", &SettingsWinOpen},
        {"MDUWinOpen", &MDUWinOpen},
    };
    // Each flag's pointer is captured by value. Describe loads the flag and Change stores true, so
    // the first test passes only if every flag starts false.
    for (const auto &[name, flag] : flags)
        g.push_back({name, [flag] { return std::to_string(flag->load()); }, [flag] { *flag = true; }});
    // Returned by value, so each test builds its own table over the same globals.
    return g;
}

// The state only a running program reaches: a command that ran, a target that reported running,
// a project that completed its opening.
struct HiddenState {
    // CommandsStarted's count; any command that ran makes it differ from the fresh value.
    uint64_t commands;
    // Whether the target is reported running, which ReachHiddenState brings about through a status
    // poll.
    bool targetRunning;
    // Whether the project completed its opening.
    bool ready;
};

// ProjectOpen is forced to 1 for the three queries and then put back. Every call thus queries with
// the same ProjectOpen, whatever state the test is in, and the ProjectSettings entry's description
// is not altered by looking.
HiddenState Hidden() {
    const uint8_t open = ProjectSettings.ProjectOpen;
    ProjectSettings.ProjectOpen = 1;
    const HiddenState state{CommandsStarted(), TargetReportsRunning(), ProjectReady()};
    ProjectSettings.ProjectOpen = open;
    return state;
}

// Each part reached here is state the table cannot change through a setter: a finished command, a
// polled running status and a ready project.
void ReachHiddenState() {
    // The pump runs main-thread work; the loop below runs queued items one at a time until the
    // command reports that it has ended.
    platform::MainThreadPump pump;
    ProjectSettings.ProjectOpen = 1;
    SetProjectReady(true);
    // A command runs (a skip over the empty program) and ends.
    ASSERT_TRUE(StartDebugCommand(DC_SKIP));
    while (CommandRunning())
        pump.RunOne();
    // A hardware target reports running at the poll.
    ProjectSettings.TargetType = 1;
    // The link is made to look alive and the status read to return 1. With TargetRunState at 1 and
    // polling enabled, StatusPollTick then records a running target.
    TargetOps.LinkAlive = [] { return true; };
    TargetOps.TryReadStatus = [] { return std::optional<uint8_t>(1); };
    TargetRunState = 1;
    StatusPollEnabled = true;
    StatusPollTick();
}

// Fresh snapshots are taken first, then everything is changed, checked to differ, reset and
// checked to match the fresh snapshots again.
TEST(GlobalReset, EveryGlobalReturnsToItsProgramStartValue) {
    // The settings store must not be the user's.
    const std::filesystem::path config = std::filesystem::temp_directory_path() / "vexo-reset-test-config";
    // XDG_CONFIG_HOME is the standard variable for the user's configuration directory. The third
    // argument, 1, replaces any value already set.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    const std::vector<Global> globals = Globals();
    std::vector<std::string> fresh;
    // Described directly, without the hand-over guard, because nothing has yet begun command
    // edits.
    for (const Global &global : globals)
        fresh.push_back(global.Describe());
    const HiddenState freshHidden = Hidden();

    // The command and the poll run before the Change lambdas replace hooks such as TargetOps.Go,
    // so they use the program's own hooks.
    ReachHiddenState();
    for (const Global &global : globals)
        global.Change();
    // DescribeAll is needed here because the ModelEdits entry's Change has begun command edits.
    const std::vector<std::string> changed = DescribeAll(globals);
    for (std::size_t i = 0; i < globals.size(); ++i) {
        // DataBreakpointEntries follows the tables; every other change must show.
        if (std::string(globals[i].Name) == "DataBreakpointEntries") continue;
        EXPECT_NE(changed[i], fresh[i]) << globals[i].Name << " did not change";
    }
    // Each hidden value must have moved, or the check after the reset would prove nothing.
    EXPECT_NE(Hidden().commands, freshHidden.commands);
    EXPECT_NE(Hidden().targetRunning, freshHidden.targetRunning);
    EXPECT_NE(Hidden().ready, freshHidden.ready);

    // After the reset no edits wait for a command, so Describe is called directly, as it was for
    // the fresh snapshot.
    ResetGlobalState();
    for (std::size_t i = 0; i < globals.size(); ++i)
        EXPECT_EQ(globals[i].Describe(), fresh[i]) << globals[i].Name;
    EXPECT_EQ(Hidden().commands, freshHidden.commands);
    EXPECT_EQ(Hidden().targetRunning, freshHidden.targetRunning);
    EXPECT_EQ(Hidden().ready, freshHidden.ready);

    // The error_code overloads keep a failed cleanup from throwing at the end of a test that has
    // already been judged.
    std::error_code ec;
    std::filesystem::remove_all(config, ec);
    std::filesystem::remove(std::filesystem::temp_directory_path() / "vexo-reset-test-settings.ini", ec);
}

// The demo's address of a code symbol, from its linker map (lines "C:   0000006B  _done ...").
uint32_t DemoSymbol(const std::filesystem::path &demo, const std::string &symbol) {
    // The map is read line by line; a missing file yields no lines.
    std::ifstream in(demo / "demo.map");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string space, address, name;
        // A line must start with three words: "C:", an address and the name. For "C:   0000006B
        // _done ..." the address word "0000006B" is read in base 16, giving 0x6B, which is 107.
        if (words >> space >> address >> name && space == "C:" && name == symbol)
            return static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    }
    // Zero is returned both for a missing file and for a symbol that is not listed, which is why
    // the caller asserts a nonzero address.
    return 0;
}

// A real project is opened and debugged, then closed, and each global must then be at its fresh
// value, kept from before the close, or changed in the listed ways.
TEST(GlobalReset, ClosingAProjectLeavesWhatAFreshStartHas) {
    namespace fs = std::filesystem;
    const fs::path config = fs::temp_directory_path() / "vexo-reset-close-config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // mkdtemp fills in the XXXXXX in place, which is why a writable buffer is passed; it returns
    // null on failure.
    std::string pattern = (fs::temp_directory_path() / "vexo-reset-close-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    // Without VEXO_SOURCE_DIR the demo is looked up relative to the current directory.
    const char *source = std::getenv("VEXO_SOURCE_DIR");
    const fs::path demo = fs::path(source ? source : ".") / "data/demo";
    // The demo's files are copied into the new directory, so the project is opened and saved there
    // and not in the source tree.
    for (const char *file : {"demo.vexo", "demo.ihx", "demo.cdb", "demo.c"})
        fs::copy_file(demo / file, dir / file);

    // The state of a program that just started (the test above shows the reset gives it).
    ResetGlobalState();
    const std::vector<Global> globals = Globals();
    std::vector<std::string> fresh;
    for (const Global &global : globals)
        fresh.push_back(global.Describe());
    const HiddenState freshHidden = Hidden();
    // What outlives a project: a close leaves it as it is.
    const std::set<std::string> keptAsTheyAre = {
        "CoreDescriptions", "CoreFolderRead",  "FlashDevices", "CurrentFlashDevice", "ToolBarLayouts",
        "SettingsWinOpen",  "LastGotoAddress", "SfrAddresses", "SfrHardBreakpoint",  "XdmHardBreakpoint"};
    // These are changed while the project is open, so keeping them through the close shows as a
    // value unlike the fresh one. The other kept entries are only compared with their value before
    // the close.
    const std::set<std::string> changedWhileOpen = {"FlashDevices", "CurrentFlashDevice", "ToolBarLayouts",
                                                    "SettingsWinOpen", "LastGotoAddress"};
    // Only the kept entries are filled in; the other strings stay empty and are never compared.
    std::vector<std::string> beforeClose(globals.size());

    {
        // Both objects end with this block, before the checks made after the close.
        platform::MessageRecorder messages;
        platform::MainThreadPump pump;
        SetMainSettingsFile(dir / "settings.ini");
        const std::string project = (dir / "demo.vexo").string();
        // Opening starts a run to main, and the loop pumps main-thread work until that command
        // ends.
        OpenProjectFile(project);
        while (CommandRunning()) // the run to main
            pump.RunOne();
        ASSERT_TRUE(ProjectReady());

        // A run to a breakpoint at done(), then data breakpoints and a watch.
        const uint32_t done = DemoSymbol(demo, "_done");
        // Zero means the map had no _done entry (see DemoSymbol).
        ASSERT_NE(done, 0u);
        ToggleSoftwareBreakpointAt(done);
        // A run bound of 5000000 is set before the run starts; the run must stop at the breakpoint
        // at done().
        SetSimRunBound(5000000);
        ASSERT_TRUE(StartDebugCommand(DC_RUN));
        while (CommandRunning())
            pump.RunOne();
        EXPECT_EQ(CpuState.Pc, done);
        // Data breakpoints of each kind, plus IDM hardware and PC breakpoints, are set so the
        // close has something to remove or switch off.
        SetRamBreakpoint({0x30, 0, 0, 1, 0, 0});
        SetXramBreakpoint({0x7F00, 0, 0, 1, 0, 0});
        SetSfrBreakpoint({0x90, 0, 0, 1, 0, 0});
        IdmHardBreakpoint = {0x40, 0x12, 0, 1, 0, 1};
        PcBreakpoint = {1, done};
        // The demo's symbols are in the legacy model (an SDCC symbol file).
        for (std::size_t module = 0; module < ModuleTable.size() && LegacyWatches.WatchList.empty(); ++module)
            if (!ModuleTable[module].Symbols.empty())
                AddLegacyWatch(module, ModuleTable[module].Symbols.front(), false);
        // At least one legacy watch must exist, and the run must have counted cycles, so the close
        // has both to undo.
        ASSERT_FALSE(LegacyWatches.WatchList.empty());
        // A nonzero InstructionCycles here differs from its fresh value, so the final comparison
        // shows that the close resets it.
        ASSERT_GT(InstructionCycles, 0u);
        // The open project shows in the globals the close must put back.
        for (std::size_t i = 0; i < globals.size(); ++i)
            for (const char *name : {"CodeMemory", "SoftwareBreakpoints", "RamBreakpoints", "ModuleTable",
                                     "CpuState", "ProjectSettings"})
                if (std::string(globals[i].Name) == name) {
                    // Each of these six must differ from its fresh value now; otherwise their
                    // matching the fresh values after the close would prove nothing.
                    EXPECT_NE(globals[i].Describe(), fresh[i]) << name;
                }
        // What the user interface and the dialogs changed meanwhile.
        for (const Global &global : globals)
            if (changedWhileOpen.count(global.Name) != 0) global.Change();
        // Taken after the changes above, so these are the values the close must leave alone.
        for (std::size_t i = 0; i < globals.size(); ++i)
            if (keptAsTheyAre.count(globals[i].Name) != 0) beforeClose[i] = globals[i].Describe();

        // RunPending then runs the main-thread work the close queued, before the checks below.
        CloseProject();
        pump.RunPending();
        // The closed project's path is remembered as the previous project.
        EXPECT_EQ(ProjectSettings.PreviousProjectFile, project);
        EXPECT_TRUE(HaveRecentProjects());
    }

    // A kept global that the close reset or altered fails here, named by the message.
    for (std::size_t i = 0; i < globals.size(); ++i)
        if (keptAsTheyAre.count(globals[i].Name) != 0) {
            EXPECT_EQ(globals[i].Describe(), beforeClose[i])
                << globals[i].Name << " did not outlive the project";
        }
    // Kept, and changed by the close: the session count, the settings store with the recent list. The
    // core stays as its reset left it until the next core is applied, and the hardware breakpoints keep
    // their addresses and data with their conditions off. The rare-step bits follow their owners (the trace
    // switch, the settings, the breakpoints).
    const std::set<std::string> changedByTheClose = {"ProjectSession", "RecentProjects",    "CpuState",
                                                     "PcBreakpoint",   "IdmHardBreakpoint", "StepFlags"};
    // Pc 0 with SP 0x07 and P0 0xFF is the core as the close's reset leaves it, not as the run
    // left it.
    EXPECT_EQ(CpuState.Pc, 0u);
    EXPECT_EQ(SfrAt(0x81).Value, 0x07); // SP
    EXPECT_EQ(SfrAt(0x80).Value, 0xFF); // P0
    // The PC breakpoint is switched off but keeps the nonzero address set at done(). The IDM
    // hardware breakpoint keeps 0x40 and 0x12, while Write and DataWrite read 0 and 1.
    EXPECT_EQ(PcBreakpoint.Enabled, 0);
    EXPECT_NE(PcBreakpoint.Address, 0u);
    EXPECT_EQ(IdmHardBreakpoint.Address, 0x40);
    EXPECT_EQ(IdmHardBreakpoint.Data, 0x12);
    EXPECT_EQ(IdmHardBreakpoint.Write, 0);
    EXPECT_EQ(IdmHardBreakpoint.DataWrite, 1);
    // Every global neither kept nor changed by the close must match the fresh snapshot.
    for (std::size_t i = 0; i < globals.size(); ++i)
        if (keptAsTheyAre.count(globals[i].Name) == 0 && changedByTheClose.count(globals[i].Name) == 0) {
            EXPECT_EQ(globals[i].Describe(), fresh[i]) << globals[i].Name;
        }
    // The close must also return the command count, the running report and readiness to their
    // fresh values.
    EXPECT_EQ(Hidden().commands, freshHidden.commands);
    EXPECT_EQ(Hidden().targetRunning, freshHidden.targetRunning);
    EXPECT_EQ(Hidden().ready, freshHidden.ready);

    // The reset leaves a fresh state for the next test in this executable.
    ResetGlobalState();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove_all(config, ec);
}

// Each registered reset puts back a global this test names: a global registered without a line here, which
// the tests above would not notice, fails. Each reset runs alone on every global changed. Two registered
// resets hold state that only their own unit sees (flash programming's sequence record and the ROM compare
// report's count), and put back nothing named here.
TEST(GlobalReset, EveryRegisteredResetPutsBackAGlobalThisTestNames) {
    // Each test points XDG_CONFIG_HOME at its own directory, so the three tests do not share a
    // settings store.
    const std::filesystem::path config = std::filesystem::temp_directory_path() / "vexo-reset-walk-config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::vector<Global> globals = Globals();
    // With no registered resets the loop below would run zero times and check nothing.
    ASSERT_GT(RegisteredResetCount(), 0u);
    std::string silent;
    std::size_t silentCount = 0;
    // For each entry, everything is changed and only that one reset is run, so a reset that
    // restores nothing in the table shows up on its own.
    for (std::size_t entry = 0; entry < RegisteredResetCount(); ++entry) {
        // Resetting first gives every entry the same starting point, instead of what the previous
        // entry's single reset left behind.
        ResetGlobalState();
        for (const Global &global : globals)
            global.Change();
        const std::vector<std::string> changed = DescribeAll(globals);
        RunRegisteredReset(entry);
        // Vector inequality means at least one description differs, that is, the reset put back at
        // least one named global.
        const bool putBack = DescribeAll(globals) != changed;
        // The entry's index is recorded, so the message lists which registrations were silent.
        if (!putBack) {
            ++silentCount;
            silent += " " + std::to_string(entry);
        }
    }
    // Exactly two may be silent. A third silent reset, for a global added without a line in the
    // table, raises the count to 3 and fails; so does a count of 1 if one of the two starts
    // changing a named global.
    EXPECT_EQ(silentCount, 2u) << "registered resets (in the order of registration) that put back no global "
                                  "of this test:"
                               << silent;
    // The last entry ran only its own reset, so the full reset puts every changed global back
    // before cleanup.
    ResetGlobalState();
    std::error_code ec;
    std::filesystem::remove_all(config, ec);
    std::filesystem::remove(std::filesystem::temp_directory_path() / "vexo-reset-test-settings.ini", ec);
}

} // namespace

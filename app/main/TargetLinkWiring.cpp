/*
 * Joins the debugger and the target link by filling function tables. LinkHooks gets what the link
 * calls back into the debugger, and TargetOps gets one Target* routine per entry. The watch board
 * fetch and the breakpoint link get their readers. Once this has run, each target:: call reaches
 * the link instead of doing nothing. The flash devices are read and the flash steps installed only
 * after all tables are set.
 */
#include "app/main/TargetLinkWiring.h"

#include <filesystem>

#include "app/debuginfo/WatchBoardFetch.h"
#include "app/link/FlashProgramming.h"
#include "app/link/LinkHooks.h"
#include "app/link/emul.h"
#include "app/main/BankLoader.h"
#include "app/main/BreakpointFile.h"
#include "app/main/DebugCommands.h"
#include "app/main/FlashDeviceSelection.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/TargetOps.h"
#include "app/main/TargetWatchFetch.h"
#include "app/main/loader.h"
#include "app/model/BreakPoints.h"
#include "app/model/vars.h"

namespace {

// Starts from an empty code image so nothing of the previous program survives a reload; the
// Banking setting picks the banked or the plain loader.
void LoadProjectProgram() {
    CodeMemory = PrgMemType();
    if (ProjectSettings.Banking == 1)
        LoadBankedProgram();
    else
        LoadProgram();
    // Both UART terminals are emptied so output of the program that ran before does not mix with
    // the new one.
    Uart0TermBuffer.Clear();
    Uart1TermBuffer.Clear();
}

// Posted after a lost link: the project may have been closed meanwhile.
void CloseAfterLostLink() {
    // ProjectOpen is tested again because the post runs some time after the link was lost and the
    // user may have closed the project in between.
    if (ProjectSettings.ProjectOpen == 1) CloseProject();
}

} // namespace

void InstallTargetLink() {
    LinkHooks.LoadProgram = LoadProjectProgram;
    LinkHooks.LoadBreakpoints = LoadBreakpoints;
    LinkHooks.RestoreAfterConnect = RestoreAfterConnect;
    LinkHooks.CloseProject = CloseAfterLostLink;
    // The link polls this during long operations and gives up when the debugger's pending command
    // is a stop.
    LinkHooks.StopRequested = [] { return DebugCommand == DC_STOP; };
    // The folder is the directory part of the project file path; an empty ProjectFile gives an
    // empty string.
    LinkHooks.ProjectFolder = [] {
        return std::filesystem::path(ProjectSettings.ProjectFile).parent_path().string();
    };

    TargetOps.Connect = TargetConnect;
    TargetOps.LinkAlive = TargetSessionAlive;
    TargetOps.Go = TargetGo;
    TargetOps.Halt = TargetHalt;
    TargetOps.Step = TargetStep;
    TargetOps.RunTo = TargetRunTo;
    TargetOps.Reset = TargetReset;
    TargetOps.ReadStatus = TargetReadStatus;
    TargetOps.TryReadStatus = TargetTryReadStatus;
    TargetOps.ReadPc = TargetReadPc;
    TargetOps.ReadIdm = TargetReadIdm;
    TargetOps.ReadSfrs = TargetReadSfrs;
    TargetOps.ReadXdm = TargetReadXdmBlock;
    TargetOps.ReadBankSelect = TargetReadBankSelect;
    TargetOps.WritePc = TargetWritePc;
    TargetOps.WriteIdm = TargetWriteIdm;
    TargetOps.WriteSfr = TargetWriteSfr;
    TargetOps.ReadSfrByte = TargetReadSfrByte;
    TargetOps.SetHardBreakpoints = TargetSetHardBreakpoints;
    TargetOps.WriteXdm = TargetWriteXdm;
    TargetOps.ReadBreakStatus = TargetReadBreakStatus;
    TargetOps.RemoveOpcodeBreakpoints = TargetRemoveOpcodeBreakpoints;
    TargetOps.ReadBank0 = TargetReadBank0;
    TargetOps.ReadBank1 = TargetReadBank1;
    TargetOps.ReadBank2 = TargetReadBank2;
    TargetOps.ReadBank3 = TargetReadBank3;
    TargetOps.ReadCpuRegs = TargetReadCpuRegs;
    TargetOps.ReadAluRegs = TargetReadAluRegs;
    TargetOps.ReadPort0 = TargetReadPort0;
    TargetOps.ReadPort1 = TargetReadPort1;
    TargetOps.ReadPort2 = TargetReadPort2;
    TargetOps.ReadPort3 = TargetReadPort3;
    TargetOps.ReadTimer0 = TargetReadTimer0;
    TargetOps.ReadTimer1 = TargetReadTimer1;
    TargetOps.ReadUart0 = TargetReadUart0;
    TargetOps.Close = TargetClose;
    TargetOps.SetOpcodeBreakpoint = TargetSetOpcodeBreakpoint;
    TargetOps.ClearOpcodeBreakpoint = TargetClearOpcodeBreakpoint;
    TargetOps.FetchWatchDebugMemory = TargetFetchWatchDebugMemory;
    TargetOps.FetchWatchMemory = TargetFetchWatchMemory;
    // The watch board fetch reads through the target:: wrappers, which do nothing while an entry
    // is empty.
    WatchBoardFetch = {target::FetchWatchDebugMemory, target::ReadXdm, CommandRunning};
    BreakpointLink = {TargetReadIdmByte, TargetReadSfrByte, TargetReadXdmByte};

    LoadFlashDevices();
    InstallFlashSteps();
}

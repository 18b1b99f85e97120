#include "app/main/ProjectLifeCycle.h"

#include <filesystem>
#include <system_error>

#include "app/debuginfo/DebugInfo.h"
#include "app/link/FlashEngine.h"
#include "app/main/BreakpointFile.h"
#include "app/main/CommandLine.h"
#include "app/main/DebugCommands.h"
#include "app/main/FlashDeviceSelection.h"
#include "app/main/MainHooks.h"
#include "app/main/ProjectSession.h"
#include "app/main/RecentProjects.h"
#include "app/main/TargetOps.h"
#include "app/main/loader.h"
#include "app/model/CoreIni.h"
#include "app/model/GlobalReset.h"
#include "app/model/ProjectFile.h"
#include "app/model/constants.h"
#include "app/model/sim.h"
#include "app/model/vars.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "app/windows/XramWindow.h"
#include "platform/ini_file.h"
#include "platform/messages.h"

namespace {

namespace fs = std::filesystem;

bool Has(const CpuPeripheralsType *peripherals, PeripheralIndex index) {
    return peripherals[index].Enabled == 1;
}

// Another project than the one closed last: every format hexadecimal, nothing marked. In any case
// the corners of the breakpoints just loaded.
void MemoryWindowsOpening() {
    if (ProjectSettings.ProjectFile != ProjectSettings.PreviousProjectFile) {
        SetRamDefaultDisplay();
        SetXramDefaultDisplay();
        SetSfrDefaultDisplay();
    }
    if (RamWindow *window = RamWinOpen ? RamWindow::Open() : nullptr) window->BreakUpdate();
    if (XramWindow *window = XramWinOpen ? XramWindow::Open() : nullptr) window->BreakUpdate();
    if (SfrWindow *window = SfrWinOpen ? SfrWindow::Open() : nullptr) window->BreakUpdate();
}

// No file of that name: the opening stops without a word. A name that exists but is no readable file (a
// folder, a symbolic-link loop) is not passed over in silence: the project file's reader reports it.
bool NamesNoFile(const std::string &path) {
    std::error_code ec;
    return path.empty() || fs::status(path, ec).type() == fs::file_type::not_found;
}

void FinishOpening() {
    SetProjectReady(true);
    MemoryWindowsOpening();
    CallHook(MainHooks.ProjectOpened);
    RestoreOpenWindows();
    // A simulator project too: the panel shows the loaded state at once, black, not zeros until the
    // first command.
    CallHook(MainHooks.ShowSessionState);
    CallHook(MainHooks.ControlsChanged);
}

} // namespace

void OpenProject() {
    if (NamesNoFile(ProjectSettings.ProjectFile)) {
        ProjectSettings.ProjectFile.clear();
        return;
    }
    if (!ReadCoreIniFiles() || !ReadProjectFile()) return;
    // A flash-enabled project needs its device in the table read at start-up.
    if (!SelectFlashDevice(ProjectSettings.FlashDevice) && ProjectSettings.FlashEnable == 1) {
        platform::ShowMessage("Error", "File " + ProjectSettings.FlashDevice + ".INI do not exists.",
                              platform::MessageKind::Error);
        return;
    }
    CallHook(MainHooks.SetCaption, std::string(MainCaption) + "   " + ProjectSettings.ProjectFile);
    AddRecentProject(ProjectSettings.ProjectFile);
    CallHook(MainHooks.RecentProjectsChanged);
    ProjectSettings.ProjectOpen = 1;
    ParseCommandLine();
    if (ProjectSettings.TargetType == 0) {
        SimNewSession();
        if (ProjectSettings.ProjectOpen == 1) {
            LoadBreakpoints();
            FinishOpening();
        } else {
            // The program could not be loaded: the caption must not name a project that is not open.
            CallHook(MainHooks.SetCaption, std::string(MainCaption));
            CallHook(MainHooks.ControlsChanged);
        }
    } else if (TargetOps.Connect == nullptr) {
        platform::ShowMessage(TargetNotAvailableCaption, TargetNotAvailableText,
                              platform::MessageKind::Error);
        CloseProject();
    } else {
        // A target connection starts with empty terminal histories.
        Uart0TermBuffer.Clear();
        Uart1TermBuffer.Clear();
        if (!TargetOps.Connect()) CloseProject();
    }
    GoToMain();
}

void RestoreAfterConnect() {
    FinishOpening();
    StatusPollEnabled = true;
}

void CloseProject() {
    // Later hand-overs of this session do nothing; then no thread uses the project any more.
    ++ProjectSession;
    StopAndJoinCommands();
    StatusPollEnabled = false;
    CheckThreadEnabled = false;
    // The link goes before the breakpoint tables: it lifts the opcode breakpoints still planted.
    if (TargetOps.Close) TargetOps.Close();
    // An opening that did not complete has nothing to store: the stored state stays.
    if (ProjectReady()) {
        ReportRemovedProjectFile();
        SaveOpenWindows();
        WriteUart0TerminalSettings();
        WriteUart1TerminalSettings();
        SaveBreakpoints();
    }
    SetProjectReady(false);
    CallHook(MainHooks.ClearLocationMarks);
    CallHook(MainHooks.CloseAllWindows);
    XramProjectClosed();
    SimReset();
    // Breakpoints, program and debug tables, banks, settings: all back to their start values.
    const std::string closed = ProjectSettings.ProjectFile;
    ResetProjectState();
    ProjectSettings.PreviousProjectFile = closed;
    CallHook(MainHooks.ProjectClosed);
    CallHook(MainHooks.SetCaption, std::string(MainCaption));
    CallHook(MainHooks.ControlsChanged);
}

void OpenProjectFile(const std::string &path) {
    CloseProject();
    ProjectSettings.ProjectFile = path;
    OpenProject();
}

void OpenRecentProject(int k) {
    const std::vector<std::string> entries = LoadRecentProjects();
    if (k < 1 || k > int(entries.size())) return;
    // An entry whose file has gone opens nothing, as the opening would find; it leaves the open project
    // open rather than close it for nothing, without a word.
    if (NamesNoFile(entries[k - 1])) return;
    OpenProjectInItsFolder(entries[k - 1]);
}

void OpenProjectInItsFolder(const std::string &path) {
    CloseProject();
    // A name relative to the folder vexo was started in would name another file, or none, once the
    // project's folder is the current one.
    ProjectSettings.ProjectFile = FullProjectPath(path);
    // Only what the project writes "in the current folder" (the flash debug log) lands there: what
    // it reads by a relative name is looked up in the project's folder by name.
    std::error_code ec;
    if (!ProjectSettings.ProjectFile.empty())
        fs::current_path(fs::path(ProjectSettings.ProjectFile).parent_path(), ec);
    OpenProject();
}

namespace {

struct WindowKey {
    const char *Key;
    WindowKind Kind;
};

// The keys in the order of writing; the three edit dialogs are listed but never reopened.
const WindowKey OpenWindowKeys[] = {
    {"SfrWin", WK_SFR},
    {"RamWin", WK_RAM},
    {"XramWin", WK_XRAM},
    {"PrgWin", WK_PROGRAM},
    {"Port0Win", WK_PORT0},
    {"Port1Win", WK_PORT1},
    {"Port2Win", WK_PORT2},
    {"Port3Win", WK_PORT3},
    {"Timer0Win", WK_TIMER0},
    {"Timer1Win", WK_TIMER1},
    {"Timer2Win", WK_TIMER2},
    {"Timer2CCWin", WK_TIMER2},
    {"CcuWin", WK_CCU},
    {"Uart0Win", WK_UART0},
    {"Uart0TermWin", WK_UART0_TERM},
    {"Uart1Win", WK_UART1},
    {"Uart1TermWin", WK_UART1_TERM},
    {"MduWin", WK_MDU},
    {"IdmEditWin", WK_COUNT},
    {"XdmEditWin", WK_COUNT},
    {"SfrEditWin", WK_COUNT},
    {"IntWin", WK_INT},
    {"TraceWin", WK_TRACE},
    {"SLDWin", WK_SOURCE},
    {"SymbolWin", WK_SYMBOL},
    {"WatchWin", WK_WATCH},
};

bool KeyFlag(const std::string &key) {
    if (key == "IdmEditWin") return RamEditOpen;
    if (key == "XdmEditWin") return XramEditOpen;
    if (key == "SfrEditWin") return SfrEditOpen;
    return false;
}

} // namespace

void SaveOpenWindows() {
    if (!ProjectFilePresent(ProjectSettings.ProjectFile)) return;
    platform::IniFile ini(ProjectSettings.ProjectFile);
    if (!ini.LoadError().empty()) return;
    for (const WindowKey &entry : OpenWindowKeys) {
        const std::string key = entry.Key;
        bool open = entry.Kind == WK_COUNT ? KeyFlag(key) : bool(WindowOpenFlag(entry.Kind));
        if (key == "Timer2Win") open = open && CpuState.Peripherals[PI_TIMER2].Enabled == 1;
        if (key == "Timer2CCWin") open = open && CpuState.Peripherals[PI_TIMER2CC].Enabled == 1;
        ini.WriteBool("OpenWindows", key, open);
        if (key == "SLDWin" && open) ini.WriteInteger("OpenWindows", "SourceFile", 0);
    }
    if (!ini.UpdateFile()) platform::ShowMessage("Error", ini.WriteError(), platform::MessageKind::Error);
}

std::vector<WindowKind> WindowsToRestore(const platform::IniFile &project,
                                         const CpuPeripheralsType *peripherals, bool hasModules) {
    std::vector<WindowKind> kinds;
    if (!project.SectionExists("OpenWindows")) return kinds;
    for (const WindowKey &entry : OpenWindowKeys) {
        if (entry.Kind == WK_COUNT || !project.ReadBool("OpenWindows", entry.Key, false)) continue;
        const std::string key = entry.Key;
        bool condition = true;
        if (key == "Port0Win") condition = Has(peripherals, PI_PORT0);
        if (key == "Port1Win") condition = Has(peripherals, PI_PORT1);
        if (key == "Port2Win") condition = Has(peripherals, PI_PORT2);
        if (key == "Port3Win") condition = Has(peripherals, PI_PORT3);
        if (key == "Timer0Win") condition = Has(peripherals, PI_TIMER0);
        if (key == "Timer1Win") condition = Has(peripherals, PI_TIMER1);
        if (key == "Timer2Win") condition = Has(peripherals, PI_TIMER2);
        if (key == "Timer2CCWin" || key == "CcuWin") condition = Has(peripherals, PI_TIMER2CC);
        if (key == "Uart0Win" || key == "Uart0TermWin") condition = Has(peripherals, PI_UART0);
        if (key == "Uart1Win" || key == "Uart1TermWin") condition = Has(peripherals, PI_UART1);
        if (key == "MduWin") condition = Has(peripherals, PI_MDU);
        if (key == "SLDWin") condition = hasModules;
        // Timer2Win and Timer2CCWin share one window.
        if (condition && (kinds.empty() || kinds.back() != entry.Kind)) kinds.push_back(entry.Kind);
    }
    return kinds;
}

void RestoreOpenWindows() {
    if (!ProjectFilePresent(ProjectSettings.ProjectFile)) return;
    const platform::IniFile ini(ProjectSettings.ProjectFile);
    const bool hasModules = !ModuleTable.empty() || !DebugModules.empty();
    for (WindowKind kind : WindowsToRestore(ini, CpuState.Peripherals, hasModules)) {
        if (MainHooks.WindowBuilt[kind] && !WindowOpenFlag(kind)) CallHook(MainHooks.OpenWindow, kind);
    }
}

/*
 * Backs the project settings dialog: it fills the General, CPU, auto-refresh, flash and ROM panels
 * from ProjectSettings, CpuState and the core descriptions, and tracks the user's choices in
 * SettingsModel's fields. Open must run first, since it records the flash device that Cancel
 * restores and decides which panels are enabled for the target and interface. On OK,
 * SettingsChanged compares the panels with the stored project; a change is composed over the
 * existing project file, written, and the project is closed. SettingsClosed then reopens it
 * through SettingsReloadRequest, which only Ok sets.
 */
#include "app/main/SettingsModel.h"

#include <filesystem>

#include "app/main/AutoRefresh.h"
#include "app/main/BankLoader.h"
#include "app/main/DebugCommands.h"
#include "app/main/MainHooks.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/main/ProjectWizard.h"
#include "app/model/ProjectFile.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

// Set by Ok once the changed project file is written and the project closed; SettingsClosed clears
// it and reopens the project.
bool SettingsReloadRequest = false;

namespace {

const GlobalResetEntry Reset{[] { SettingsReloadRequest = false; }};

// ASCII letters only: every other byte is kept, so the comparisons below fold case for plain names
// alone.
std::string Upper(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// The folder that a relative program path is resolved against and stored relative to.
fs::path ProjectFolder() {
    return fs::path(ProjectSettings.ProjectFile).parent_path();
}

// A program path as the General page compares it: separators unified, "." and ".." folded. One too long
// to name a file is compared as written: folded, its components cost time and memory in its length, and
// the loader takes it as no file whatever it folds to.
std::string ComparablePath(const std::string &path) {
    if (platform::TooLongToNameAFile(path)) return path;
    return fs::path(platform::ToNativeSeparators(path)).lexically_normal().string();
}

// Case-insensitive match of a list item's text, which the panels hold upper-cased, against the
// slots' names; slots with an empty name are skipped, and the first match wins.
const PeripheralsType *FindSlot(const PeripheralsType *slots, int count, const std::string &text) {
    for (int i = 0; i < count; ++i)
        if (!slots[i].Name.empty() && Upper(slots[i].Name) == Upper(text)) return &slots[i];
    return nullptr;
}

// Exact, case-sensitive match; -1 when `text` is no key, and SettingsChanged then leaves that item
// out of its comparison.
int KeyIndex(const auto &keys, const std::string &text) {
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == text) return int(i);
    return -1;
}

} // namespace

// Indexed by FileType 0..4, in the same order as FileTypeValues below.
const char *const SettingsFileTypes[5] = {"Keil OMF-51", "Keil OMF-251", "Intel HEX", "Binary ",
                                          "CDB File Format"};
const char *const SettingsFileFilters[5] = {
    "Keil OMF-51 (*.omf)|*.omf|All files (*.*)|*.*", "Keil OMF-251 (*.omf)|*.omf|All files (*.*)|*.*",
    "Intel HEX (*.hex)|*.hex|All files (*.*)|*.*", "Binary (*.bin)|*.bin|All files (*.*)|*.*",
    "CDB (*.cdb)|*.cdb|All files (*.*)|*.*"};
// What FILE_TYPE is written as: FileType 2, for example, stores "HEX".
static const char *const FileTypeValues[5] = {"OMF", "OMF2", "HEX", "BIN", "CDB"};

// Only these four exact, case-sensitive names are known; any other architecture gives nothing.
std::optional<ArchitectureInfo> FindArchitectureInfo(const std::string &architecture) {
    if (architecture == "Garret") return ArchitectureInfo{"High Performance RISC", "x6.7", "64kB"};
    if (architecture == "Arvel")
        return ArchitectureInfo{"Ultra High Performance Pipelined RISC", "x10", "64kB"};
    if (architecture == "Hollin") return ArchitectureInfo{"High Performance RISC", "x6.7", "16MB"};
    if (architecture == "Fenwick")
        return ArchitectureInfo{"Ultra High Performance Pipelined RISC", "x10", "16MB"};
    return std::nullopt;
}

// Each note line ends in CRLF; then every related SFR name is looked up in the core's SFR list,
// and a name with no SFR there is left out of the text.
std::string SlotNotes(const ProcessorsType &core, const PeripheralsType &slot) {
    std::string text;
    for (const std::string &line : slot.Notes)
        text += line + "\r\n";
    if (slot.SfrNames.empty()) return text;
    text += "\r\nRelated Special Function Registers:\r\n";
    for (const std::string &name : slot.SfrNames)
        for (const SfrsType &sfr : core.Sfrs)
            if (sfr.Name == name) text += "    " + name + " - " + sfr.Note + "\r\n";
    return text;
}

// Indices out of range give an empty text instead of reading outside the descriptions.
std::string PeripheralNotes(int core, int slot) {
    if (core < 0 || core >= int(CoreDescriptions.size()) || slot < 0 || slot >= PERIPHERAL_COUNT) return {};
    const ProcessorsType &description = CoreDescriptions[size_t(core)];
    return SlotNotes(description, description.Peripherals[slot]);
}

// The peripheral whose enable an auto-refresh entry follows; -1 for an entry outside AR_PORT0 ..
// AR_COUNT. For example AR_PORT0 + 4 gives PI_TIMER0.
int AutoRefreshPeripheral(int entry) {
    static const int Tied[8] = {PI_PORT0,  PI_PORT1,  PI_PORT2, PI_PORT3,
                                PI_TIMER0, PI_TIMER1, PI_UART0, PI_MDU};
    return entry >= AR_PORT0 && entry < AR_COUNT ? Tied[entry - AR_PORT0] : -1;
}

// Every auto-refresh entry starts enabled and the flash areas disabled, until Open sets them from
// the project.
SettingsModel::SettingsModel() {
    AutoRefreshEnabled.fill(true);
    Flash.AreasEnabled = false;
}

// Null when no core is chosen (Core is -1 when the project's CPU name matched none) or the index
// is out of range.
const ProcessorsType *SettingsModel::ChosenCore() const {
    return Core >= 0 && Core < int(CoreDescriptions.size()) ? &CoreDescriptions[size_t(Core)] : nullptr;
}

std::string SettingsModel::CoreText() const {
    const ProcessorsType *core = ChosenCore();
    return core ? core->Name : std::string();
}

// Remembered first, so Cancel can put back a flash device changed while the dialog is open.
void SettingsModel::Open() {
    previousFlashDevice_ = CurrentFlashDevice;
    LoadGeneralPanel();
    LoadCpuPanel();
    LoadAutoRefreshPanel();
    // Only a hardware project on interface 0 offers the flash box; a hardware project on another
    // interface still gets its ROM panel, and a simulator project gets neither.
    if (ProjectSettings.TargetType == 1 && ProjectSettings.QlbInterface == 0) {
        FlashEnable = {ProjectSettings.FlashEnable != 0, true};
        FlashEnableClick();
        LoadRomPanel();
    } else if (ProjectSettings.TargetType == 1) {
        FlashEnable.Enabled = false;
        DisableFlashPanel();
        LoadRomPanel();
    } else {
        FlashEnable.Enabled = false;
        Rom.Enable = {false, false};
        DisableFlashPanel();
        UpdateRomPanel(Rom, ProjectSettings.Download == 1);
        // Set again after UpdateRomPanel, so whatever that update enables, the ROM box stays
        // unusable in a simulator project.
        Rom.Enable.Enabled = false;
    }
}

void SettingsModel::LoadGeneralPanel() {
    FileField = ProjectSettings.FilePath;
    // A stored type above 4 has no entry in the tables, so it opens as type 0.
    ChooseFileType(ProjectSettings.FileType <= 4 ? ProjectSettings.FileType : 0);
    // Only the load looks at the field: an emptied field keeps the box as the type left it.
    RunToMain.Enabled = RunToMain.Enabled && !FileField.empty();
    RunToMain.Checked = ProjectSettings.RunToMainEnabled != 0;
}

// Also the handler of the user's type choice: the box is enabled by the type alone, and its check
// mark is kept.
void SettingsModel::ChooseFileType(int type) {
    FileType = type;
    RunToMain.Enabled = FileTypeHasMain(type);
}

// Found by exact name; with no match Core stays -1, and both lists come out empty.
void SettingsModel::LoadCpuPanel() {
    Core = -1;
    for (size_t i = 0; i < CoreDescriptions.size(); ++i)
        if (CoreDescriptions[i].Name == ProjectSettings.CpuName) {
            Core = int(i);
            break;
        }
    UpdateCpuPanel();
    UpdatePeripheralsPanel();
}

// Not range-checked: ChosenCore treats an index out of range as no core.
void SettingsModel::ChooseCore(int index) {
    Core = index;
    UpdateCpuPanel();
    UpdatePeripheralsPanel();
}

// The check marks come from CpuState by feature index, not from the chosen core, so a newly chosen
// core shows the open project's enables.
void SettingsModel::UpdateCpuPanel() {
    Features.clear();
    const ProcessorsType *core = ChosenCore();
    if (!core) return;
    for (int i = 0; i < FEATURE_COUNT; ++i)
        if (!core->Features[i].Name.empty())
            Features.push_back({Upper(core->Features[i].Name), CpuState.Features[i].Enabled != 0});
}

void SettingsModel::UpdatePeripheralsPanel() {
    Peripherals.clear();
    const ProcessorsType *core = ChosenCore();
    if (!core) return;
    for (int i = 0; i < PERIPHERAL_COUNT; ++i)
        if (!core->Peripherals[i].Name.empty())
            Peripherals.push_back({Upper(core->Peripherals[i].Name), CpuState.Peripherals[i].Enabled != 0});
}

// TIMER2 and TIMER2CC exclude each other: checking one unchecks the other, while unchecking leaves
// the other as it is. An item out of range is ignored.
void SettingsModel::CheckPeripheral(size_t item, bool checked) {
    if (item >= Peripherals.size()) return;
    Peripherals[item].Checked = checked;
    const std::string &text = Peripherals[item].Text;
    if (!checked || (text != "TIMER2" && text != "TIMER2CC")) return;
    const std::string other = text == "TIMER2" ? "TIMER2CC" : "TIMER2";
    for (SettingsItem &entry : Peripherals)
        if (entry.Text == other) entry.Checked = false;
}

// Looked up by text, because the list skips empty slots and so an item's index need not be its
// slot's index.
std::string SettingsModel::FeatureItemNotes(size_t item) const {
    const ProcessorsType *core = ChosenCore();
    if (!core || item >= Features.size()) return {};
    const PeripheralsType *slot = FindSlot(core->Features, FEATURE_COUNT, Features[item].Text);
    return slot ? SlotNotes(*core, *slot) : std::string();
}

std::string SettingsModel::PeripheralItemNotes(size_t item) const {
    const ProcessorsType *core = ChosenCore();
    if (!core || item >= Peripherals.size()) return {};
    const PeripheralsType *slot = FindSlot(core->Peripherals, PERIPHERAL_COUNT, Peripherals[item].Text);
    return slot ? SlotNotes(*core, *slot) : std::string();
}

// An entry whose peripheral is disabled is disabled and keeps the panel value it had; an entry
// tied to no peripheral is always enabled.
void SettingsModel::LoadAutoRefreshPanel() {
    for (int i = 0; i < AR_COUNT; ++i) {
        const int peripheral = AutoRefreshPeripheral(i);
        AutoRefreshEnabled[size_t(i)] = peripheral < 0 || CpuState.Peripherals[peripheral].Enabled;
        if (AutoRefreshEnabled[size_t(i)]) AutoRefresh[size_t(i)] = AutoRefreshEntry(i);
    }
}

// A disabled entry keeps its stored settings with only Enabled cleared, so enabling its peripheral
// later brings them back.
void SettingsModel::StoreAutoRefreshPanel() const {
    for (int i = 0; i < AR_COUNT; ++i) {
        AutoRefreshType entry = AutoRefreshEntry(i);
        if (AutoRefreshEnabled[size_t(i)])
            entry = AutoRefresh[size_t(i)];
        else
            entry.Enabled = false;
        SetAutoRefreshEntry(i, entry);
    }
}

// The only place the flash box itself is enabled; DisableFlashPanel leaves the box as it is.
void SettingsModel::EnableFlashPanel() {
    FlashEnable.Enabled = true;
    for (PanelCheck *check :
         {&Flash.ReadId, &Flash.ClrLock, &Flash.EraseFlash, &Flash.EraseSector, &Flash.EraseChip,
          &Flash.CheckBlank, &Flash.Program, &Flash.Verify, &Flash.SetLock, &Flash.SpecifyAreas})
        check->Enabled = true;
    Flash.AreasEnabled = true;
    Flash.ViewEnabled = true;
}

void SettingsModel::DisableFlashPanel() {
    for (PanelCheck *check :
         {&Flash.ReadId, &Flash.ClrLock, &Flash.EraseFlash, &Flash.EraseSector, &Flash.EraseChip,
          &Flash.CheckBlank, &Flash.Program, &Flash.Verify, &Flash.SetLock, &Flash.SpecifyAreas})
        check->Enabled = false;
    Flash.AreasEnabled = false;
    Flash.ViewEnabled = false;
}

// Checking reloads the panel from the stored options, so changes made before the box was unchecked
// are dropped.
void SettingsModel::FlashEnableClick() {
    if (FlashEnable.Checked) {
        EnableFlashPanel();
        LoadFlashPanel();
    } else {
        DisableFlashPanel();
    }
}

// Flash.Areas holds the three starts first and then the three sizes.
void SettingsModel::LoadFlashPanel() {
    const uint8_t *options = ProjectSettings.FlashOptions;
    Flash.Device = CurrentFlashDevice;
    FlashDeviceChoice(Flash, PanelOwner::Settings, FlashEnable.Checked);
    Flash.ReadId.Checked = options[FO_READ_ID];
    Flash.ClrLock.Checked = options[FO_CLR_LOCK];
    Flash.SetLock.Checked = options[FO_SET_LOCK];
    Flash.CheckBlank.Checked = options[FO_CHECK_BLANK];
    Flash.Program.Checked = options[FO_PROGRAM];
    Flash.Verify.Checked = options[FO_VERIFY];
    // No option of its own: the erase box is checked whenever sector or chip erase is stored.
    Flash.EraseFlash.Checked = options[FO_ERASE_SECTOR] || options[FO_ERASE_CHIP];
    Flash.EraseSector.Checked = options[FO_ERASE_SECTOR];
    Flash.EraseChip.Checked = options[FO_ERASE_CHIP];
    for (int i = 0; i < 3; ++i) {
        Flash.Areas[i] = ProjectSettings.FlashAreas[i].Address;
        Flash.Areas[3 + i] = ProjectSettings.FlashAreas[i].Size;
    }
    Flash.SpecifyAreas.Checked = options[FO_SPECIFY_AREAS];
    // Run last, with every check loaded, so it acts on the stored specify-areas state.
    SpecifyAreasClick(Flash);
}

// Rom.Areas interleaves each area's address and size, unlike the flash layout.
void SettingsModel::LoadRomPanel() {
    Rom.Enable.Checked = ProjectSettings.RomEnable != 0;
    for (int i = 0; i < 2; ++i) {
        Rom.Areas[2 * i] = ProjectSettings.RomAreas[i].Address;
        Rom.Areas[2 * i + 1] = ProjectSettings.RomAreas[i].Size;
        Rom.Download[i].Checked = ProjectSettings.RomAreas[i].Download != 0;
        Rom.Compare[i].Checked = ProjectSettings.RomAreas[i].Compare != 0;
    }
    RomEnableClick();
}

void SettingsModel::RomEnableClick() {
    UpdateRomPanel(Rom, ProjectSettings.Download == 1);
}

// An index outside the device table counts as no choice.
std::string SettingsModel::ChosenDeviceName() const {
    if (Flash.Device >= 0 && Flash.Device < int(FlashDevices.size()))
        return FlashDevices[size_t(Flash.Device)].Name;
    return ProjectSettings.FlashDevice; // no device chosen: the stored name stays
}

// Not const: a ROM entry that fails its address check unchecks the ROM box here, and that result
// is what is then compared and written.
bool SettingsModel::SettingsChanged() {
    const ProjectType &p = ProjectSettings;
    // A disabled run-till-main box counts as unchecked, so a stored enable on a type without main
    // shows as a change.
    bool changed =
        RunToMain.Enabled ? RunToMain.Checked != (p.RunToMainEnabled != 0) : p.RunToMainEnabled != 0;
    // Compared in their case: on a case-sensitive system "Demo.cdb" and "demo.cdb" are two files.
    changed = changed || ComparablePath(FileField) != ComparablePath(p.FilePath);
    changed = changed || FileType != p.FileType;
    // CPU names are compared without case, unlike the program path.
    changed = changed || Upper(CoreText()) != Upper(p.CpuName);
    for (const SettingsItem &item : Peripherals)
        if (const int i = KeyIndex(PeripheralKeys, item.Text); i >= 0)
            changed = changed || item.Checked != (CpuState.Peripherals[i].Enabled != 0);
    for (const SettingsItem &item : Features)
        if (const int i = KeyIndex(FeatureKeys, item.Text); i >= 0)
            changed = changed || item.Checked != (CpuState.Features[i].Enabled != 0);

    changed = changed || FlashEnable.Checked != (p.FlashEnable != 0);
    // With flash unchecked only the box itself is compared; the options stay as stored.
    if (FlashEnable.Checked) {
        const uint8_t *o = p.FlashOptions;
        const auto differs = [](const PanelCheck &check, uint8_t option) {
            return check.Checked != (option != 0);
        };
        changed = changed || differs(Flash.ReadId, o[FO_READ_ID]) || differs(Flash.ClrLock, o[FO_CLR_LOCK]);
        // With erase unchecked, any stored erase is a change, whatever the sector and chip boxes
        // show.
        if (Flash.EraseFlash.Checked)
            changed = changed || differs(Flash.EraseSector, o[FO_ERASE_SECTOR]) ||
                      differs(Flash.EraseChip, o[FO_ERASE_CHIP]);
        else
            changed = changed || o[FO_ERASE_SECTOR] || o[FO_ERASE_CHIP];
        changed = changed || Flash.EraseFlash.Checked != (o[FO_ERASE_SECTOR] || o[FO_ERASE_CHIP]);
        changed = changed || differs(Flash.CheckBlank, o[FO_CHECK_BLANK]) ||
                  differs(Flash.Program, o[FO_PROGRAM]) || differs(Flash.Verify, o[FO_VERIFY]) ||
                  differs(Flash.SetLock, o[FO_SET_LOCK]) || differs(Flash.SpecifyAreas, o[FO_SPECIFY_AREAS]);
        // Areas count only while "specify areas" is checked; otherwise edited values are no
        // change.
        if (Flash.SpecifyAreas.Checked)
            for (int i = 0; i < 3; ++i)
                changed = changed || Flash.Areas[i] != p.FlashAreas[i].Address ||
                          Flash.Areas[3 + i] != p.FlashAreas[i].Size;
        // A device index out of the table is no change, matching ChosenDeviceName, which then
        // keeps the stored name.
        if (Flash.Device >= 0 && Flash.Device < int(FlashDevices.size()))
            changed = changed || FlashDevices[size_t(Flash.Device)].Name != p.FlashDevice;
    }

    // A failed ROM address check turns ROM off, both for this comparison and for the later
    // compose.
    if (Rom.Enable.Checked) Rom.Enable.Checked = CheckRomAddress(Rom, PanelOwner::Settings);
    changed = changed || Rom.Enable.Checked != (p.RomEnable != 0);
    if (Rom.Enable.Checked)
        for (int i = 0; i < 2; ++i)
            changed = changed || Rom.Download[i].Checked != (p.RomAreas[i].Download != 0) ||
                      Rom.Compare[i].Checked != (p.RomAreas[i].Compare != 0) ||
                      Rom.Areas[2 * i] != p.RomAreas[i].Address || Rom.Areas[2 * i + 1] != p.RomAreas[i].Size;
    return changed;
}

bool SettingsModel::ComposeProjectFile(platform::IniFile &ini) const {
    // Built over the existing file, so keys this method does not write keep their values; an
    // unreadable file gives false.
    if (!ini.Load(ProjectSettings.ProjectFile)) return false;
    // Stored in its case: upper-cased it would name another file on a case-sensitive system. Not
    // cut to 255 characters either: a cut path names another file, and the readers take it whole.
    // A path too long to name a file resolves to none: it is stored as the user wrote it.
    const fs::path resolved = platform::ResolveStoredPath(ProjectFolder(), FileField);
    // An empty field writes no FILE_PATH, so the value loaded from the file stays.
    if (!FileField.empty())
        ini.WriteString("PROGRAM", "FILE_PATH",
                        resolved.empty()
                            ? FileField
                            : platform::MakeStoredPath(ProjectFolder(), resolved,
                                                       platform::StoredPathPrefix::UnlessDotted));
    ini.WriteString("PROGRAM", "FILE_TYPE", FileTypeValues[FileType]);
    ini.WriteTrueFalse("PROGRAM", "RUNTOMAIN", RunToMain.Enabled && RunToMain.Checked);

    ini.WriteString("GENERAL", "CPUNAME", CoreText());
    if (const ProcessorsType *core = ChosenCore())
        ini.WriteString("GENERAL", "ARCHITECTURE", core->Architecture);
    // Every known key is written false first, so only the checked items of the chosen core end up
    // true.
    for (const std::string &key : FeatureKeys)
        ini.WriteTrueFalse("FEATURES", key, false);
    for (const SettingsItem &item : Features)
        ini.WriteTrueFalse("FEATURES", item.Text, item.Checked);
    for (const std::string &key : PeripheralKeys)
        ini.WriteTrueFalse("PERIPHERALS", key, false);
    for (const SettingsItem &item : Peripherals)
        ini.WriteTrueFalse("PERIPHERALS", item.Text, item.Checked);

    uint8_t options[FO_COUNT];
    const auto on = [](const PanelCheck &check) { return uint8_t(check.Checked); };
    options[FO_READ_ID] = on(Flash.ReadId);
    options[FO_CLR_LOCK] = on(Flash.ClrLock);
    options[FO_SET_LOCK] = on(Flash.SetLock);
    // Sector and chip erase are stored only under a checked erase box, matching how LoadFlashPanel
    // derives that box.
    options[FO_ERASE_SECTOR] = Flash.EraseFlash.Checked && Flash.EraseSector.Checked;
    options[FO_ERASE_CHIP] = Flash.EraseFlash.Checked && Flash.EraseChip.Checked;
    options[FO_CHECK_BLANK] = on(Flash.CheckBlank);
    options[FO_PROGRAM] = on(Flash.Program);
    options[FO_VERIFY] = on(Flash.Verify);
    // Specify-areas is stored on only when the areas pass their check; the area values are written
    // either way.
    options[FO_SPECIFY_AREAS] = Flash.SpecifyAreas.Checked && CheckAddress(Flash, PanelOwner::Settings);
    FlashAreaType flashAreas[3];
    for (int i = 0; i < 3; ++i)
        flashAreas[i] = {Flash.Areas[i], Flash.Areas[3 + i]};
    WriteFlashSection(ini, FlashEnable.Checked, ChosenDeviceName(), options, flashAreas);

    RomAreaType romAreas[2];
    for (int i = 0; i < 2; ++i)
        romAreas[i] = {Rom.Areas[2 * i], Rom.Areas[2 * i + 1], Rom.Download[i].Checked,
                       Rom.Compare[i].Checked};
    WriteRomSection(ini, Rom.Enable.Checked, romAreas);
    return true;
}

// One message covers both a project file that cannot be read back and one that cannot be written.
bool SettingsModel::StoreProjectFile() const {
    const std::string &file = ProjectSettings.ProjectFile;
    platform::IniFile ini;
    const bool written = ComposeProjectFile(ini) && ini.UpdateFile();
    if (!written) platform::ShowMessage("Error", "Unable to write to " + file, platform::MessageKind::Error);
    return written;
}

// Composed into a scratch ini and never written; only a banked project with a code file is
// checked. A file that cannot be loaded gives no problem here, and StoreProjectFile reports it
// later.
std::string SettingsModel::ReopenProblem() const {
    platform::IniFile ini;
    if (!ComposeProjectFile(ini) || !OpensBanked(ini) || !UsesCodeFile(ini)) return {};
    return BankedFileTypeProblem(FileType);
}

// Checks run in order: unchanged, command running, banked-open problem, user's answer. Each
// refusal leaves the dialog open and writes nothing.
OkResult SettingsModel::Ok(const std::function<bool()> &askReload) {
    // The auto-refresh page needs no reload: stored during a Run as at any other time.
    if (!SettingsChanged()) {
        StoreAutoRefreshPanel();
        return OkResult::Released;
    }
    if (CommandRunning()) {
        // A reload cannot close a project whose command still runs; a silent refusal would look like
        // an OK that does nothing.
        platform::ShowMessage(SettingsBusyCaption, SettingsBusyText);
        return OkResult::Refused;
    }
    // Guards against writing a project that its banked open refuses: told in the open's words instead.
    if (const std::string problem = ReopenProblem(); !problem.empty()) {
        ShowBankingError(problem);
        return OkResult::Refused;
    }
    // Declined: the flash device is put back and the dialog closes, with nothing written and the
    // auto-refresh page not stored either.
    if (!askReload()) {
        Cancel();
        return OkResult::Released;
    }
    const std::string remembered = ProjectSettings.ProjectFile;
    // A failed write keeps the dialog and the project open; StoreProjectFile has already shown the
    // error.
    if (!StoreProjectFile()) return OkResult::Refused;
    // The auto-refresh page is kept in memory only: left out here, the reload would drop the user's
    // change of it.
    StoreAutoRefreshPanel();
    CloseProject();
    // Put back after CloseProject so that SettingsClosed's OpenProject reopens the file just
    // written.
    ProjectSettings.ProjectFile = remembered;
    SettingsReloadRequest = true;
    return OkResult::Released;
}

// Undoes any change of CurrentFlashDevice since Open; nothing else in the panels is stored until
// Ok.
void SettingsModel::Cancel() {
    CurrentFlashDevice = previousFlashDevice_;
}

void SettingsClosed() {
    SettingsWinOpen = false;
    CallHook(MainHooks.ControlsChanged);
    // Cleared before OpenProject, so a later close of the dialog does not reopen the project
    // again.
    if (SettingsReloadRequest) {
        SettingsReloadRequest = false;
        OpenProject();
    }
}

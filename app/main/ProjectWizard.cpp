/*
 * Holds the new-project wizard: the order of its pages, the checks each page makes, and the
 * project file it writes at the end. Every page reads and writes the shared WizardSettings.
 * OpenPage fills a page's panel from the settings, ClosePage stores the panel back, and CheckPage
 * tests the result. Next and Back drive these three calls in turn. Past the last page,
 * CreateProject closes the open project, writes the project file, makes its folder the current one
 * and sets ReopenProjectRequest, so the file is opened from outside this code.
 */
#include "app/main/ProjectWizard.h"

#include <cstdio>
#include <filesystem>

#include "app/main/BankLoader.h"
#include "app/main/ProjectLifeCycle.h"
#include "app/model/RestoreStart.h"
#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/typed_number.h"

namespace fs = std::filesystem;

// Shared by all pages and by the free functions below; ResetWizardSettings keeps part of it from
// one run of the wizard to the next.
WizardSettingsType WizardSettings;

namespace {

// Ties WizardSettings to the program-wide reset, of the Program kind.
const GlobalResetEntry Reset{[] { RestoreStart(WizardSettings); }, GlobalResetKind::Program};

// Topic is 0 for the two interface pages.
struct PageInfo {
    const char *Name;
    const char *Caption;
    int Topic;
};

// Indexed by WizardPage, so its order must follow the WP_ values up to WP_COUNT; the accessors
// below give fixed values for WP_FINISH.
constexpr PageInfo Pages[WP_COUNT] = {
    {"Introduction", "New Project Wizard: Introduction", 2000},
    {"Type", "New Project Wizard: Project type", 2100},
    {"Communication", "New Project Wizard: QLB <-> Workstation Interface", 0},
    {"Chain", "New Project Wizard: CPU <-> QLB communication", 0},
    {"Architecture", "New Project Wizard: CPU architecture", 2200},
    {"Bank", "New Project Wizard: CODE Banking", 2700},
    {"Rom", "New Project Wizard: ROM space", 2700},
    {"Name", "New Project Wizard: Project Name & Location", 2300},
    {"Source", "New Project Wizard: Source file holds CODE", 2400},
    {"Flash", "New Project Wizard: FLASH Device Configuration", 2800},
};

// Indexed by FileType when FILE_TYPE is written; a type above 4 is written as "OMF".
const char *const FileTypeValues[] = {"OMF", "OMF2", "HEX", "BIN", "CDB"};

// Strips only spaces and tabs, at both ends: "  a b\t" gives "a b", and an all-blank text gives an
// empty one.
std::string Trimmed(const std::string &text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// ASCII letters only; every other byte is kept as it is.
std::string Upper(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// A name that would leave the chosen folder or cannot be a file name counts as no name.
bool ProjectNameUsable(const std::string &name) {
    // "  " is refused for being blank, "a/b" for its separator and "x..y" for its "..", as is any
    // control character.
    if (Trimmed(name).empty() || name.find_first_of("/\\") != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// An error in the check counts as no folder rather than throwing.
bool DirectoryExists() {
    std::error_code ec;
    return !WizardSettings.Directory.empty() &&
           fs::is_directory(platform::ToNativeSeparators(WizardSettings.Directory), ec);
}

// Null when CoreIndex lies outside CoreDescriptions; callers then skip the core's data.
const ProcessorsType *ChosenCore() {
    const int32_t index = WizardSettings.CoreIndex;
    if (index < 0 || index >= int32_t(CoreDescriptions.size())) return nullptr;
    return &CoreDescriptions[size_t(index)];
}

// TargetType 1 is a hardware target; any other value counts as the simulator.
bool Hardware() {
    return WizardSettings.TargetType == 1;
}

const WizardMessage MemoryMessage{"Off-chip memory error", "Please check memory space declaration."};

// The program file without enclosing double quotes (an unclosed one is dropped alone).
std::string Unquoted(const std::string &name) {
    // "\"a b.hex\" x" gives "a b.hex", and "\"a.hex" gives "a.hex".
    if (name.empty() || name.front() != '"') return name;
    const size_t close = name.find('"', 1);
    return name.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

} // namespace

// Keeps the JTAG chain, clock, core and architecture names, EditBackup and the ROM settings; every
// other field goes back to its default value.
void ResetWizardSettings() {
    WizardSettingsType fresh;
    WizardSettingsType &s = WizardSettings;
    fresh.DrPrefix = s.DrPrefix;
    fresh.IrPrefix = s.IrPrefix;
    fresh.DrPostfix = s.DrPostfix;
    fresh.IrPostfix = s.IrPostfix;
    fresh.ClkFreq = s.ClkFreq;
    fresh.CpuName = s.CpuName;
    fresh.ArchitectureName = s.ArchitectureName;
    fresh.EditBackup = s.EditBackup;
    for (int i = 0; i < 2; ++i) {
        fresh.RomAreaStarts[i] = s.RomAreaStarts[i];
        fresh.RomAreaSizes[i] = s.RomAreaSizes[i];
        fresh.RomDownload[i] = s.RomDownload[i];
        fresh.RomCompare[i] = s.RomCompare[i];
    }
    fresh.RomEnable = s.RomEnable;
    s = std::move(fresh);
}

// Pages at or past WP_COUNT, that is WP_FINISH, are named "Finish" and get an empty caption and
// topic 0.
const char *WizardPageName(WizardPage page) {
    return page < WP_COUNT ? Pages[page].Name : "Finish";
}
const char *WizardPageCaption(WizardPage page) {
    return page < WP_COUNT ? Pages[page].Caption : "";
}
int WizardPageTopic(WizardPage page) {
    return page < WP_COUNT ? Pages[page].Topic : 0;
}

// A simulator goes Intro, Type, Arch, Bank, Name, Source, Finish. Hardware adds Comm and Chain
// after Type, Rom after Bank, and Flash after Source.
WizardPage NextWizardPage(WizardPage page) {
    switch (page) {
    case WP_INTRO:
        return WP_TYPE;
    case WP_TYPE:
        return Hardware() ? WP_COMM : WP_ARCH;
    case WP_COMM:
        return WP_CHAIN;
    case WP_CHAIN:
        return WP_ARCH;
    case WP_ARCH:
        return WP_BANK;
    case WP_BANK:
        return Hardware() ? WP_ROM : WP_NAME;
    case WP_ROM:
        return WP_NAME;
    case WP_NAME:
        return WP_SOURCE;
    case WP_SOURCE:
        // The flash page appears only for flash upload over interface 0, which is written as
        // "USB".
        return Hardware() && WizardSettings.FlashUpload && WizardSettings.QlbInterface == 0 ? WP_FLASH
                                                                                            : WP_FINISH;
    default:
        return WP_FINISH;
    }
}

// The reverse of NextWizardPage, asking the same Hardware() question, so Back retraces the path
// that Next took.
WizardPage PreviousWizardPage(WizardPage page) {
    switch (page) {
    case WP_TYPE:
        return WP_INTRO;
    case WP_COMM:
        return WP_TYPE;
    case WP_CHAIN:
        return WP_COMM;
    case WP_ARCH:
        return Hardware() ? WP_CHAIN : WP_TYPE;
    case WP_BANK:
        return WP_ARCH;
    case WP_ROM:
        return WP_BANK;
    case WP_NAME:
        return Hardware() ? WP_ROM : WP_BANK;
    case WP_SOURCE:
        return WP_NAME;
    case WP_FLASH:
        return WP_SOURCE;
    default:
        return WP_INTRO;
    }
}

// True on the last real page: Source when no flash page follows it, or Flash itself.
bool NextIsFinish(WizardPage page) {
    return (page == WP_SOURCE || page == WP_FLASH) && NextWizardPage(page) == WP_FINISH;
}

uint8_t LeaveBankField(const std::string &text, uint8_t backup) {
    const auto number = platform::ParseTypedNumber(text);
    const int64_t value = number ? number->Value : 256;
    return value >= 0 && value <= 255 ? uint8_t(value) : backup;
}

// Bank 2 holding 0x1A reads "BANK 2  switch : 0x1A"; a bank past the end of the values shows 0x00.
std::string BankItem(int bank) {
    char text[40];
    const auto &values = WizardSettings.BankSelectValues;
    std::snprintf(text, sizeof text, "BANK %d  switch : 0x%02X", bank,
                  bank < int(values.size()) ? unsigned(values[size_t(bank)]) : 0u);
    return text;
}

// Values already entered keep their places; new banks get 0, and shrinking drops the values at the
// end.
void RebuildBanks() {
    WizardSettings.BankSelectValues.resize(WizardSettings.BankCount, 0);
}

// Only a hardware project that downloads, and neither uploads, uploads to flash nor compares ROM,
// may go without a program file.
bool CodeFileOptional() {
    const WizardSettingsType &s = WizardSettings;
    const bool comparesRom = s.RomEnable && (s.RomCompare[0] || s.RomCompare[1]);
    return Hardware() && s.Download && !s.Upload && !s.FlashUpload && !comparesRom;
}

// The upper bound that OpenPage puts on CodeSize on the Source page.
int CodeSizeMaximum() {
    const std::string &name = WizardSettings.ArchitectureName;
    return name == "Fenwick" || name == "Hollin" ? 16384 : 64;
}

bool FileTypeHasMain(int type) {
    // CDB too: its symbols name main as the OMF ones do, and a CDB project left without the box lost
    // its run to main at the next OK of the settings dialog.
    return type == FT_OMF || type == FT_OMF2 || type == FT_CDB;
}

// Decides what RUNTOMAIN holds in the written file, whatever model.RunToMain says.
bool RunToMainAllowed() {
    return WizardSettings.UseCodeFile && FileTypeHasMain(WizardSettings.FileType);
}

// The flash checks and the ROM download and compare boxes start disabled until their panels enable
// them. CreateProject treats a missing ConfirmReplace as the answer No.
WizardModel::WizardModel() {
    ResetWizardSettings();
    for (PanelCheck *check :
         {&Flash.ReadId, &Flash.ClrLock, &Flash.EraseFlash, &Flash.EraseSector, &Flash.EraseChip,
          &Flash.CheckBlank, &Flash.Program, &Flash.Verify, &Flash.SetLock})
        check->Enabled = false;
    Rom.Download[0].Enabled = Rom.Download[1].Enabled = false;
    Rom.Compare[0].Enabled = Rom.Compare[1].Enabled = false;
    ConfirmReplace = [](const WizardMessage &question) {
        return platform::ShowMessage(question.Caption, question.Text, platform::MessageKind::Question,
                                     platform::MessageButtons::YesNo) == platform::MessageAnswer::Yes;
    };
    OpenPage(WP_INTRO);
}

void WizardModel::OpenPage(WizardPage page) {
    WizardSettingsType &s = WizardSettings;
    // Taken before flashOpened_ is set, so it is true only the first time the page is opened.
    const bool firstFlashOpen = page == WP_FLASH && !flashOpened_;
    page_ = page;
    switch (page) {
    case WP_CHAIN:
        if (s.QlbInterface != 0) s.CpuInterface = 0; // JTAG only over USB
        break;
    case WP_ARCH:
        // A core index out of range falls back to the first core.
        if (!ChosenCore()) s.CoreIndex = 0;
        break;
    case WP_ROM:
        Rom.Enable.Checked = s.RomEnable;
        for (int i = 0; i < 2; ++i) {
            Rom.Areas[2 * i] = s.RomAreaStarts[i];
            Rom.Areas[2 * i + 1] = s.RomAreaSizes[i];
            // A whole-program download shows every ROM area's download box checked.
            Rom.Download[i].Checked = s.RomDownload[i] || s.Download;
            Rom.Compare[i].Checked = s.RomCompare[i];
        }
        UpdateRomPanel(Rom, s.Download);
        break;
    case WP_SOURCE:
        // A code file that is not optional is forced on, and CodeSize is clamped to
        // 1..CodeSizeMaximum(): 20000 on Fenwick becomes 16384, and 0 becomes 1.
        if (!CodeFileOptional()) s.UseCodeFile = 1;
        if (s.CodeSize > CodeSizeMaximum()) s.CodeSize = CodeSizeMaximum();
        if (s.CodeSize < 1) s.CodeSize = 1;
        break;
    case WP_FLASH: {
        flashOpened_ = true;
        Flash.Device = s.FlashDeviceIndex;
        Flash.ReadId.Checked = s.ReadId;
        Flash.ClrLock.Checked = s.ClrLock;
        Flash.SetLock.Checked = s.SetLock;
        Flash.CheckBlank.Checked = s.CheckBlank;
        Flash.Program.Checked = s.Program;
        Flash.Verify.Checked = s.Verify;
        Flash.EraseFlash.Checked = s.EraseFlash;
        // Chip erase is chosen only when EraseChip is set without EraseSector; with both set,
        // sector erase is chosen.
        if (s.EraseSector || s.EraseChip) SelectEraseMode(Flash, s.EraseChip && !s.EraseSector);
        // The page keeps its controls' states while a device is stored; the first opening starts them.
        if (s.FlashDeviceIndex < 0 || firstFlashOpen) FlashDeviceChoice(Flash, PanelOwner::Wizard);
        // Runs after the device choice, so the erase controls follow the device now selected.
        if (Flash.EraseFlash.Checked && Flash.Device >= 0) EraseFlashClick(Flash);
        for (int i = 0; i < 3; ++i) {
            Flash.Areas[i] = s.FlashAreaStarts[i];
            Flash.Areas[3 + i] = s.FlashAreaSizes[i];
        }
        Flash.SpecifyAreas.Checked = s.SpecifyAreas;
        // Runs after the areas are filled in, so the panel enables them against the values just
        // loaded.
        SpecifyAreasClick(Flash);
        break;
    }
    default:
        break;
    }
}

void WizardModel::ChooseInterface(uint8_t qlbInterface) {
    if (qlbInterface != 0) WizardSettings.CpuInterface = 0;
}

// A refused register is remembered in refusedRegister_ so that CheckPage on the Bank page reports
// the value typed, while BankSelectSfr keeps the backup.
uint8_t WizardModel::LeaveBankRegister(const std::string &text, uint8_t backup) {
    const auto number = platform::ParseTypedNumber(text);
    const int64_t value = number ? number->Value : 256; // unreadable text counts as 256
    refusedRegister_.reset();
    if (!BankSelectSfrProblem(value).empty()) refusedRegister_ = value;
    WizardSettings.BankSelectSfr = refusedRegister_ ? backup : uint8_t(value);
    return WizardSettings.BankSelectSfr;
}

// Copies the panel into WizardSettings for the Arch, Rom and Flash pages; every other page stores
// nothing here.
void WizardModel::ClosePage() {
    WizardSettingsType &s = WizardSettings;
    switch (page_) {
    case WP_ARCH:
        if (const ProcessorsType *core = ChosenCore()) {
            s.CpuName = core->Name;
            s.ArchitectureName = core->Architecture;
        }
        break;
    case WP_ROM:
        s.RomEnable = Rom.Enable.Checked;
        for (int i = 0; i < 2; ++i) {
            // With ROM disabled, both areas and their flags are stored as zero.
            s.RomAreaStarts[i] = s.RomEnable ? Rom.Areas[2 * i] : 0;
            s.RomAreaSizes[i] = s.RomEnable ? Rom.Areas[2 * i + 1] : 0;
            s.RomDownload[i] = s.RomEnable && Rom.Download[i].Checked;
            s.RomCompare[i] = s.RomEnable && Rom.Compare[i].Checked;
        }
        break;
    case WP_FLASH: {
        // A box that is checked but disabled is stored as 0.
        const auto kept = [](const PanelCheck &check) { return uint8_t(check.Checked && check.Enabled); };
        s.ReadId = kept(Flash.ReadId);
        s.ClrLock = kept(Flash.ClrLock);
        s.SetLock = kept(Flash.SetLock);
        s.EraseFlash = kept(Flash.EraseFlash);
        s.EraseSector = kept(Flash.EraseSector);
        s.EraseChip = kept(Flash.EraseChip);
        s.CheckBlank = kept(Flash.CheckBlank);
        s.Program = kept(Flash.Program);
        s.Verify = kept(Flash.Verify);
        bool anyArea = false;
        for (uint32_t value : Flash.Areas)
            anyArea = anyArea || value != 0;
        // Areas count only when at least one of the six values is non-zero; when none does, the
        // starts and sizes stored before stay as they were.
        s.SpecifyAreas = Flash.SpecifyAreas.Checked && anyArea;
        for (int i = 0; i < 3 && s.SpecifyAreas; ++i) {
            s.FlashAreaStarts[i] = Flash.Areas[i];
            s.FlashAreaSizes[i] = Flash.Areas[3 + i];
        }
        s.FlashDeviceIndex = Flash.Device;
        break;
    }
    default:
        break;
    }
}

// Saves ProjectSettings and puts the wizard's chain, clock and architecture in their place for a
// probe; AfterAutodetect must follow to put them back.
void WizardModel::BeforeAutodetect() {
    const WizardSettingsType &s = WizardSettings;
    probeSaved_ = ProjectSettings;
    ProjectSettings.CpuInterface = s.CpuInterface;
    ProjectSettings.DrPrefix = s.DrPrefix;
    ProjectSettings.IrPrefix = s.IrPrefix;
    ProjectSettings.DrPostfix = s.DrPostfix;
    ProjectSettings.IrPostfix = s.IrPostfix;
    ProjectSettings.ClkFreq = s.ClkFreq;
    const ProcessorsType *core = ChosenCore();
    const bool arvel = core && (core->Architecture == "Arvel" || core->Architecture == "Ilsen");
    // Arvel and Ilsen cores probe as ARCH_ARVEL; every other core, and no core at all, probe as
    // ARCH_FENWICK.
    ProjectSettings.Architecture = arvel ? ARCH_ARVEL : ARCH_FENWICK;
}

// Does nothing unless BeforeAutodetect saved settings, so a second call changes nothing.
void WizardModel::AfterAutodetect() {
    if (!probeSaved_) return;
    ProjectSettings = std::move(*probeSaved_);
    probeSaved_.reset();
}

// flashOpened_ is already set, so the page's controls restart only when the new index is below 0.
void WizardModel::FlashDevicesReloaded() {
    WizardSettings.FlashDeviceIndex = CurrentFlashDevice;
    OpenPage(WP_FLASH);
}

// Tests the values ClosePage stored, except on the Flash page, which tests its panel directly.
std::optional<WizardMessage> WizardModel::CheckPage() const {
    const WizardSettingsType &s = WizardSettings;
    switch (page_) {
    case WP_BANK: {
        // The open refuses a bank-select register that is no SFR: the page does so first, in its words.
        const std::string problem = BankSelectSfrProblem(refusedRegister_.value_or(s.BankSelectSfr));
        if (CodeBanking && !problem.empty()) return WizardMessage{BankingErrorCaption, problem};
        break;
    }
    case WP_ROM:
        if (s.RomEnable &&
            !CheckRomAreas(s.RomAreaStarts[0], s.RomAreaSizes[0], s.RomAreaStarts[1], s.RomAreaSizes[1]))
            return MemoryMessage;
        break;
    case WP_NAME: {
        // Both checks run first, so a single message can name both the project name and the
        // folder.
        const bool name = ProjectNameUsable(s.ProjectName), folder = DirectoryExists();
        if (!name && !folder)
            return WizardMessage{"Project name and directory Error",
                                 "Please specify a Vexo Project name and working directory."};
        if (!name) return WizardMessage{"Project name Error", "Please specify a Vexo Project name."};
        if (!folder)
            return WizardMessage{"Project directory Error",
                                 "Please specify a Vexo Project working directory."};
        break;
    }
    case WP_SOURCE:
        if (s.UseCodeFile && Trimmed(s.CodeFileName).empty())
            return WizardMessage{"Program source file Error", "Please specify code source file."};
        break;
    case WP_FLASH:
        if (!CheckAddress(Flash, PanelOwner::Wizard)) return MemoryMessage;
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Once finished, Next does nothing. The Flash page is checked before it is stored, so a refusal
// leaves the stored flash settings as they were; every other page is stored and then checked. A
// refusal from CreateProject leaves finished_ false, so Next can try again.
std::optional<WizardMessage> WizardModel::Next() {
    if (finished_) return std::nullopt;
    if (page_ == WP_FLASH) {
        if (auto refusal = CheckPage()) return refusal;
        ClosePage();
    } else {
        ClosePage();
        auto refusal = CheckPage();
        refusedRegister_.reset(); // told once: the field shows the register kept
        if (refusal) return refusal;
    }
    const WizardPage next = NextWizardPage(page_);
    if (next != WP_FINISH) {
        OpenPage(next);
        return std::nullopt;
    }
    std::string file;
    if (auto refusal = CreateProject(*this, file)) return refusal;
    projectFile_ = file;
    finished_ = true;
    return std::nullopt;
}

// Stores the page without checking it, so values that are refused still carry over to the page it
// goes back to.
void WizardModel::Back() {
    if (page_ == WP_INTRO || finished_) return;
    refusedRegister_.reset();
    ClosePage();
    OpenPage(PreviousWizardPage(page_));
}

// A project name of " demo " gives "demo.vexo" in the chosen folder.
std::string WizardProjectFile() {
    // The name keeps its case: upper-cased it would name another file on a case-sensitive system.
    const fs::path folder = platform::ToNativeSeparators(WizardSettings.Directory);
    return (folder / (Trimmed(WizardSettings.ProjectName) + ".vexo")).string();
}

void WriteWizardProject(platform::IniFile &ini, const WizardModel &model) {
    const WizardSettingsType &s = WizardSettings;
    // NAME is upper-cased, unlike the file name.
    ini.WriteString("GENERAL", "NAME", Upper(Trimmed(s.ProjectName)));
    ini.WriteString("GENERAL", "TYPE", Hardware() ? "EMULATOR" : "SIMULATOR");
    ini.WriteString("GENERAL", "CPUNAME", s.CpuName);
    ini.WriteString("GENERAL", "ARCHITECTURE", s.ArchitectureName);

    ini.WriteTrueFalse("BANKING", "ENABLE", model.CodeBanking);
    if (model.CodeBanking) {
        ini.WriteInteger("BANKING", "REGISTER", s.BankSelectSfr);
        ini.WriteInteger("BANKING", "NUMBER", s.BankCount);
        for (int i = 0; i < s.BankCount; ++i) {
            char key[8];
            // Bank 10 gives the key "BANK0A".
            std::snprintf(key, sizeof key, "BANK%02X", unsigned(i));
            ini.WriteInteger("BANKING", key,
                             i < int(s.BankSelectValues.size()) ? s.BankSelectValues[size_t(i)] : 0);
        }
    }

    ini.WriteTrueFalse("PROGRAM", "DOWNLOAD", s.Download);
    ini.WriteTrueFalse("PROGRAM", "UPLOAD", s.Upload);
    if (const ProcessorsType *core = ChosenCore()) {
        for (int i = 0; i < PERIPHERAL_COUNT; ++i)
            if (!core->Peripherals[i].Name.empty() && i != PI_TIMER2CC)
                ini.WriteString("PERIPHERALS", PeripheralKeys[size_t(i)], "TRUE");
        for (int i = 0; i < FEATURE_COUNT; ++i)
            if (!core->Features[i].Name.empty()) ini.WriteString("FEATURES", FeatureKeys[size_t(i)], "TRUE");
    }

    ini.WriteTrueFalse("PROGRAM", "USE_CODE_FILE", s.UseCodeFile);
    if (s.UseCodeFile) {
        ini.WriteString("PROGRAM", "FILE_TYPE", FileTypeValues[s.FileType <= 4 ? s.FileType : 0]);
        const fs::path folder = platform::ToNativeSeparators(s.Directory);
        fs::path program = platform::ToNativeSeparators(Unquoted(Trimmed(s.CodeFileName)));
        // A relative program path is taken from the project folder, and MakeStoredPath then gives
        // the form stored in the file.
        if (program.is_relative()) program = folder / program;
        // Stored in its case: upper-cased it would name another file on a case-sensitive system.
        ini.WriteString("PROGRAM", "FILE_PATH", platform::MakeStoredPath(folder, program));
    }
    ini.WriteTrueFalse("PROGRAM", "RUNTOMAIN", RunToMainAllowed() && model.RunToMain);
    ini.WriteInteger("GENERAL", "CLKFREQ", s.ClkFreq);
    ini.WriteInteger("PROGRAM", "SIZE", s.CodeSize);

    static const char *const Interfaces[] = {"USB", "COM1", "COM2"};
    // An interface index above 2 is written as USB; the CPU_INTERFACE section is written only for
    // USB.
    ini.WriteString("QLB_INTERFACE", "TYPE", Interfaces[s.QlbInterface <= 2 ? s.QlbInterface : 0]);
    if (s.QlbInterface == 0) {
        ini.WriteString("CPU_INTERFACE", "TYPE", s.CpuInterface ? "JTAG" : "KEWT");
        ini.WriteInteger("CPU_INTERFACE", "DR_PREFIX", s.DrPrefix);
        ini.WriteInteger("CPU_INTERFACE", "IR_PREFIX", s.IrPrefix);
        ini.WriteInteger("CPU_INTERFACE", "DR_POSTFIX", s.DrPostfix);
        ini.WriteInteger("CPU_INTERFACE", "IR_POSTFIX", s.IrPostfix);
    }

    // Flash is enabled only with a device index inside FlashDevices; otherwise the device name is
    // empty.
    const bool flash =
        s.FlashUpload && s.FlashDeviceIndex >= 0 && s.FlashDeviceIndex < int(FlashDevices.size());
    const uint8_t options[FO_COUNT] = {s.ReadId,
                                       s.ClrLock,
                                       s.SetLock,
                                       uint8_t(s.EraseFlash && s.EraseSector),
                                       uint8_t(s.EraseFlash && s.EraseChip),
                                       s.CheckBlank,
                                       s.Program,
                                       s.Verify,
                                       s.SpecifyAreas};
    FlashAreaType flashAreas[3];
    for (int i = 0; i < 3; ++i)
        flashAreas[i] = {s.FlashAreaStarts[i], s.FlashAreaSizes[i]};
    WriteFlashSection(ini, flash, flash ? FlashDevices[size_t(s.FlashDeviceIndex)].Name : std::string(),
                      options, flashAreas);

    RomAreaType romAreas[2];
    for (int i = 0; i < 2; ++i)
        romAreas[i] = {s.RomAreaStarts[i], s.RomAreaSizes[i], s.RomDownload[i], s.RomCompare[i]};
    // The ROM section is enabled only for hardware targets.
    WriteRomSection(ini, Hardware() && s.RomEnable, romAreas);
}

WizardMessage ReplaceQuestion(const std::string &file) {
    return {"Confirm", file + " already exists.\r\nDo you want to replace it?"};
}

// Asks first, and closes the open project only when the replace is confirmed or no file exists. A
// failed load or write then leaves no project open. The new project itself is opened elsewhere,
// through ReopenProjectRequest.
std::optional<WizardMessage> CreateProject(const WizardModel &model, std::string &file) {
    file = WizardProjectFile();
    const WizardMessage unwritable{"Error", "Unable to write to " + file};
    std::error_code ec;
    // Asked before an existing file is changed: the name may be another project's.
    if (fs::exists(file, ec)) {
        WizardMessage question = ReplaceQuestion(file);
        if (!model.ConfirmReplace || !model.ConfirmReplace(question)) {
            // Answered tells the caller that the replace was declined or could not be asked,
            // rather than refused for an error.
            question.Answered = true;
            return question;
        }
    }
    CloseProject();
    platform::IniFile ini;
    if (!ini.Load(file)) return unwritable;
    WriteWizardProject(ini, model);
    if (!ini.UpdateFile()) return unwritable;
    // A relative folder would name another project file once it is the current folder.
    const fs::path absolute = fs::absolute(file, ec);
    ProjectSettings.ProjectFile = ec ? file : absolute.string();
    // A failure to change the current folder is ignored; the project file is still stored by its
    // full name.
    fs::current_path(fs::path(ProjectSettings.ProjectFile).parent_path(), ec);
    ReopenProjectRequest = true;
    return std::nullopt;
}

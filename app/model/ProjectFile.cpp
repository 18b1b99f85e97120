/*
 * Reads a project's INI file into ProjectSettings, BankTable and the peripheral and feature slots
 * of CpuState, then applies the project's core and builds the per-bank file names. ReadProjectFile
 * is the entry point: it clears every setting, refuses files that are not projects, reads the
 * numeric sections inside a try, and then reads the rest. Several settings are stored as indices
 * into the tables below, and the terminal and file-type writers turn those indices back into text.
 * The same table index is used in both directions. Writers touch the file only while
 * ProjectFilePresent still holds.
 */
#include "app/model/ProjectFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/model/CoreIni.h"
#include "app/model/banking.h"
#include "app/model/constants.h"
#include "app/model/simconfig.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "platform/ini_values.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

// The terminal's settings store an index into these tables, and WriteTerminal writes the entry at
// that index back. Reordering a table changes what existing settings mean. kFileTypes is indexed
// the same way by FileType.
constexpr int32_t kBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                  19200, 38400, 56000, 57600, 115200, 128000, 256000};
const char *const kStopBits[] = {"1", "1.5", "2"};
const char *const kParities[] = {"NONE", "ODD", "EVEN", "MARK", "SPACE"};
const char *const kFlowControls[] = {"HARDWARE", "SOFTWARE", "NONE", "CUSTOM"};
const char *const kArchitectures[] = {"Garret", "Arvel", "Hollin", "Fenwick"};
const char *const kFileTypes[] = {"OMF", "OMF2", "HEX", "BIN", "CDB"};

// Index of `text` in `table` (exact compare), -1 when absent.
template <std::size_t N> int IndexOf(const char *const (&table)[N], const std::string &text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (text == table[i]) return static_cast<int>(i);
    }
    return -1;
}

// A missing key reads as "FALSE", so it gives 0; platform::IsTrueText decides what counts as true.
uint8_t TrueByte(const platform::IniFile &ini, const char *section, const char *key) {
    return platform::IsTrueText(ini.ReadString(section, key, "FALSE")) ? 1 : 0;
}

// Two upper-case hex digits of the low byte: 10 gives "0A", so bank ten's key is "BANK0A".
std::string Hex2(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// Runs inside ReadProjectFile's try, so an InvalidIntegerError from here stops the open. Any TYPE
// other than exactly "SIMULATOR", including a missing key, gives TargetType 1. An unknown
// ARCHITECTURE leaves the cleared default. CPUNAME falls back to the ARCHITECTURE text.
void ReadGeneral(const platform::IniFile &ini) {
    ProjectSettings.TargetType = ini.ReadString("GENERAL", "TYPE", "") == "SIMULATOR" ? 0 : 1;
    const std::string architecture = ini.ReadString("GENERAL", "ARCHITECTURE", "");
    if (const int index = IndexOf(kArchitectures, architecture); index >= 0) {
        ProjectSettings.Architecture = static_cast<uint8_t>(index);
    }
    ProjectSettings.CpuName = ini.ReadString("GENERAL", "CPUNAME", architecture);
    ProjectSettings.ClkFreq = static_cast<uint16_t>(ini.ReadNumber("GENERAL", "CLKFREQ", "1"));
}

// Banking needs ENABLE to be exactly "TRUE". NUMBER defaults to 2 and is cut to 8 bits, so 256
// gives 0 banks. Bank i's select value is read from key "BANK" plus Hex2(i): BANK00, BANK01, and
// so on.
void ReadBanking(const platform::IniFile &ini) {
    ProjectSettings.Banking = OpensBanked(ini) ? 1 : 0;
    if (ProjectSettings.Banking != 1) return;
    BankTable.BankSelectSfr = static_cast<uint32_t>(ini.ReadNumber("BANKING", "REGISTER", "0"));
    BankTable.BankCount = static_cast<uint8_t>(ini.ReadNumber("BANKING", "NUMBER", "2"));
    BankTable.BankSelectValues.assign(BankTable.BankCount, 0);
    for (unsigned i = 0; i < BankTable.BankCount; ++i) {
        BankTable.BankSelectValues[i] =
            static_cast<uint8_t>(ini.ReadNumber("BANKING", "BANK" + Hex2(i), "0"));
    }
}

void ReadProgram(const platform::IniFile &ini) {
    ProjectSettings.Upload = 0;
    ProjectSettings.Download = 0;
    // MODE "UPLOAD" sets both flags; any other MODE leaves both at 0.
    const std::string mode = ini.ReadString("PROGRAM", "MODE", "");
    if (mode == "DOWNLOAD") ProjectSettings.Download = 1;
    if (mode == "UPLOAD") {
        ProjectSettings.Download = 1;
        ProjectSettings.Upload = 1;
    }
    // The later keys only ever set the flags.
    if (TrueByte(ini, "PROGRAM", "UPLOAD")) ProjectSettings.Upload = 1;
    if (TrueByte(ini, "PROGRAM", "DOWNLOAD")) ProjectSettings.Download = 1;
    // FILE_TYPE is matched ignoring case; an unknown type leaves the cleared default.
    const std::string fileType = ini.ReadString("PROGRAM", "FILE_TYPE", "");
    for (std::size_t i = 0; i < std::size(kFileTypes); ++i) {
        if (platform::EqualsIgnoringCase(fileType, kFileTypes[i]))
            ProjectSettings.FileType = static_cast<uint8_t>(i);
    }
    // Kept whole: a path longer than 255 characters is legal here, and a cut one names another file.
    ProjectSettings.FilePath = ini.ReadString("PROGRAM", "FILE_PATH", "");
    ProjectSettings.CodeSize = static_cast<uint16_t>(ini.ReadNumber("PROGRAM", "SIZE", "1"));
    // An explicit USE_CODE_FILE key wins; otherwise a non-empty FILE_PATH counts as using a code
    // file.
    ProjectSettings.UseCodeFile = UsesCodeFile(ini) ? 1 : 0;
    ProjectSettings.RunToMainEnabled = TrueByte(ini, "PROGRAM", "RUNTOMAIN");
}

// The [INTERFACE] section is read first, so the [QLB_INTERFACE] and [CPU_INTERFACE] sections
// override what it set. A TYPE that matches none of the names leaves the field unchanged.
void ReadInterfaces(const platform::IniFile &ini) {
    if (ini.ValueExists("INTERFACE", "TYPE")) {
        const std::string type = ini.ReadString("INTERFACE", "TYPE", "");
        if (type == "COM1") ProjectSettings.QlbInterface = QI_COM1;
        if (type == "COM2") ProjectSettings.QlbInterface = QI_COM2;
        ProjectSettings.CpuInterface = CI_KEWT;
    }
    if (ini.ValueExists("QLB_INTERFACE", "TYPE")) {
        const std::string type = ini.ReadString("QLB_INTERFACE", "TYPE", "");
        if (type == "USB") ProjectSettings.QlbInterface = QI_USB;
        if (type == "COM1") ProjectSettings.QlbInterface = QI_COM1;
        if (type == "COM2") ProjectSettings.QlbInterface = QI_COM2;
    }
    if (ini.ValueExists("CPU_INTERFACE", "TYPE")) {
        const std::string type = ini.ReadString("CPU_INTERFACE", "TYPE", "");
        if (type == "KEWT") ProjectSettings.CpuInterface = CI_KEWT;
        if (type == "JTAG") ProjectSettings.CpuInterface = CI_JTAG;
    }
    // A chain value is set only when its key exists. It is cut to 8 bits, so 300 becomes 44.
    const auto chain = [&](const char *key, uint8_t &field) {
        if (ini.ValueExists("CPU_INTERFACE", key)) {
            field = static_cast<uint8_t>(ini.ReadInteger("CPU_INTERFACE", key, 0));
        }
    };
    chain("DR_PREFIX", ProjectSettings.DrPrefix);
    chain("IR_PREFIX", ProjectSettings.IrPrefix);
    chain("DR_POSTFIX", ProjectSettings.DrPostfix);
    chain("IR_POSTFIX", ProjectSettings.IrPostfix);
}

// [PERIPHERALS] / [FEATURES]: every slot cleared, then each key of the section (file order) that
// names a slot sets its name and enable.
template <class Slot>
void ReadEnables(const platform::IniFile &ini, const char *section, const std::string *keys, int count,
                 Slot *slots) {
    // The slots are cleared first, so a slot whose key is absent ends with an empty name and
    // disabled. Keys are matched ignoring case. When a key appears twice, the later one in the
    // file wins. Any value other than "TRUE" (in any case) disables the slot.
    for (int i = 0; i < count; ++i)
        slots[i] = Slot{};
    for (const auto &[key, value] : ini.ReadSectionValues(section)) {
        for (int i = 0; i < count; ++i) {
            if (platform::EqualsIgnoringCase(key, keys[i])) {
                slots[i].Name = keys[i];
                slots[i].Enabled = platform::EqualsIgnoringCase(value, "TRUE") ? 1 : 0;
            }
        }
    }
}

// Values outside 0..0x1000000 read as 0: -1 gives 0, and 0x1000001 gives 0.
uint32_t RomValue(const platform::IniFile &ini, const std::string &key) {
    const int32_t value = ini.ReadInteger("ROM", key, 0);
    return value < 0 || value > 0x1000000 ? 0 : static_cast<uint32_t>(value);
}

void ReadFlashAndRom(const platform::IniFile &ini) {
    ProjectSettings.FlashEnable = TrueByte(ini, "FLASH", "ENABLE");
    ProjectSettings.FlashDevice = ini.ReadString("FLASH", "DEVICE", "").substr(0, 255);
    static const char *const kFlashOptions[9] = {"READ_ID",      "CLR_LOCK",   "SET_LOCK",
                                                 "ERASE_SECTOR", "ERASE_CHIP", "CHECK_BLANK",
                                                 "PROGRAM",      "VERIFY",     "SPECIFY_AREAS"};
    // FlashOptions[i] follows the order of kFlashOptions.
    for (int i = 0; i < 9; ++i)
        ProjectSettings.FlashOptions[i] = TrueByte(ini, "FLASH", kFlashOptions[i]);
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        ProjectSettings.FlashAreas[i].Address =
            static_cast<uint32_t>(ini.ReadInteger("FLASH", "ADDRESS_" + n, 0));
        ProjectSettings.FlashAreas[i].Size = static_cast<uint32_t>(ini.ReadInteger("FLASH", "SIZE_" + n, 0));
    }
    ProjectSettings.RomEnable = TrueByte(ini, "ROM", "ENABLE");
    for (int i = 0; i < 2; ++i) {
        RomAreaType &area = ProjectSettings.RomAreas[i];
        // Each area is reset first, so with ROM disabled both areas stay zeroed.
        area = RomAreaType{};
        if (ProjectSettings.RomEnable != 1) continue;
        const std::string n = std::to_string(i);
        area.Address = RomValue(ini, "ADDRESS_" + n);
        area.Size = RomValue(ini, "SIZE_" + n);
        area.Download = TrueByte(ini, "ROM", ("DOWNLOAD_" + n).c_str());
        area.Compare = TrueByte(ini, "ROM", ("COMPARE_" + n).c_str());
    }
}

// Any PORT other than "COM1" gives 1. A baud rate, stop-bit count, data-bit count, parity or flow
// control that is not in its table leaves the field as it was: the cleared default after
// ReadProjectFile, or the previous value from the single-terminal readers. The default BAUDRATE of
// 1200 gives index 3. DATABITS 5..8 is stored as 0..3, so 8 gives 3.
void ReadTerminal(const platform::IniFile &ini, const char *section, TerminalSettingsType &terminal) {
    terminal.Port = ini.ReadString(section, "PORT", "COM1") == "COM1" ? 0 : 1;
    const int32_t baud = ini.ReadInteger(section, "BAUDRATE", 1200);
    for (std::size_t i = 0; i < std::size(kBaudRates); ++i) {
        if (kBaudRates[i] == baud) terminal.Baud = static_cast<uint8_t>(i);
    }
    if (const int i = IndexOf(kStopBits, ini.ReadString(section, "STOPBITS", "1")); i >= 0) {
        terminal.StopBits = static_cast<uint8_t>(i);
    }
    const int32_t dataBits = ini.ReadInteger(section, "DATABITS", 8);
    if (dataBits >= 5 && dataBits <= 8) terminal.DataBits = static_cast<uint8_t>(dataBits - 5);
    if (const int i = IndexOf(kParities, ini.ReadString(section, "PARITY", "NONE")); i >= 0) {
        terminal.Parity = static_cast<uint8_t>(i);
    }
    if (const int i = IndexOf(kFlowControls, ini.ReadString(section, "FLOWCTRL", "NONE")); i >= 0) {
        terminal.FlowCtrl = static_cast<uint8_t>(i);
    }
}

// Loads the existing file, so other sections are kept. A field whose index lies outside its table
// leaves that key as it was in the file.
void WriteTerminal(const char *section, const TerminalSettingsType &terminal) {
    // A project file removed while the project was open is not made again holding these keys alone.
    if (!ProjectFilePresent(ProjectSettings.ProjectFile)) return;
    platform::IniFile ini(ProjectSettings.ProjectFile);
    ini.WriteString(section, "PORT", terminal.Port == 0 ? "COM1" : "COM2");
    if (terminal.Baud < std::size(kBaudRates)) {
        ini.WriteInteger(section, "BAUDRATE", kBaudRates[terminal.Baud]);
    }
    if (terminal.StopBits < std::size(kStopBits))
        ini.WriteString(section, "STOPBITS", kStopBits[terminal.StopBits]);
    if (terminal.DataBits <= 3) ini.WriteInteger(section, "DATABITS", terminal.DataBits + 5);
    if (terminal.Parity < std::size(kParities))
        ini.WriteString(section, "PARITY", kParities[terminal.Parity]);
    if (terminal.FlowCtrl < std::size(kFlowControls)) {
        ini.WriteString(section, "FLOWCTRL", kFlowControls[terminal.FlowCtrl]);
    }
    if (!ini.UpdateFile()) platform::ShowMessage("Error", ini.WriteError(), platform::MessageKind::Error);
}

// The sections that describe a project. Those that a close adds (the window list, the terminals, the
// window places) describe none.
const char *const kProjectSections[] = {
    "GENERAL",       "BANKING",     "PROGRAM",  "INTERFACE", "QLB_INTERFACE",
    "CPU_INTERFACE", "PERIPHERALS", "FEATURES", "FLASH",     "ROM"};

// Why the loaded project file cannot be read as one: the INI layer's load error (over its size
// limit, no permission, not a regular file), binary data, which a text file never holds (a NUL
// byte), or no section of a project at all (an empty file, random bytes); "" when it can.
std::string ProjectFileProblem(const platform::IniFile &ini) {
    // The checks run in this order: the INI layer's load error, then a NUL byte, then a missing
    // project section.
    if (!ini.LoadError().empty()) return ini.LoadError();
    if (ini.Text().find('\0') != std::string::npos)
        return "The project file \"" + ini.FileName().string() + "\" holds binary data, not text.";
    // Opened anyway, such a file would be an empty hardware project asking for a board.
    if (!HoldsProject(ini))
        return "The project file \"" + ini.FileName().string() +
               "\" holds none of the sections of a project file.";
    return {};
}

} // namespace

// The value is compared exactly, so "true" does not enable banking. This differs from the enables,
// which ignore case.
bool OpensBanked(const platform::IniFile &ini) {
    return ini.ReadString("BANKING", "ENABLE", "FALSE") == "TRUE";
}

bool UsesCodeFile(const platform::IniFile &ini) {
    if (ini.ValueExists("PROGRAM", "USE_CODE_FILE")) return TrueByte(ini, "PROGRAM", "USE_CODE_FILE") != 0;
    return !ini.ReadString("PROGRAM", "FILE_PATH", "").empty();
}

// Any one of the project sections is enough.
bool HoldsProject(const platform::IniFile &ini) {
    for (const char *section : kProjectSections)
        if (ini.SectionExists(section)) return true;
    return false;
}

// The same tests as ProjectFileProblem, without messages. The error_code keeps is_regular_file
// from throwing.
bool ProjectFilePresent(const fs::path &file) {
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) return false;
    const platform::IniFile ini(file);
    return ini.LoadError().empty() && ini.Text().find('\0') == std::string::npos && HoldsProject(ini);
}

void ReportRemovedProjectFile() {
    const std::string &file = ProjectSettings.ProjectFile;
    if (file.empty() || ProjectFilePresent(file)) return;
    std::error_code ec;
    // A regular file that still exists but no longer reads as a project "no longer holds" it. A
    // missing path, or one that is now a directory, "was removed".
    const std::string what = fs::exists(file, ec) && fs::is_regular_file(file, ec)
                                 ? "\" no longer holds the project"
                                 : "\" was removed";
    platform::ShowMessage("Warning",
                          "The project file \"" + file + what + ", so its settings were not saved.",
                          platform::MessageKind::Warning);
}

// UpdateSimConfig runs so the simulator's settings follow the cleared values.
void ClearProjectSettings() {
    ProjectSettings = ProjectType{};
    UpdateSimConfig();
}

// Returns false after showing a message when the file is not a project or a number is invalid; the
// settings are then left cleared or partly read. Only the two project-file paths survive the
// clear.
bool ReadProjectFile() {
    // Nothing of the previous project may leak into this one, also when that one failed to open.
    const std::string projectFile = ProjectSettings.ProjectFile;
    const std::string previousProjectFile = ProjectSettings.PreviousProjectFile;
    ClearProjectSettings();
    ProjectSettings.ProjectFile = projectFile;
    ProjectSettings.PreviousProjectFile = previousProjectFile;
    // The banks are cleared too, so a file without banking leaves no bank lists from the previous
    // project.
    ClearBanks();

    const platform::IniFile ini(ProjectSettings.ProjectFile);
    // A file that cannot be read, or that holds no text, is no project: opening it as an empty
    // hardware project would report a missing board instead of the file's fault.
    if (const std::string problem = ProjectFileProblem(ini); !problem.empty()) {
        platform::ShowMessage("Error", problem, platform::MessageKind::Error);
        return false;
    }
    // Only these three readers call ReadNumber, whose errors are caught here.
    try {
        ReadGeneral(ini);
        ReadBanking(ini);
        ReadProgram(ini);
    } catch (const platform::InvalidIntegerError &error) {
        platform::ShowMessage("Error", error.what(), platform::MessageKind::Error);
        return false;
    }
    ReadInterfaces(ini);
    ReadEnables(ini, "PERIPHERALS", PeripheralKeys.data(), PERIPHERAL_COUNT, CpuState.Peripherals);
    ReadEnables(ini, "FEATURES", FeatureKeys.data(), FEATURE_COUNT, CpuState.Features);
    // The core is applied after the enables, in the order CoreIni requires.
    ApplyCoreSfrs();
    ApplyCoreInterrupts();
    ApplyCoreVariant();
    ReportMissingCore();
    // Comes after ReadBanking and ReadProgram, which set Banking, BankCount, FileType and
    // FilePath.
    BuildBankFileNames();
    ReadFlashAndRom(ini);
    // The terminals from the text already read: a large file is not read three times.
    ReadTerminal(ini, "UART0_TERMINAL", ProjectSettings.Uart0Terminal);
    ReadTerminal(ini, "UART1_TERMINAL", ProjectSettings.Uart1Terminal);
    return true;
}

void ReadUart0TerminalSettings() {
    // Without a project file the terminal keeps its current values.
    if (ProjectSettings.ProjectFile.empty()) return;
    ReadTerminal(platform::IniFile(ProjectSettings.ProjectFile), "UART0_TERMINAL",
                 ProjectSettings.Uart0Terminal);
}
void ReadUart1TerminalSettings() {
    if (ProjectSettings.ProjectFile.empty()) return;
    ReadTerminal(platform::IniFile(ProjectSettings.ProjectFile), "UART1_TERMINAL",
                 ProjectSettings.Uart1Terminal);
}
void WriteUart0TerminalSettings() {
    WriteTerminal("UART0_TERMINAL", ProjectSettings.Uart0Terminal);
}
void WriteUart1TerminalSettings() {
    WriteTerminal("UART1_TERMINAL", ProjectSettings.Uart1Terminal);
}

void WriteProjectFileType() {
    // Nothing is written for a FileType above FT_BIN, or when the file no longer holds a project.
    if (!ProjectFilePresent(ProjectSettings.ProjectFile) || ProjectSettings.FileType > FT_BIN) return;
    platform::IniFile ini(ProjectSettings.ProjectFile);
    ini.WriteString("PROGRAM", "FILE_TYPE", kFileTypes[ProjectSettings.FileType]);
    if (!ini.UpdateFile()) platform::ShowMessage("Error", ini.WriteError(), platform::MessageKind::Error);
}

// Each per-bank list is sized to BankCount even when no names are built. With FT_OMF,
// BankFileNames holds the path itself plus one name per bank: "p.omf", "p.omf.B00", "p.omf.B01",
// and ".B10" from bank 10 on. With FT_HEX it holds one name per bank. Any other file type leaves
// BankFileNames empty.
void BuildBankFileNames() {
    if (ProjectSettings.Banking != 1) return;
    const unsigned n = BankTable.BankCount;
    // Fresh, unshared lists per bank (resize default-constructs each handle with its own storage).
    BankTable.BankImages.clear();
    BankTable.BankImages.resize(n);
    BankTable.BankProgramCodeMarks.clear();
    BankTable.BankProgramCodeMarks.resize(n);
    BankTable.BankLineRecords.clear();
    BankTable.BankLineRecords.resize(n);
    BankTable.BankSoftwareBreakpoints.clear();
    BankTable.BankSoftwareBreakpoints.resize(n);
    BankTable.BankLineMaps.clear();
    BankTable.BankLineMaps.resize(n);
    BankTable.BankExecutedMarks.clear();
    BankTable.BankExecutedMarks.resize(n);
    BankTable.BankFileNames.clear();
    const std::string &path = ProjectSettings.FilePath;
    // A path too long to name a file gets no bank names: the loader refuses it as a missing program
    // file, and a copy of it per bank would cost the bank count times its length first.
    if (n == 0 || platform::TooLongToNameAFile(path)) return;

    if (ProjectSettings.FileType == FT_OMF) {
        BankTable.BankFileNames.push_back(path);
        for (unsigned k = 1; k <= n; ++k) {
            BankTable.BankFileNames.push_back(path + (k <= 10 ? ".B0" : ".B") + std::to_string(k - 1));
        }
    } else if (ProjectSettings.FileType == FT_HEX) {
        // The three characters of the extension go: "prog.hex" gives "prog.H00".
        const std::string stem = path.substr(0, path.size() >= 3 ? path.size() - 3 : 0);
        for (unsigned i = 0; i < n; ++i) {
            BankTable.BankFileNames.push_back(stem + (i < 10 ? "H0" : "H") + std::to_string(i));
        }
    }
}

/*
 * Reads core-description INI files from a folder into CoreDescriptions, each named by its
 * upper-cased file stem, and copies the one matching ProjectSettings.CpuName into CpuState.
 * ApplyCoreSfrs sets SFR names, notes, reset values, bit names, peripheral bit names and the SFR
 * address variables. ApplyCoreInterrupts resolves each interrupt's request, enable and priority
 * bits by looking their names up among the SFR bit names in CpuState. It therefore needs
 * ApplyCoreSfrs to have run first for the same core. When descriptions were read but none matches,
 * the built-in core is applied and ReportMissingCore warns, naming CoreFolderRead.
 */
#include "app/model/CoreIni.h"

#include <algorithm>
#include <vector>

#include "app/model/BuiltinCore.h"
#include "app/model/constants.h"
#include "app/model/simconfig.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "platform/ini_values.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace fs = std::filesystem;

// The folder last passed to ReadCoreIniFolder, set even when reading it fails; ReportMissingCore
// names it.
fs::path CoreFolderRead;

namespace {

// Puts CoreFolderRead back to its start value; it is registered with GlobalResetKind::Program.
const GlobalResetEntry Reset{[] { RestoreStart(CoreFolderRead); }, GlobalResetKind::Program};

// The SFR address variables and the core SFR names that set them.
struct SfrAddressName {
    // Set to the SFR's address when a core SFR carries one of the names.
    uint8_t *variable;
    // Up to two accepted names, compared case-insensitively; a null slot is skipped.
    const char *names[2];
};

const SfrAddressName kSfrAddressNames[] = {
    {&SfrAddrP0, {"P0", nullptr}},       {&SfrAddrSP, {"SP", nullptr}},
    {&SfrAddrDPL, {"DPL", "DPL0"}},      {&SfrAddrDPH, {"DPH", "DPH0"}},
    {&SfrAddrDPL1, {"DPL1", nullptr}},   {&SfrAddrDPH1, {"DPH1", nullptr}},
    {&SfrAddrDPS, {"DPS", nullptr}},     {&SfrAddrPCON, {"PCON", nullptr}},
    {&SfrAddrTCON, {"TCON", nullptr}},   {&SfrAddrTMOD, {"TMOD", nullptr}},
    {&SfrAddrTL0, {"TL0", nullptr}},     {&SfrAddrTL1, {"TL1", nullptr}},
    {&SfrAddrTH0, {"TH0", nullptr}},     {&SfrAddrTH1, {"TH1", nullptr}},
    {&SfrAddrCKCON, {"CKCON", nullptr}}, {&SfrAddrP1, {"P1", nullptr}},
    {&SfrAddrEIF, {"EIF", nullptr}},     {&SfrAddrWTST, {"WTST", nullptr}},
    {&SfrAddrDPX, {"DPX", "DPX0"}},      {&SfrAddrDPX1, {"DPX1", nullptr}},
    {&SfrAddrSCON, {"SCON", "SCON0"}},   {&SfrAddrSBUF, {"SBUF", "SBUF0"}},
    {&SfrAddrP2, {"P2", nullptr}},       {&SfrAddrIE, {"IE", nullptr}},
    {&SfrAddrP3, {"P3", nullptr}},       {&SfrAddrIP, {"IP", nullptr}},
    {&SfrAddrPSW, {"PSW", nullptr}},     {&SfrAddrACC, {"ACC", nullptr}},
    {&SfrAddrMXAX, {"MXAX", nullptr}},   {&SfrAddrB, {"B", nullptr}},
    {&SfrAddrMD0, {"MD0", nullptr}},     {&SfrAddrMD1, {"MD1", nullptr}},
    {&SfrAddrMD2, {"MD2", nullptr}},     {&SfrAddrMD3, {"MD3", nullptr}},
    {&SfrAddrMD4, {"MD4", nullptr}},     {&SfrAddrMD5, {"MD5", nullptr}},
    {&SfrAddrARCON, {"ARCON", nullptr}},
};

// Two uppercase hex digits of the low byte, as used in the "0x.." keys of the SFR, BIT and SFR_RV
// sections.
std::string Hex2(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// "NAME NOTE": split at the first blank. Without a blank the name is empty and the whole value is
// the note (so a one-word value leaves the SFR or bit undefined).
void SplitNameNote(const std::string &value, std::string &name, std::string &note) {
    const auto trim = [](std::string s) {
        const auto first = s.find_first_not_of(' ');
        if (first == std::string::npos) return std::string();
        return s.substr(first, s.find_last_not_of(' ') - first + 1);
    };
    // Example: "ABC  some note" gives name "ABC" and note "some note". A value that starts with a
    // blank splits at index 0, so its name is empty as well.
    const auto blank = value.find(' ');
    if (blank == std::string::npos) {
        name.clear();
        note = trim(value);
        return;
    }
    name = trim(value.substr(0, blank + 1));
    note = trim(value.substr(blank));
}

// Keys "0".."15" and "NOTE_0".."NOTE_15" of a feature or peripheral section; empty values close up.
void ReadSlotSection(const platform::IniFile &ini, const std::string &key, PeripheralsType &slot) {
    // An empty or absent section leaves the slot as it was, Name included.
    if (ini.ReadSection(key).empty()) return;
    slot.Name = key;
    for (int i = 0; i <= 15; ++i) {
        // Empty values are skipped, so keys 0 and 2 alone give two names at positions 0 and 1.
        std::string value = ini.ReadString(key, std::to_string(i), "");
        if (!value.empty()) slot.SfrNames.push_back(value);
    }
    for (int i = 0; i <= 15; ++i) {
        std::string value = ini.ReadString(key, "NOTE_" + std::to_string(i), "");
        if (!value.empty()) slot.Notes.push_back(value);
    }
}

// Reads one file into `core`. Throws platform::InvalidIntegerError on a bad number.
void ReadCoreFile(const platform::IniFile &ini, ProcessorsType &core) {
    for (int i = 0; i < FEATURE_COUNT; ++i)
        ReadSlotSection(ini, FeatureKeys[i], core.Features[i]);
    for (int j = 0; j < PERIPHERAL_COUNT; ++j)
        ReadSlotSection(ini, PeripheralKeys[j], core.Peripherals[j]);

    // Slots 0..19 of INTERRUPTS; a slot without _NAME is skipped, so the entries close up in slot
    // order.
    for (int i = 0; i <= 19; ++i) {
        const std::string prefix = std::to_string(i);
        InterruptsType entry;
        entry.Name = ini.ReadString("INTERRUPTS", prefix + "_NAME", "");
        if (entry.Name.empty()) continue;
        entry.Vector = static_cast<uint8_t>(ini.ReadNumber("INTERRUPTS", prefix + "_VECTOR", "0"));
        entry.RequestName = ini.ReadString("INTERRUPTS", prefix + "_REQUEST", "");
        entry.EnableName = ini.ReadString("INTERRUPTS", prefix + "_ENABLE", "");
        entry.PriorityName = ini.ReadString("INTERRUPTS", prefix + "_PRIORITY", "");
        // Only the exact text TRUE gives 1; any other spelling gives 0.
        entry.AutoClear = ini.ReadString("INTERRUPTS", prefix + "_AUTOCLR", "") == "TRUE" ? 1 : 0;
        core.Interrupts.push_back(entry);
    }

    // Bits are read only for SFRs that have a value, so a BIT key of an SFR absent from SFR is
    // ignored.
    for (unsigned a = 0x80; a <= 0xFF; ++a) {
        const std::string key = "0x" + Hex2(a);
        const std::string value = ini.ReadString("SFR", key, "");
        if (value.empty()) continue;
        SfrsType &sfr = core.Sfrs[a - 0x80];
        SplitNameNote(value, sfr.Name, sfr.Note);
        for (int b = 0; b < 8; ++b) {
            const std::string bitValue = ini.ReadString("BIT", key + "." + std::to_string(b), "");
            if (!bitValue.empty()) SplitNameNote(bitValue, sfr.Bits[b].Name, sfr.Bits[b].Note);
        }
    }

    // The reset value is the text before the first blank, given to StrToInt and cut to 8 bits. It
    // is read for every address, but ApplyCoreSfrs copies it only for named SFRs.
    for (unsigned a = 0x80; a <= 0xFF; ++a) {
        const std::string value = ini.ReadString("SFR_RV", "0x" + Hex2(a), "");
        const auto blank = value.find(' ');
        if (blank == std::string::npos) continue; // missing, or no note after the number: 0
        core.Sfrs[a - 0x80].ResetValue = static_cast<uint8_t>(platform::StrToInt(value.substr(0, blank)));
    }

    for (int j = 0; j < PERIPHERAL_COUNT; ++j) {
        PeripheralsBitsTableType &table = core.PeripheralBits[j];
        for (const auto &[key, value] : ini.ReadSectionValues(PeripheralKeys[j] + "_BITS")) {
            uint8_t address = 0;
            uint8_t bit = 0;
            if (!ParseSfrBitKey(key, address, bit)) continue;
            // One record per address, created on the first key for that address and appended in
            // key order.
            int index = FindBitRecord(address, table);
            if (index < 0) {
                CommonSfrType record;
                record.Address = address;
                table.push_back(record);
                index = static_cast<int>(table.size()) - 1;
            }
            // An empty value still creates the record but leaves that bit unnamed.
            if (!value.empty())
                SplitNameNote(value, table[index].Bits[bit].Name, table[index].Bits[bit].Note);
        }
    }
}

// The "*.ini" files in case-insensitive name order, so that of two files giving the same core name the
// same one is applied on every machine, whatever case the files were copied in.
std::vector<fs::path> CoreFiles(const fs::path &folder) {
    std::vector<fs::path> files = platform::ListFilesWithExtension(folder, ".ini");
    // stable_sort keeps the listing order of names that are equal once case is folded.
    std::stable_sort(files.begin(), files.end(), [](const fs::path &x, const fs::path &y) {
        return platform::FoldCase(x.filename().string()) < platform::FoldCase(y.filename().string());
    });
    return files;
}

std::string UpperCase(std::string text) {
    for (char &c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The entry of CoreDescriptions named by the project (last match), or nullptr.
const ProcessorsType *FindCore() {
    const ProcessorsType *found = nullptr;
    for (const ProcessorsType &core : CoreDescriptions) {
        // There is no break, so a later match wins; of two files with the same core name, the
        // later one in case-folded order is used.
        if (platform::EqualsIgnoringCase(core.Name, ProjectSettings.CpuName)) found = &core;
    }
    return found;
}

// The core descriptions have been read and none describes the project's core (no file, or one that
// cannot be read as a core description).
bool CoreMissing() {
    // An empty CoreDescriptions means nothing has been read yet, which is not counted as missing.
    // After an empty folder, the kNoCoreName placeholder keeps the list non-empty, so then every
    // other CPU name is missing.
    return !CoreDescriptions.empty() && FindCore() == nullptr;
}

} // namespace

// Example: for "0x88.3" the first four characters "0x88" are parsed as the address and the
// character at index 5, "3", as the bit; the character at index 4 is not checked.
bool ParseSfrBitKey(const std::string &key, uint8_t &address, uint8_t &bit) {
    address = 0;
    bit = 0;
    const auto number = platform::ParseInteger(key.substr(0, std::min<std::size_t>(4, key.size())));
    if (!number) return false;
    const uint8_t parsedAddress = static_cast<uint8_t>(*number);
    const auto bitNumber = key.size() > 5 ? platform::ParseInteger(key.substr(5, 1)) : std::nullopt;
    address = parsedAddress;
    if (!bitNumber) return false;
    // Only the SFR space has bit records, and only bits 0..7.
    if (*bitNumber > 7 || parsedAddress < 0x80) return false;
    bit = static_cast<uint8_t>(*bitNumber);
    return true;
}

// Linear search for the first record with the address; -1 when there is none.
int FindBitRecord(uint8_t address, const PeripheralsBitsTableType &table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].Address == address) return static_cast<int>(i);
    }
    return -1;
}

fs::path CoreIniFolder() {
    // The installed INI folder is used when it holds any .ini file; otherwise the INI folder
    // beside the executable's parent folder.
    const fs::path installed = platform::InstallFolder(platform::Settings()) / "INI";
    if (!CoreFiles(installed).empty()) return installed;
    return platform::ExecutableFolder().parent_path() / "INI";
}

bool ReadCoreIniFiles() {
    return ReadCoreIniFolder(CoreIniFolder());
}

bool ReadCoreIniFolder(const fs::path &folder) {
    // Cleared first, so a failed read leaves only the entries read before the failure.
    CoreDescriptions.clear();
    CoreFolderRead = folder;
    const std::vector<fs::path> files = CoreFiles(folder);
    if (files.empty()) {
        // An empty folder still gives one entry, named kNoCoreName, so CoreDescriptions is
        // non-empty after any call that returns true.
        ProcessorsType placeholder;
        placeholder.Name = kNoCoreName;
        CoreDescriptions.push_back(placeholder);
        return true;
    }
    for (const fs::path &file : files) {
        const platform::IniFile ini(file);
        const std::string architecture = ini.ReadString("GENERAL", "ARCHITECTURE", "");
        // A file without an ARCHITECTURE value in GENERAL is skipped as not being a core
        // description.
        if (architecture.empty()) continue;
        CoreDescriptions.emplace_back();
        ProcessorsType &core = CoreDescriptions.back();
        const std::string fileName = file.filename().string();
        // The name ends at the first dot: "abc51.v2.ini" gives "ABC51".
        core.Name = UpperCase(fileName.substr(0, fileName.find('.')));
        core.Variant = ini.ReadString("GENERAL", "_CV001_", "NONE");
        core.Architecture = architecture;
        // On a bad number the message is shown and reading stops; the partly filled entry stays in
        // CoreDescriptions and later files are not read.
        try {
            ReadCoreFile(ini, core);
        } catch (const platform::InvalidIntegerError &error) {
            platform::ShowMessage("Error", error.what(), platform::MessageKind::Error);
            return false;
        }
    }
    return true;
}

void ApplyCoreSfrs() {
    const SimConfigUpdateAtExit update;
    // Start from the standard state, so that nothing of a previously applied core carries over.
    for (CpuSfrType &sfr : CpuState.Sfr) {
        sfr.Name.clear();
        sfr.Note.clear();
        sfr.ResetValue = 0;
        for (CpuSfrBitType &bit : sfr.Bits)
            bit = CpuSfrBitType{};
    }
    // The address variables start from their standard values, so a name this core lacks keeps that
    // value rather than the previous core's.
    ResetSfrAddresses();

    const ProcessorsType *core = FindCore();
    // With no match the SFRs stay cleared. CoreMissing tells a read-but-absent core, which gets
    // the built-in core, from no descriptions read at all, which stays cleared.
    if (core == nullptr) {
        // Without a description the core would start with every port and SP at 0 and no interrupt
        // source; the standard 8051 values are what such a core has (ReportMissingCore says so).
        if (CoreMissing()) ApplyBuiltinCore();
        return;
    }

    // Index k is SFR address 0x80 + k; only SFRs with a name are copied.
    for (int k = 0; k < 128; ++k) {
        const SfrsType &from = core->Sfrs[k];
        if (from.Name.empty()) continue;
        CpuSfrType &to = CpuState.Sfr[k];
        to.Name = from.Name;
        to.Note = from.Note;
        to.ResetValue = from.ResetValue;
        for (int b = 0; b < 8; ++b) {
            if (from.Bits[b].Name.empty()) {
                // Example: an SFR named "ABC" with no name for bit 3 gets bit name "ABC.3" and an
                // empty note.
                to.Bits[b].Name = from.Name + "." + std::to_string(b);
            } else {
                to.Bits[b].Name = from.Bits[b].Name;
                to.Bits[b].Note = from.Bits[b].Note;
            }
        }
    }

    for (int j = 0; j < PERIPHERAL_COUNT; ++j) {
        // Only peripherals with Enabled 1 in CpuState add bit names, so Enabled must be set before
        // this call.
        if (CpuState.Peripherals[j].Enabled != 1) continue;
        for (const CommonSfrType &record : core->PeripheralBits[j]) {
            CpuSfrType &to = SfrAt(record.Address); // ParseSfrBitKey admits 0x80..0xFF only
            for (int b = 0; b < 8; ++b) {
                if (!record.Bits[b].Name.empty()) to.Bits[b].Name = record.Bits[b].Name;
                // The note is always copied, even when empty, replacing the note set above; the
                // name is copied only when non-empty.
                to.Bits[b].Note = record.Bits[b].Note;
            }
        }
    }

    // Runs after the peripheral names, over the final SFR names; a later address that matches the
    // same variable overwrites an earlier one.
    for (int k = 0; k < 128; ++k) {
        const std::string &name = CpuState.Sfr[k].Name;
        if (name.empty()) continue;
        for (const SfrAddressName &entry : kSfrAddressNames) {
            for (const char *candidate : entry.names) {
                if (candidate != nullptr && platform::EqualsIgnoringCase(name, candidate)) {
                    *entry.variable = static_cast<uint8_t>(0x80 + k);
                }
            }
        }
    }
}

void ApplyCoreInterrupts() {
    const SimConfigUpdateAtExit update;
    // Reads the SFR bit names that ApplyCoreSfrs left in CpuState, so that call must come first
    // for the same core.
    const ProcessorsType *core = FindCore();
    if (core == nullptr) {
        // No sources of a previous core stay armed; a missing core keeps the built-in ones.
        if (!CoreMissing()) CpuState.Interrupts.clear();
        return;
    }
    // Every entry starts unassigned (SFR 0): a bit name that no SFR bit carries, or an empty one, leaves
    // the bit unassigned, and arbitration never reads an unassigned bit.
    CpuState.Interrupts.assign(core->Interrupts.size(), CpuInterruptsType{});
    for (std::size_t k = 0; k < core->Interrupts.size(); ++k) {
        const InterruptsType &from = core->Interrupts[k];
        CpuInterruptsType &to = CpuState.Interrupts[k];
        to.Name = from.Name;
        to.Vector = from.Vector;
        to.AutoClear = from.AutoClear;
        // Each name is looked up among all 1024 SFR bit names, case-insensitively. The last match
        // wins, and the stored name takes the bit's own spelling: "ie0" matching bit "IE0" stores
        // "IE0".
        for (int k2 = 0; k2 < 128; ++k2) {
            for (int b = 0; b < 8; ++b) {
                const std::string &bitName = CpuState.Sfr[k2].Bits[b].Name;
                if (bitName.empty()) continue;
                const auto address = static_cast<uint8_t>(0x80 + k2);
                const auto bit = static_cast<uint8_t>(b);
                if (platform::EqualsIgnoringCase(bitName, from.RequestName)) {
                    to.RequestSfr = address;
                    to.RequestBit = bit;
                    to.RequestName = bitName;
                }
                if (platform::EqualsIgnoringCase(bitName, from.EnableName)) {
                    to.EnableSfr = address;
                    to.EnableBit = bit;
                    to.EnableName = bitName;
                }
                if (platform::EqualsIgnoringCase(bitName, from.PriorityName)) {
                    to.PrioritySfr = address;
                    to.PriorityBit = bit;
                    to.PriorityName = bitName;
                }
            }
        }
    }
}

void ReportMissingCore() {
    // Warns only when descriptions were read and none matches the project's CPU name.
    if (!CoreMissing()) return;
    platform::ShowMessage("Warning",
                          "The core \"" + ProjectSettings.CpuName +
                              "\" has no readable core description in the folder \"" +
                              CoreFolderRead.string() +
                              "\". The project uses the standard 8051 reset values (P0 to P3 0xFF, SP "
                              "0x07) and interrupt sources.",
                          platform::MessageKind::Warning);
}

void ApplyCoreVariant() {
    const ProcessorsType *core = FindCore();
    // Only the variant "TT" changes CoreVariant, setting it to 1; any other variant, or no
    // matching core, leaves it as it was.
    if (core != nullptr && core->Variant == "TT") ProjectSettings.CoreVariant = 1;
}

/*
 * Writes and reads the INI breakpoint file that sits beside the project file. SaveBreakpoints
 * starts from an empty IniFile. It writes the code software breakpoints as a list of positions,
 * then the three data tables as indexed keys with a TableSize, and, for a hardware target, the set
 * hardware records under unsuffixed keys. It then replaces the file. LoadBreakpoints reads the
 * same layout back, checks each address against its memory space and caps each count, and hands
 * every accepted entry to the breakpoint setters. Accepted hardware records are also pushed to the
 * target.
 */
#include "app/main/BreakpointFile.h"

#include <optional>
#include <string>
#include <system_error>

#include "app/main/TargetOps.h"
#include "app/model/BreakPoints.h"
#include "app/model/ProjectFile.h"
#include "app/model/vars.h"
#include "platform/ini_file.h"
#include "platform/ini_values.h"
#include "platform/messages.h"

namespace {

namespace fs = std::filesystem;

// Entries read from one data section at most; a table holds far fewer, repeats replace entries.
constexpr int32_t MaxSectionEntries = 4096;
// The exclusive upper bound for XDM addresses taken from the file.
constexpr int64_t XdataSpace = 0x1000000;

// Indexed("Address", 3) gives "Address[3]".
std::string Indexed(const char *key, int32_t i) {
    return std::string(key) + "[" + std::to_string(i) + "]";
}

// A value that is no integer counts as missing.
std::optional<int32_t> Number(const platform::IniFile &ini, const char *section, const std::string &key) {
    if (!ini.ValueExists(section, key)) return std::nullopt;
    return platform::ParseInteger(ini.ReadString(section, key, ""));
}

// The address is held wide, so the range check happens before it is narrowed to the record's own
// address type.
struct DataEntry {
    int64_t Address = 0;
    int32_t Data = 0;
    bool Read = false, Write = false, DataRead = false, DataWrite = false;
};

// Reads the six keys with index suffix `suffix`; a missing key keeps the value in `entry`.
void ReadEntry(const platform::IniFile &ini, const char *section, const std::string &suffix,
               DataEntry &entry) {
    auto key = [&](const char *name) { return std::string(name) + suffix; };
    if (auto v = Number(ini, section, key("Address"))) entry.Address = *v;
    if (auto v = Number(ini, section, key("Data"))) entry.Data = *v;
    if (auto v = Number(ini, section, key("Read"))) entry.Read = *v != 0;
    if (auto v = Number(ini, section, key("Write"))) entry.Write = *v != 0;
    if (auto v = Number(ini, section, key("DataRead"))) entry.DataRead = *v != 0;
    if (auto v = Number(ini, section, key("DataWrite"))) entry.DataWrite = *v != 0;
}

// Data keeps only its low byte: 0x1FF is stored as 0xFF.
template <class Record> Record ToRecord(const DataEntry &e) {
    Record r;
    r.Address = static_cast<decltype(r.Address)>(e.Address);
    r.Data = static_cast<uint8_t>(e.Data & 0xFF);
    r.Read = e.Read;
    r.Write = e.Write;
    r.DataRead = e.DataRead;
    r.DataWrite = e.DataWrite;
    return r;
}

// Half-open range: for SFRs, low 0x80 and end 0x100 accept 0x80..0xFF.
bool InSpace(const DataEntry &e, int64_t low, int64_t end) {
    return e.Address >= low && e.Address < end;
}

template <class Set>
void LoadDataSection(const platform::IniFile &ini, const char *section, int64_t low, int64_t end, Set set) {
    if (!ini.SectionExists(section)) return;
    // TableSize is the highest index; without it, the entries run while their addresses do.
    const std::optional<int32_t> size = Number(ini, section, "TableSize");
    // A TableSize of 9999 is cut to 4095. A negative TableSize runs no iteration.
    int32_t last = size ? *size : MaxSectionEntries - 1;
    if (last >= MaxSectionEntries) last = MaxSectionEntries - 1;
    // One entry is reused across the indices, so a key missing at index i keeps the value read at
    // an earlier index.
    DataEntry entry;
    for (int32_t i = 0; i <= last; ++i) {
        // Without TableSize, reading stops at the first index that has no Address key.
        if (!size && !ini.ValueExists(section, Indexed("Address", i))) break;
        ReadEntry(ini, section, "[" + std::to_string(i) + "]", entry);
        // An out-of-range entry is skipped, but its values still carry over to the next index.
        if (InSpace(entry, low, end)) set(entry);
    }
}

template <class Record>
void WriteRecord(platform::IniFile &ini, const char *section, const std::string &suffix, const Record &r) {
    ini.WriteInteger(section, "Address" + suffix, static_cast<int32_t>(r.Address));
    ini.WriteInteger(section, "Data" + suffix, r.Data);
    ini.WriteBool(section, "Read" + suffix, r.Read != 0);
    ini.WriteBool(section, "Write" + suffix, r.Write != 0);
    ini.WriteBool(section, "DataRead" + suffix, r.DataRead != 0);
    ini.WriteBool(section, "DataWrite" + suffix, r.DataWrite != 0);
}

template <class Table>
void WriteDataSection(platform::IniFile &ini, const char *section, const Table &table) {
    // An empty table writes neither its section nor a TableSize, so the loader finds no section
    // and adds nothing.
    if (table.empty()) return;
    for (std::size_t i = 0; i < table.size(); ++i)
        WriteRecord(ini, section, "[" + std::to_string(i) + "]", table[i]);
    // Three records are written as TableSize 2, the highest index, which matches the loader's `i
    // <= last`.
    ini.WriteInteger(section, "TableSize", static_cast<int32_t>(table.size() - 1));
}

template <class Record>
void LoadHardRecord(const platform::IniFile &ini, const char *section, int64_t low, int64_t end,
                    Record &record) {
    // A missing section or an out-of-range address leaves the record as it was and does not touch
    // the target.
    if (!ini.SectionExists(section)) return;
    DataEntry entry;
    ReadEntry(ini, section, "", entry);
    if (!InSpace(entry, low, end)) return;
    record = ToRecord<Record>(entry);
    // The accepted record is pushed to the target at once.
    target::SetHardBreakpoints();
}

} // namespace

fs::path BreakpointFileName() {
    if (ProjectSettings.ProjectFile.empty()) return {};
    fs::path file(ProjectSettings.ProjectFile);
    // "demo.vexo" becomes "demo.brp"; a name without an extension gets ".brp" appended.
    file.replace_extension(".brp");
    return file;
}

void SaveBreakpoints() {
    if (!ProjectFilePresent(ProjectSettings.ProjectFile)) return;
    // Built from nothing and renamed over the old file: never deleted first, never half written.
    platform::IniFile ini = platform::IniFile::FromText("");
    int32_t n = 0;
    for (std::size_t a = 0; a < SoftwareBreakpoints.size(); ++a) {
        if (SoftwareBreakpoints[a] != 0)
            ini.WriteInteger("CodeSoftBreak", Indexed("TablePosition", n++), int32_t(a));
    }
    // Here TableSize is the count of positions, not the highest index as in the data sections; the
    // loader reads it the same way.
    ini.WriteInteger("CodeSoftBreak", "TableSize", n);
    WriteDataSection(ini, "SfrSoftBreak", SfrBreakpoints);
    WriteDataSection(ini, "IdmSoftBreak", RamBreakpoints);
    WriteDataSection(ini, "XdmSoftBreak", XramBreakpoints);
    // The hardware sections are written only for a hardware target, but loading reads them
    // whatever the target type.
    if (ProjectSettings.TargetType == 1) {
        if (PcBreakpoint.Enabled) ini.WriteInteger("CodeHardBreak", "Address", int32_t(PcBreakpoint.Address));
        // A record with neither Read nor Write set is left out of the file.
        if (IdmHardBreakpoint.Read || IdmHardBreakpoint.Write)
            WriteRecord(ini, "IdmHardBreak", "", IdmHardBreakpoint);
        if (XdmHardBreakpoint.Read || XdmHardBreakpoint.Write)
            WriteRecord(ini, "XdmHardBreak", "", XdmHardBreakpoint);
        if (SfrHardBreakpoint.Read || SfrHardBreakpoint.Write)
            WriteRecord(ini, "SfrHardBreak", "", SfrHardBreakpoint);
    }
    ini.SetFileName(BreakpointFileName());
    // When the write fails, the IniFile's own error text is shown.
    if (!ini.UpdateFile()) platform::ShowMessage("Error", ini.WriteError(), platform::MessageKind::Error);
}

void LoadBreakpoints() {
    const fs::path file = BreakpointFileName();
    std::error_code ec;
    // A missing file or a path that is not a regular file returns silently; filesystem errors land
    // in ec instead of throwing.
    if (file.empty() || !fs::is_regular_file(file, ec)) return;
    const platform::IniFile ini(file);
    // Code addresses are bounded by the current breakpoint flag table, so with an empty table no
    // code breakpoint is loaded.
    const int64_t codeSize = int64_t(SoftwareBreakpoints.size());

    if (ini.SectionExists("CodeSoftBreak")) {
        int64_t count = Number(ini, "CodeSoftBreak", "TableSize").value_or(0);
        // There cannot be more positions than code addresses.
        if (count > codeSize) count = codeSize;
        for (int32_t n = 0; n < count; ++n) {
            const int64_t a = Number(ini, "CodeSoftBreak", Indexed("TablePosition", n)).value_or(0);
            // The flag is only set and existing breakpoints are not cleared, so the file adds to
            // what is already there.
            if (a >= 0 && a < codeSize) SetCodeBreakpointFlag(SoftwareBreakpoints, uint32_t(a), true);
        }
    }
    LoadDataSection(ini, "SfrSoftBreak", 0x80, 0x100,
                    [](const DataEntry &e) { SetSfrBreakpoint(ToRecord<SfrBreakpointType>(e)); });
    LoadDataSection(ini, "IdmSoftBreak", 0, 0x100,
                    [](const DataEntry &e) { SetRamBreakpoint(ToRecord<RamBreakpointType>(e)); });
    LoadDataSection(ini, "XdmSoftBreak", 0, XdataSpace,
                    [](const DataEntry &e) { SetXramBreakpoint(ToRecord<XramBreakpointType>(e)); });

    if (ini.SectionExists("CodeHardBreak")) {
        const int64_t a = Number(ini, "CodeHardBreak", "Address").value_or(0);
        if (a >= 0 && a < codeSize) {
            // The code hardware breakpoint is enabled and sent to the target.
            PcBreakpoint.Enabled = 1;
            PcBreakpoint.Address = uint32_t(a);
            target::SetHardBreakpoints();
        }
    }
    LoadHardRecord(ini, "IdmHardBreak", 0, 0x100, IdmHardBreakpoint);
    LoadHardRecord(ini, "XdmHardBreak", 0, XdataSpace, XdmHardBreakpoint);
    LoadHardRecord(ini, "SfrHardBreak", 0x80, 0x100, SfrHardBreakpoint);
}

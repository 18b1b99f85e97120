/*
 * Writes the compare report. WriteRomCompareReport mode 0 empties the file and zeroes the count,
 * mode 2 appends one difference and counts it, and mode 1 appends the summary. VerifyCodeByte
 * feeds mode 2 for bytes inside a ROM area marked for comparison. The count and a write-failure
 * flag are file-wide state, cleared by mode 0 and by the global reset.
 */
#include "app/link/RomCompare.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/link/LinkHooks.h"
#include "app/model/vars.h"
#include "platform/messages.h"

namespace {

struct ReportState {
    uint32_t Count = 0;
    bool WriteFailed = false; // reported once per report
} State;

const GlobalResetEntry Reset{[] { RestoreStart(State); }};

bool InArea(const RomAreaType &area, uint32_t address) {
    // The end is computed in 64 bits so an area at the top of the address space cannot wrap:
    // address 0xFFFFFF00 with size 0x100 ends at 0x100000000.
    return area.Compare == 1 && area.Address <= address && address < uint64_t(area.Address) + area.Size;
}

void Write(const std::string &line, bool truncate) {
    // The file is opened anew for each line. With truncate it is only emptied and nothing is
    // written.
    std::ofstream file(RomCompareReportPath(),
                       std::ios::binary | (truncate ? std::ios::trunc : std::ios::app));
    if (!truncate) file << line << "\r\n";
    if (file) return;
    // Only the first failure of a report shows a message; mode 0 re-arms it for the next report.
    if (!State.WriteFailed)
        platform::ShowMessage("Error", "Cannot write file " + RomCompareReportPath(),
                              platform::MessageKind::Error);
    State.WriteFailed = true;
}

} // namespace

std::string RomCompareReportPath() {
    const std::string folder = LinkHooks.ProjectFolder ? LinkHooks.ProjectFolder() : std::string();
    return (std::filesystem::path(folder) / "rom_cmp.txt").string();
}

std::string RomCompareLine(uint32_t address, uint8_t data, uint8_t expected) {
    char text[96];
    std::snprintf(text, sizeof text, "Address : 0x%06X : Data is 0x%02X but expected is 0x%02X", address,
                  data, expected);
    return text;
}

std::string RomCompareSummary(uint32_t count) {
    return "Comparation found : " + std::to_string(count) + " difference(s).";
}

void WriteRomCompareReport(int mode, uint32_t address, uint8_t data, uint8_t expected) {
    if (mode == 0) {
        State.Count = 0;
        State.WriteFailed = false;
        Write({}, true);
    } else if (mode == 1) {
        Write(RomCompareSummary(State.Count), false);
    } else {
        ++State.Count;
        Write(RomCompareLine(address, data, expected), false);
    }
}

void CompareLogReset() {
    WriteRomCompareReport(0);
}
void CompareLogSummary() {
    WriteRomCompareReport(1);
}

namespace {

bool CompareAreas() {
    return ProjectSettings.RomEnable == 1 &&
           (ProjectSettings.RomAreas[0].Compare == 1 || ProjectSettings.RomAreas[1].Compare == 1);
}

} // namespace

void CompareReportReset() {
    if (CompareAreas()) CompareLogReset();
}

void CompareReportSummary() {
    if (CompareAreas()) CompareLogSummary();
}

void CompareLogMismatch(uint32_t address, uint8_t data, uint8_t expected) {
    WriteRomCompareReport(2, address, data, expected);
}

uint32_t RomCompareCount() {
    return State.Count;
}

void VerifyCodeByte(uint32_t address, uint8_t data) {
    // Addresses past the loaded image are never compared.
    if (ProjectSettings.RomEnable != 1 || address >= CodeMemory.size()) return;
    if (!InArea(ProjectSettings.RomAreas[0], address) && !InArea(ProjectSettings.RomAreas[1], address))
        return;
    // The line lists the byte read back as data and the image byte as the expected value.
    if (CodeMemory[address] != data) CompareLogMismatch(address, data, CodeMemory[address]);
}

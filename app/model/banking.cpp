/*
 * Keeps one slot of code tables per bank in BankTable and makes one slot current in the global
 * tables. The loaders fill a slot by saving CodeMemory and the debug tables into it through
 * SaveBankImage and SaveBankDebugInfo. SelectBank assigns a slot back to the globals, and
 * CheckBankSwitch picks the slot whose select value the bank-select SFR holds. The problem
 * functions return the text shown to the user, or "" when the table or its memory use can be
 * handled.
 */
#include "app/model/banking.h"

#include <cstdio>

#include "app/model/vars.h"

namespace {

bool HasBank(unsigned bank) {
    // A bank counts only when it is below BankCount and every per-bank list has its slot, so any
    // list may be indexed after this check.
    return bank < BankTable.BankCount && bank < BankTable.BankSelectValues.size() &&
           bank < BankTable.BankImages.size() && bank < BankTable.BankLineMaps.size() &&
           bank < BankTable.BankLineRecords.size() && bank < BankTable.BankSoftwareBreakpoints.size() &&
           bank < BankTable.BankExecutedMarks.size();
}

const char *const NotAnSfrText =
    "The bank-select register of the project is not an SFR address (0x80 to 0xFF).";

bool IsSfrAddress(int64_t address) {
    return address >= 0x80 && address <= 0xFF;
}

// Bank switching follows an SFR only; anything else cannot be simulated.
bool SelectSfrValid() {
    return BankTable.BankSelectKind == BSK_SFR && IsSfrAddress(BankTable.BankSelectSfr);
}

} // namespace

std::string BankSelectSfrProblem(int64_t address) {
    return IsSfrAddress(address) ? std::string() : NotAnSfrText;
}

std::string BankTableProblem() {
    if (BankTable.BankCount == 0) return "The project enables code banking but defines no bank.";
    if (!SelectSfrValid()) return NotAnSfrText;
    return {};
}

std::string BankMemoryProblem(std::size_t codeLength, bool lineMaps) {
    // Per bank and address: a byte of image, an executed mark and a breakpoint flag, and a line-map
    // entry. Once per address beside them: the image being loaded, the opcode breakpoints, the
    // common-code flags and the line map in use. The program marks, a bit per address and bank, are
    // not counted: every bank set that fitted before them fits still.
    const std::size_t perBank = 3 + (lineMaps ? sizeof(SourceIndexEntryType) : 0);
    const std::size_t shared = 3 + sizeof(SourceIndexEntryType);
    const std::size_t banks = BankTable.BankCount;
    // With no code there is nothing to hold, and this also keeps the division below from dividing
    // by zero.
    if (codeLength == 0) return {};
    const std::size_t perAddress = BankMemoryLimit / codeLength;
    // The test divides instead of multiplying, so banks * codeLength * perBank cannot overflow.
    // For 64 KB of code, perAddress is 16384 bytes, and without line maps thousands of 3-byte
    // banks fit beside the shared tables.
    if (perAddress >= shared && banks <= (perAddress - shared) / perBank) return {};
    char text[200];
    std::snprintf(text, sizeof text,
                  "The %zu code banks of %zu KB each need more memory than the debugger allows for "
                  "banks (%zu MB).",
                  banks, (codeLength + 1023) / 1024, BankMemoryLimit >> 20);
    return text;
}

void ClearBanks() {
    // After this, BankTableProblem reports that no bank is defined until a table is loaded.
    BankTable.BankSelectKind = BSK_SFR;
    BankTable.BankCount = 0;
    BankTable.BankSelectSfr = 0;
    BankTable.AllBanksFlags = BooleanTableType();
    BankTable.BankFileNames.clear();
    BankTable.BankSelectValues.clear();
    BankTable.BankImages.clear();
    BankTable.BankProgramCodeMarks.clear();
    BankTable.BankExecutedMarks.clear();
    BankTable.BankLineMaps.clear();
    BankTable.BankLineRecords.clear();
    BankTable.BankSoftwareBreakpoints.clear();
}

void SizeBankArrays(std::size_t n) {
    // Only slots that already exist are resized; no bank is added here.
    for (ExecutedMarksType &marks : BankTable.BankExecutedMarks)
        marks.resize(n);
    for (BooleanTableType &breakpoints : BankTable.BankSoftwareBreakpoints)
        breakpoints.resize(n);
}

void SaveBankImage(uint8_t bank) {
    // An out-of-range bank or an empty image saves nothing, so the slot keeps whatever it held
    // before.
    if (bank >= BankTable.BankImages.size() || CodeMemory.empty()) return;
    BankTable.BankImages[bank] = CodeMemory.Detached();
    if (bank < BankTable.BankProgramCodeMarks.size())
        BankTable.BankProgramCodeMarks[bank] = ProgramCodeMarks.Detached();
}

void SaveBankDebugInfo(uint8_t bank) {
    if (bank >= BankTable.BankSoftwareBreakpoints.size() || bank >= BankTable.BankExecutedMarks.size() ||
        bank >= BankTable.BankLineMaps.size() || bank >= BankTable.BankLineRecords.size()) {
        return;
    }
    BankTable.BankSoftwareBreakpoints[bank].resize(CodeMemory.size());
    BankTable.BankExecutedMarks[bank].resize(CodeMemory.size());
    // An empty LineMap or LineRecords leaves the bank's previous table in place.
    if (!LineMap.empty()) BankTable.BankLineMaps[bank] = LineMap.Detached();
    if (!LineRecords.empty()) BankTable.BankLineRecords[bank] = LineRecords.Detached();
}

void SelectBank(uint8_t bank) {
    if (!HasBank(bank)) return;
    CodeMemory = BankTable.BankImages[bank];
    // A bank the loaders gave no marks holds no program.
    ProgramCodeMarks = bank < BankTable.BankProgramCodeMarks.size() ? BankTable.BankProgramCodeMarks[bank]
                                                                    : ProgramMarksType();
    LineMap = BankTable.BankLineMaps[bank];
    LineRecords = BankTable.BankLineRecords[bank];
    SoftwareBreakpoints = BankTable.BankSoftwareBreakpoints[bank];
    ExecutedMarks = BankTable.BankExecutedMarks[bank];
}

void CheckBankSwitch() {
    // With banking off, a select register outside the SFR range, or no banks, the current tables
    // stay as they are.
    if (ProjectSettings.Banking != 1 || !SelectSfrValid() || BankTable.BankCount == 0) return;
    const uint8_t value = SfrAt(BankTable.BankSelectSfr).Value;
    // The current bank already matches the SFR, so nothing is swapped. A CurrentBank that the
    // table lacks falls through to the search.
    if (HasBank(CpuState.CurrentBank) && BankTable.BankSelectValues[CpuState.CurrentBank] == value) return;
    // The loop does not stop at a match, so when several banks share a select value, the last of
    // them ends up current.
    for (unsigned b = 0; b < BankTable.BankCount; ++b) {
        if (HasBank(b) && BankTable.BankSelectValues[b] == value) {
            SelectBank(static_cast<uint8_t>(b));
            CpuState.CurrentBank = static_cast<uint8_t>(b);
        }
    }
}

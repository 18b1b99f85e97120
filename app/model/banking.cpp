#include "app/model/banking.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/debuginfo/ReadOmf.h"
#include "app/model/loader.h"
#include "app/model/vars.h"
#include "platform/messages.h"

namespace {

bool HasBank(unsigned bank) {
    return bank < BankTable.BankCount && bank < BankTable.BankSelectValues.size() &&
           bank < BankTable.BankImages.size() && bank < BankTable.BankLineMaps.size() &&
           bank < BankTable.BankLineRecords.size() && bank < BankTable.BankSoftwareBreakpoints.size() &&
           bank < BankTable.BankExecutedMarks.size();
}

// Bank switching follows an SFR only; anything else cannot be simulated.
bool SelectSfrValid() {
    return BankTable.BankSelectKind == BSK_SFR && BankTable.BankSelectSfr >= 0x80 &&
           BankTable.BankSelectSfr <= 0xFF;
}

void ShowBankingError(const std::string &text) {
    platform::ShowMessage("Code banking Error", text, platform::MessageKind::Error);
}

void LoadOmfBanks() {
    if (BankTable.BankFileNames.empty()) return;
    ReadOmfBankFile(ResolveProgramPath(BankTable.BankFileNames[0]).string(), true);
    for (unsigned b = 0; b < BankTable.BankCount; ++b)
        SaveBankImage(static_cast<uint8_t>(b));
    for (unsigned k = 1; k <= BankTable.BankCount && k < BankTable.BankFileNames.size(); ++k) {
        const auto bank = static_cast<uint8_t>(k - 1);
        LineRecords.clear();
        for (SourceIndexEntryType &entry : LineMap)
            entry = SourceIndexEntryType{};
        const std::filesystem::path file = ResolveProgramPath(BankTable.BankFileNames[k]);
        if (ProgramFileExists(file)) {
            ReadOmfBankFile(file.string(), false);
            SaveBankImage(bank);
            SaveBankDebugInfo(bank);
        } else {
            ShowProgramFileMissing();
            BankTable.BankExecutedMarks[bank].resize(CodeMemory.size());
            BankTable.BankSoftwareBreakpoints[bank].resize(CodeMemory.size());
        }
    }
}

void LoadHexBanks() {
    for (unsigned b = 0; b < BankTable.BankCount && b < BankTable.BankFileNames.size(); ++b) {
        const std::filesystem::path file = ResolveProgramPath(BankTable.BankFileNames[b]);
        if (!ProgramFileExists(file)) {
            ShowProgramFileMissing(); // the bank would otherwise stay empty without a word
            continue;
        }
        const bool loaded = LoadHexFile(file.string());
        SaveBankImage(static_cast<uint8_t>(b));
        SaveBankDebugInfo(static_cast<uint8_t>(b));
        if (!loaded) break;
    }
    ExecutedMarks.resize(CodeMemory.size());
    SoftwareBreakpoints.resize(CodeMemory.size());
    BankTable.AllBanksFlags.resize(CodeMemory.size());
}

} // namespace

void ClearBanks() {
    BankTable.BankSelectKind = BSK_SFR;
    BankTable.BankCount = 0;
    BankTable.BankSelectSfr = 0;
    BankTable.AllBanksFlags = BooleanTableType();
    BankTable.BankFileNames.clear();
    BankTable.BankSelectValues.clear();
    BankTable.BankImages.clear();
    BankTable.BankExecutedMarks.clear();
    BankTable.BankLineMaps.clear();
    BankTable.BankLineRecords.clear();
    BankTable.BankSoftwareBreakpoints.clear();
}

void SizeBankArrays(std::size_t n) {
    for (BooleanTableType &marks : BankTable.BankExecutedMarks)
        marks.resize(n);
    for (BooleanTableType &breakpoints : BankTable.BankSoftwareBreakpoints)
        breakpoints.resize(n);
}

void SaveBankImage(uint8_t bank) {
    if (bank >= BankTable.BankImages.size() || CodeMemory.empty()) return;
    BankTable.BankImages[bank] = CodeMemory.Detached();
}

void SaveBankDebugInfo(uint8_t bank) {
    if (bank >= BankTable.BankSoftwareBreakpoints.size() || bank >= BankTable.BankExecutedMarks.size() ||
        bank >= BankTable.BankLineMaps.size() || bank >= BankTable.BankLineRecords.size()) {
        return;
    }
    BankTable.BankSoftwareBreakpoints[bank].resize(CodeMemory.size());
    BankTable.BankExecutedMarks[bank].resize(CodeMemory.size());
    if (!LineMap.empty()) BankTable.BankLineMaps[bank] = LineMap.Detached();
    if (!LineRecords.empty()) BankTable.BankLineRecords[bank] = LineRecords.Detached();
}

void SelectBank(uint8_t bank) {
    if (!HasBank(bank)) return;
    CodeMemory = BankTable.BankImages[bank];
    LineMap = BankTable.BankLineMaps[bank];
    LineRecords = BankTable.BankLineRecords[bank];
    SoftwareBreakpoints = BankTable.BankSoftwareBreakpoints[bank];
    ExecutedMarks = BankTable.BankExecutedMarks[bank];
}

void CheckBankSwitch() {
    if (ProjectSettings.Banking != 1 || !SelectSfrValid() || BankTable.BankCount == 0) return;
    const uint8_t value = SfrAt(BankTable.BankSelectSfr).Value;
    if (HasBank(CpuState.CurrentBank) && BankTable.BankSelectValues[CpuState.CurrentBank] == value) return;
    for (unsigned b = 0; b < BankTable.BankCount; ++b) {
        if (HasBank(b) && BankTable.BankSelectValues[b] == value) {
            SelectBank(static_cast<uint8_t>(b));
            CpuState.CurrentBank = static_cast<uint8_t>(b);
        }
    }
}

void ReportUnselectedBank() {
    if (ProjectSettings.Banking != 1 || !SelectSfrValid() || BankTable.BankCount == 0) return;
    const uint8_t value = SfrAt(BankTable.BankSelectSfr).Value;
    for (unsigned b = 0; b < BankTable.BankCount && b < BankTable.BankSelectValues.size(); ++b) {
        if (BankTable.BankSelectValues[b] == value) return;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "The bank-select register 0x%02X holds 0x%02X after reset, which selects no bank; bank %u "
                  "stays in use.",
                  static_cast<unsigned>(BankTable.BankSelectSfr), value, CpuState.CurrentBank);
    platform::ShowMessage("Code banking", text, platform::MessageKind::Warning);
}

void LoadBankFiles() {
    if (ProjectSettings.FileType == FT_OMF) {
        LoadOmfBanks();
    } else if (ProjectSettings.FileType == FT_HEX) {
        LoadHexBanks();
    }
    SelectBank(CpuState.CurrentBank);
}

void LoadBankedProgram() {
    LegacySymbolMode = true;
    CpuState.CurrentBank = 0; // a valid index whatever the previous project left
    // A banked project whose table cannot work is refused with a clear message rather than run with
    // out-of-range banks.
    if (BankTable.BankCount == 0) {
        ShowBankingError("The project enables code banking but defines no bank.");
        ProjectSettings.ProjectOpen = 0;
        return;
    }
    if (!SelectSfrValid()) {
        ShowBankingError("The bank-select register of the project is not an SFR address (0x80 to 0xFF).");
        ProjectSettings.ProjectOpen = 0;
        return;
    }

    if (ProjectSettings.UseCodeFile == 1) {
        const std::filesystem::path file = ResolveProgramPath(ProjectSettings.FilePath);
        if (ProjectSettings.FilePath.empty() || !ProgramFileExists(file)) {
            ProjectSettings.ProjectOpen = 0;
            if (!ProjectSettings.FilePath.empty()) ShowProgramFileMissing();
            return;
        }
        CodeMemory = PrgMemType();
        LineMap = SourceIndexTableType();
        LineRecords = CommentsTableType();
        LoadBankFiles();
        OpcodeBreakpoints.resize(CodeMemory.size());
        LineMap.resize(CodeMemory.size());
        DasmStartPoints.clear();
        return;
    }

    const std::size_t size = CodeSizeBytes();
    CodeMemory = PrgMemType();
    CodeMemory.resize(size);
    SizeCodeArrays(size);
    ExecutedMarks.resize(size);
    SoftwareBreakpoints.resize(size);
    BankTable.AllBanksFlags.resize(size);
    SizeBankArrays(size);
}

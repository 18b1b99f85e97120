#include "app/main/BankLoader.h"

#include <filesystem>

#include "app/debuginfo/ReadOmf.h"
#include "app/main/ProgramFiles.h"
#include "app/model/banking.h"
#include "app/model/vars.h"
#include "platform/messages.h"

namespace {

// Every bank holds its tables for the whole code length read so far, and later bank files only add
// to it: when that is already more than the banks may take, the loading stops before copying.
bool BanksFit() {
    const std::string problem = BankMemoryProblem(CodeMemory.size(), !LineMap.empty());
    if (problem.empty()) return true;
    ShowBankingError(problem);
    ProjectSettings.ProjectOpen = 0;
    return false;
}

bool LoadOmfBanks() {
    if (BankTable.BankFileNames.empty()) return true;
    ShowReadReport(ReadOmfBankFile(ResolveProgramPath(BankTable.BankFileNames[0]).string(), true));
    if (!BanksFit()) return false;
    for (unsigned b = 0; b < BankTable.BankCount; ++b)
        SaveBankImage(static_cast<uint8_t>(b));
    for (unsigned k = 1; k <= BankTable.BankCount && k < BankTable.BankFileNames.size(); ++k) {
        const auto bank = static_cast<uint8_t>(k - 1);
        LineRecords.clear();
        for (SourceIndexEntryType &entry : LineMap)
            entry = SourceIndexEntryType{};
        const std::filesystem::path file = ResolveProgramPath(BankTable.BankFileNames[k]);
        if (ProgramFileExists(file)) {
            ShowReadReport(ReadOmfBankFile(file.string(), false));
            if (!BanksFit()) return false;
            SaveBankImage(bank);
            SaveBankDebugInfo(bank);
        } else {
            ShowProgramFileMissing();
            BankTable.BankExecutedMarks[bank].resize(CodeMemory.size());
            BankTable.BankSoftwareBreakpoints[bank].resize(CodeMemory.size());
        }
    }
    return true;
}

bool LoadHexBanks() {
    for (unsigned b = 0; b < BankTable.BankCount && b < BankTable.BankFileNames.size(); ++b) {
        const std::filesystem::path file = ResolveProgramPath(BankTable.BankFileNames[b]);
        if (!ProgramFileExists(file)) {
            ShowProgramFileMissing(); // the bank would otherwise stay empty without a word
            continue;
        }
        // A bank is as large as its core can address: a byte beyond that is an error, not megabytes
        // of image per bank.
        const bool loaded = LoadHexFile(file.string(), CodeSpaceBytes());
        if (!BanksFit()) return false;
        SaveBankImage(static_cast<uint8_t>(b));
        SaveBankDebugInfo(static_cast<uint8_t>(b));
        if (!loaded) break;
    }
    ExecutedMarks.resize(CodeMemory.size());
    SoftwareBreakpoints.resize(CodeMemory.size());
    BankTable.AllBanksFlags.resize(CodeMemory.size());
    return true;
}

} // namespace

void ShowBankingError(const std::string &text) {
    platform::ShowMessage("Code banking Error", text, platform::MessageKind::Error);
}

bool LoadBankFiles() {
    bool fits = true;
    if (ProjectSettings.FileType == FT_OMF) {
        fits = LoadOmfBanks();
    } else if (ProjectSettings.FileType == FT_HEX) {
        fits = LoadHexBanks();
    }
    if (!fits) {
        ClearBanks(); // what was copied goes at once; the project does not open
        CodeMemory = PrgMemType();
        LineMap = SourceIndexTableType();
        LineRecords = CommentsTableType();
        return false;
    }
    SelectBank(CpuState.CurrentBank);
    return true;
}

void LoadBankedProgram() {
    LegacySymbolMode = true;
    CpuState.CurrentBank = 0; // a valid index whatever the previous project left
    DasmStartPoints.clear();
    // A banked project whose table cannot work is refused with a clear message rather than run with
    // out-of-range banks.
    if (const std::string problem = BankTableProblem(); !problem.empty()) {
        ShowBankingError(problem);
        ProjectSettings.ProjectOpen = 0;
        return;
    }

    if (ProjectSettings.UseCodeFile == 1) {
        if (ProjectSettings.FileType != FT_OMF && ProjectSettings.FileType != FT_HEX) {
            // Only these carry one file per bank; anything else would run as empty code without a word.
            ShowBankingError(BankedFileTypeText);
            ProjectSettings.ProjectOpen = 0;
            return;
        }
        const std::filesystem::path file = ResolveProgramPath(ProjectSettings.FilePath);
        if (ProjectSettings.FilePath.empty() || !ProgramFileExists(file)) {
            ProjectSettings.ProjectOpen = 0;
            if (!ProjectSettings.FilePath.empty()) ShowProgramFileMissing();
            return;
        }
        CodeMemory = PrgMemType();
        LineMap = SourceIndexTableType();
        LineRecords = CommentsTableType();
        if (!LoadBankFiles()) return;
        OpcodeBreakpoints.resize(CodeMemory.size());
        LineMap.resize(CodeMemory.size());
        return;
    }

    const std::size_t size = CodeSizeBytes();
    if (const std::string problem = BankMemoryProblem(size, false); !problem.empty()) {
        ShowBankingError(problem);
        ProjectSettings.ProjectOpen = 0;
        return;
    }
    CodeMemory = PrgMemType();
    CodeMemory.resize(size);
    SizeCodeArrays(size);
    ExecutedMarks.resize(size);
    SoftwareBreakpoints.resize(size);
    BankTable.AllBanksFlags.resize(size);
    SizeBankArrays(size);
}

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
    return !RefuseBanking(BankMemoryProblem(CodeMemory.size(), !LineMap.empty()));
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
        if (!ProgramFileExists(file)) continue; // passed over in silence: its bank stays empty
        // A bank is as large as its core can address: a byte beyond that is an error, not megabytes
        // of image per bank.
        const platform::ReadReport report = ReadHexImage(file.string(), CodeMemory, CodeSpaceBytes());
        // Many bank files share one message text: the message says which file it is about.
        if (!report.Ok)
            platform::ShowMessage(report.Caption, report.Text + "\nBank file: " + file.string(),
                                  platform::MessageKind::Error);
        if (!BanksFit()) return false;
        // What was read before a bad line stays in the bank, and the next bank files are still read.
        SaveBankImage(static_cast<uint8_t>(b));
        SaveBankDebugInfo(static_cast<uint8_t>(b));
    }
    ExecutedMarks.resize(CodeMemory.size());
    SoftwareBreakpoints.resize(CodeMemory.size());
    BankTable.AllBanksFlags.resize(CodeMemory.size());
    return true;
}

} // namespace

std::string BankedFileTypeProblem(int fileType) {
    // Only these carry one file per bank; anything else would run as empty code without a word.
    return fileType == FT_OMF || fileType == FT_HEX ? std::string() : BankedFileTypeText;
}

void ShowBankingError(const std::string &text) {
    platform::ShowMessage(BankingErrorCaption, text, platform::MessageKind::Error);
}

bool RefuseBanking(const std::string &problem) {
    if (problem.empty()) return false;
    ShowBankingError(problem);
    ProjectSettings.ProjectOpen = 0;
    return true;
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
        ProgramCodeMarks = ProgramMarksType();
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
    // The program's code is the new program's alone, in every bank, not what an earlier one filled.
    ProgramCodeMarks = ProgramMarksType();
    BankTable.BankProgramCodeMarks.clear();
    BankTable.BankProgramCodeMarks.resize(BankTable.BankCount);
    // A banked project whose table cannot work is refused with a clear message rather than run with
    // out-of-range banks.
    if (RefuseBanking(BankTableProblem())) return;

    if (ProjectSettings.UseCodeFile == 1) {
        if (RefuseBanking(BankedFileTypeProblem(ProjectSettings.FileType))) return;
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
    if (RefuseBanking(BankMemoryProblem(size, false))) return;
    CodeMemory = PrgMemType();
    CodeMemory.resize(size);
    NoteProgramCode(0, size); // without a program file all of code memory is the program
    SizeCodeArrays(size);
    ExecutedMarks.resize(size);
    SoftwareBreakpoints.resize(size);
    BankTable.AllBanksFlags.resize(size);
    SizeBankArrays(size);
}

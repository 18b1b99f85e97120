#include "app/main/loader.h"

#include <cstdint>

#include "app/debuginfo/OmfRecords.h"
#include "app/debuginfo/ReadCdb.h"
#include "app/debuginfo/ReadOmf.h"
#include "app/debuginfo/ReadOmf2.h"
#include "app/debuginfo/SourceLines.h"
#include "app/debuginfo/omf251.h"
#include "app/debuginfo/omf51.h"
#include "app/main/BankLoader.h"
#include "app/main/ProgramFiles.h"
#include "app/model/ProjectFile.h"
#include "app/model/banking.h"
#include "app/model/sim.h"
#include "app/model/simconfig.h"
#include "app/model/vars.h"
#include "platform/messages.h"

namespace fs = std::filesystem;

namespace {

// "prog.cdb" -> "prog.IHX": the extension of the last path component is replaced (or added).
std::string WithIhxExtension(const std::string &stored) {
    const auto slash = stored.find_last_of("/\\:");
    const auto dot = stored.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? stored.substr(0, dot) : stored) + ".IHX";
}

} // namespace

bool LoadProgramFile(const std::string &path) {
    switch (ProjectSettings.FileType) {
    case FT_OMF:
        return ShowReadReport(LegacySymbolMode ? ReadOmfFile(path) : LoadOmf51File(path));
    case FT_OMF2:
        return ShowReadReport(LegacySymbolMode ? ReadOmf2File(path) : LoadOmf251File(path));
    case FT_HEX:
        return LoadHexFile(path);
    case FT_BIN:
        return LoadBinFile(path);
    case FT_CDB: {
        LegacySymbolMode = true;
        // Each folder listed once, for the image's name (SDCC writes ".ihx") and the sources alike.
        platform::FolderListings listings;
        const platform::ReadReport image = ReadHexImage(
            ResolveProgramPath(WithIhxExtension(ProjectSettings.FilePath), &listings).string(), CodeMemory);
        // After the HEX message for a damaged record the image read so far stays and its symbols are
        // read; a field that is no number, or an image that was not read (over the reader's limit, or
        // not to be opened), ends the load there.
        if (!ShowReadReport(image) && !StoppedAtADamagedRecord(image)) return false;
        return ShowReadReport(ReadCdbFile(path, &listings)) && image.Ok;
    }
    default:
        return false;
    }
}

void LoadProgram() {
    DasmStartPoints.clear();
    // The program's code is the new program's alone, not what an earlier one filled.
    ProgramCodeMarks = ProgramMarksType();
    if (ProjectSettings.UseCodeFile == 0) {
        CodeMemory = PrgMemType();
        CodeMemory.resize(CodeSizeBytes());
        NoteProgramCode(0, CodeMemory.size()); // without a program file all of code memory is the program
        SizeCodeArrays(CodeMemory.size());
        return;
    }
    const fs::path file = ResolveProgramPath(ProjectSettings.FilePath);
    const bool missing = !ProgramFileExists(file) ||
                         (ProjectSettings.FileType == FT_CDB &&
                          !ProgramFileExists(ResolveProgramPath(WithIhxExtension(ProjectSettings.FilePath))));
    if (ProjectSettings.FilePath.empty() || missing) {
        ProjectSettings.ProjectOpen = 0;
        if (!ProjectSettings.FilePath.empty()) ShowProgramFileMissing();
        return;
    }
    if (ProjectSettings.FileType == FT_OMF || ProjectSettings.FileType == FT_OMF2) {
        const uint8_t kind = DetectOmfKind(file.string());
        if (kind == 0) {
            ProjectSettings.ProjectOpen = 0;
            ShowReadReport(OmfCorrupt(OmfFormat::Omf51));
            return;
        }
        const uint8_t detected = kind == 2 ? FT_OMF2 : FT_OMF;
        if (detected != ProjectSettings.FileType) {
            ProjectSettings.FileType = detected;
            WriteProjectFileType();
        }
    }

    // A fresh image and fresh line tables: nothing of an earlier program shows in this one.
    CodeMemory = PrgMemType();
    LineMap = SourceIndexTableType();
    LineRecords = CommentsTableType();
    FunctionRanges.clear();
    ClearBanks();
    // The whole path, never its first 255 characters: a longer path is legal here, and a cut one names
    // another file. On bad input the reader has reported it; the tables are sized anyway.
    LoadProgramFile(file.string());

    if (BankTable.BankCount != 0) {
        const std::size_t n = BankTable.AllBanksFlags.size();
        // Banks the simulator cannot switch, or cannot hold, are refused, not run as a silent bank 0.
        std::string problem = BankTableProblem();
        if (problem.empty()) problem = BankMemoryProblem(n, false);
        if (RefuseBanking(problem)) {
            ClearBanks();
            SizeCodeArrays(CodeMemory.size());
            return;
        }
        ProjectSettings.Banking = 1;
        SizeBankArrays(n);
        CpuState.CurrentBank = 0; // a valid index whatever the previous project left
        SelectBank(CpuState.CurrentBank);
        OpcodeBreakpoints.resize(n);
        UpdateSimConfig(); // the step's prepared settings now switch banks
    } else {
        SizeCodeArrays(CodeMemory.size());
    }
}

void SimNewSession() {
    CodeMemory = PrgMemType();
    if (ProjectSettings.Banking == 1) {
        LoadBankedProgram();
    } else {
        LoadProgram();
    }
    SimReset();
    Uart0TermBuffer.Clear();
    Uart1TermBuffer.Clear();
}

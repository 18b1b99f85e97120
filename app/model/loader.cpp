/*
 * Loads the project's program into CodeMemory and sizes the per-address tables to match. A project
 * without a code file gets an empty image of CodeSize KB. Otherwise LoadProgram resolves and
 * checks the file, and for CDB also checks the IHX beside it. It corrects a stored OMF type from
 * the file's contents, clears image, line tables and banks, and runs the reader for the file type.
 * It then sizes the tables from the banks if the file defined any, or else from the image.
 * SimNewSession wraps this with a reset and emptied UART buffers.
 */
#include "app/model/loader.h"

#include <cstdint>

#include "app/debuginfo/ReadCdb.h"
#include "app/debuginfo/ReadOmf.h"
#include "app/debuginfo/ReadOmf2.h"
#include "app/debuginfo/omf251.h"
#include "app/debuginfo/omf51.h"
#include "app/model/ProjectFile.h"
#include "app/model/banking.h"
#include "app/model/hexfile.h"
#include "app/model/sim.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

// Shows what an image reader reported; true when it read the whole file.
bool Report(const ImageReadResult &result) {
    if (!result.Ok) platform::ShowMessage(result.Caption, result.Text, platform::MessageKind::Error);
    return result.Ok;
}

// "prog.cdb" -> "prog.IHX": the extension of the last path component is replaced (or added).
std::string WithIhxExtension(const std::string &stored) {
    // Both separators and a drive colon count, so a dot in a folder name is ignored: "dir.v2/prog"
    // becomes "dir.v2/prog.IHX".
    const auto slash = stored.find_last_of("/\\:");
    const auto dot = stored.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? stored.substr(0, dot) : stored) + ".IHX";
}

} // namespace

std::size_t CodeSizeBytes() {
    // E.g. CodeSize 64 gives 65536 bytes.
    return static_cast<std::size_t>(ProjectSettings.CodeSize) * 1024;
}

fs::path ResolveProgramPath(const std::string &stored) {
    const fs::path projectFolder = fs::path(ProjectSettings.ProjectFile).parent_path();
    return platform::ResolveStoredPath(projectFolder, stored);
}

bool ProgramFileExists(const fs::path &path) {
    std::error_code ec;
    // The error_code overload turns an unreadable path into false instead of an exception.
    return !path.empty() && fs::is_regular_file(path, ec);
}

void ShowProgramFileMissing() {
    platform::ShowMessage("Program source file Error", "The program file do not exists.",
                          platform::MessageKind::Error);
}

bool LoadHexFile(const std::string &path) {
    return Report(ReadHexImage(path, CodeMemory));
}

bool LoadBinFile(const std::string &path) {
    return Report(ReadBinImage(path, CodeMemory));
}

void SizeCodeArrays(std::size_t n) {
    ExecutedMarks.resize(n);
    SoftwareBreakpoints.resize(n);
    OpcodeBreakpoints.resize(n);
    LineMap.resize(n);
    DasmStartPoints.clear();
}

bool LoadProgramFile(const std::string &path) {
    switch (ProjectSettings.FileType) {
    case FT_OMF:
        // LegacySymbolMode picks the older OMF readers.
        return LegacySymbolMode ? ReadOmfFile(path) : LoadOmf51File(path);
    case FT_OMF2:
        return LegacySymbolMode ? ReadOmf2File(path) : LoadOmf251File(path);
    case FT_HEX:
        return LoadHexFile(path);
    case FT_BIN:
        return LoadBinFile(path);
    case FT_CDB: {
        LegacySymbolMode = true;
        // The image comes from the same-named IHX beside the CDB. The CDB is read even when the
        // hex load failed, and both must succeed.
        const bool loaded =
            LoadHexFile(ResolveProgramPath(WithIhxExtension(ProjectSettings.FilePath)).string());
        return ReadCdbFile(path) && loaded;
    }
    default:
        return false;
    }
}

void LoadProgram() {
    if (ProjectSettings.UseCodeFile == 0) {
        CodeMemory = PrgMemType();
        CodeMemory.resize(CodeSizeBytes());
        SizeCodeArrays(CodeMemory.size());
        return;
    }
    const fs::path file = ResolveProgramPath(ProjectSettings.FilePath);
    const bool missing = !ProgramFileExists(file) ||
                         (ProjectSettings.FileType == FT_CDB &&
                          !ProgramFileExists(ResolveProgramPath(WithIhxExtension(ProjectSettings.FilePath))));
    // An empty path closes the project without a message; a missing file closes it with one.
    if (ProjectSettings.FilePath.empty() || missing) {
        ProjectSettings.ProjectOpen = 0;
        if (!ProjectSettings.FilePath.empty()) ShowProgramFileMissing();
        return;
    }
    if (ProjectSettings.FileType == FT_OMF || ProjectSettings.FileType == FT_OMF2) {
        const uint8_t kind = DetectOmfKind(file.string());
        if (kind == 0) {
            ProjectSettings.ProjectOpen = 0;
            platform::ShowMessage("OMF file error",
                                  "Selected project source file is corrupted or it is not Keil OMF.",
                                  platform::MessageKind::Error);
            return;
        }
        // Kind 0 means not OMF, 2 means OMF2, and any other value means OMF-51. The project file
        // is rewritten only when the stored type differs.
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
    ClearBanks();
    LoadProgramFile(file.string()); // on bad input the reader has reported it; the tables are sized anyway

    // Banked images size their tables from AllBanksFlags and start in bank 0.
    if (BankTable.BankCount != 0) {
        ProjectSettings.Banking = 1;
        const std::size_t n = BankTable.AllBanksFlags.size();
        SizeBankArrays(n);
        CpuState.CurrentBank = 0;
        SelectBank(CpuState.CurrentBank);
        OpcodeBreakpoints.resize(n);
    } else {
        SizeCodeArrays(CodeMemory.size());
    }
}

void SimNewSession() {
    // Emptied before either loader, so a banked or plain load starts from no image.
    CodeMemory = PrgMemType();
    if (ProjectSettings.Banking == 1) {
        LoadBankedProgram();
    } else {
        LoadProgram();
    }
    SimReset();
    // Only when loading left the project open.
    if (ProjectSettings.ProjectOpen == 1) ReportUnselectedBank();
    Uart0TermBuffer.Clear();
    Uart1TermBuffer.Clear();
}

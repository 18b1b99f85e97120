#include "app/main/ProgramFiles.h"

#include <algorithm>

#include "app/model/hexfile.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

std::size_t CodeSpaceBytes() {
    return IsPc16Bit() ? std::size_t(0x10000) : MaxCodeImageSize;
}

std::size_t CodeSizeBytes() {
    // CodeSize 0 gives no code memory rather than a length of -1.
    if (ProjectSettings.CodeSize == 0) return 0;
    // Bounded by the core's code space (SIZE=65 on a 16-bit core would give 66,559 bytes): code past it
    // would be listed, downloaded and compared at addresses the core does not have, and a stored SIZE
    // may be any 16-bit number, up to 64 MB of tables.
    return std::min(static_cast<std::size_t>(ProjectSettings.CodeSize) * 1024 - 1, CodeSpaceBytes());
}

fs::path ResolveProgramPath(const std::string &stored, platform::FolderListings *listings) {
    const fs::path projectFolder = fs::path(ProjectSettings.ProjectFile).parent_path();
    return platform::ResolveStoredPath(projectFolder, stored, listings);
}

bool ProgramFileExists(const fs::path &path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

void ShowProgramFileMissing() {
    platform::ShowMessage(ProgramErrorCaption, ProgramFileMissingText, platform::MessageKind::Error);
}

bool ShowReadReport(const platform::ReadReport &report) {
    if (!report.Ok) platform::ShowMessage(report.Caption, report.Text, platform::MessageKind::Error);
    return report.Ok;
}

bool LoadHexFile(const std::string &path, std::size_t codeSpace) {
    return ShowReadReport(ReadHexImage(path, CodeMemory, codeSpace));
}

bool LoadBinFile(const std::string &path) {
    return ShowReadReport(ReadBinImage(path, CodeMemory));
}

void SizeCodeArrays(std::size_t n) {
    ExecutedMarks.resize(n);
    SoftwareBreakpoints.resize(n);
    OpcodeBreakpoints.resize(n);
    LineMap.resize(n);
    DasmStartPoints.clear();
}

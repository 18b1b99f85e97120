#include "regtool/quillet.h"

#include "platform/bounded_read.h"
#include "platform/file_replace.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

#include <sys/stat.h>

namespace regtool {

namespace fs = std::filesystem;

const ToolsIniRow kToolsIniRows[3] = {
    {"UV2", "CDB", "UV2\\TVN.CDB(\"Trelvane\")", "Trelvane"},
    {"C51", "TDRV", "BIN\\TVN_Vexo.DLL (\"Vexo 8051 Target Driver\")", "Vexo 8051 Target Driver"},
    {"C51", "TDRV", "BIN\\TVN_Vexo_USB.DLL (\"Vexo 8051 USB Target Driver\")", "Vexo 8051 USB Target Driver"},
};

namespace {

constexpr int kKeysPerRow = 100;
// The IDE's own reads see at most this much of a value.
constexpr std::size_t kValueLimit = 255;

constexpr const char *kAttributesMessage = "Invalid change attributes TOOLS.INI file\n";
constexpr const char *kCopyMessage = "Invalid copy TOOLS.INI file\n";

std::string KeyName(const ToolsIniRow &row, int number) {
    return std::string(row.keyPrefix) + std::to_string(number);
}

// A key is free when it is missing or its value begins with "0" (a read with the default "0").
std::string ReadKey(const platform::IniFile &ini, const ToolsIniRow &row, int number) {
    return ini.ReadString(row.section, KeyName(row, number), "0").substr(0, kValueLimit);
}

bool IsFree(const std::string &value) {
    return !value.empty() && value.front() == '0';
}

bool IsOurs(const std::string &value, const ToolsIniRow &row) {
    return !IsFree(value) && value.find(row.matchText) != std::string::npos;
}

// Clears read-only the way setting the archive attribute does, and only where the file is read-only to
// us: a file we may write keeps its mode. Anything but a regular file (a folder named TOOLS.INI, a FIFO)
// passes untouched and fails at the copy or the read. The mode goes back unless Keep() is called.
class WritableFile {
  public:
    explicit WritableFile(fs::path file) : file_(std::move(file)) {}
    WritableFile(const WritableFile &) = delete;
    WritableFile &operator=(const WritableFile &) = delete;
    ~WritableFile() {
        if (changed_) ::chmod(file_.c_str(), oldMode_);
    }

    bool Make() {
        struct stat st {};
        if (::stat(file_.c_str(), &st) != 0) return false;
        mode_ = st.st_mode & 07777;
        if (!S_ISREG(st.st_mode) || ::access(file_.c_str(), W_OK) == 0) return true;
        if (::chmod(file_.c_str(), mode_ | S_IWUSR) != 0) return false;
        oldMode_ = mode_;
        mode_ |= S_IWUSR;
        changed_ = true;
        return true;
    }
    void Keep() { changed_ = false; }
    mode_t mode() const { return mode_; }

  private:
    fs::path file_;
    mode_t mode_ = 0;
    mode_t oldMode_ = 0;
    bool changed_ = false;
};

bool CopyToBackup(const fs::path &iniFile, const fs::path &backup, mode_t mode) {
    WritableFile writableBackup(backup);
    // A link in place of the backup is replaced, so the file it names keeps its mode.
    std::error_code ec;
    if (!fs::is_symlink(backup, ec)) writableBackup.Make(); // the backup may well not exist yet
    const platform::FileBytes file =
        platform::ReadWholeFile(iniFile.string(), platform::IniFile::kMaxFileSize);
    if (file.Status != platform::ReadStatus::Ok) return false;
    platform::ReplaceOptions options;
    options.followSymlinks = false;
    options.newFileMode = static_cast<int>(mode);
    const std::string_view contents(reinterpret_cast<const char *>(file.Bytes.data()), file.Bytes.size());
    if (!platform::ReplaceFileContents(backup, contents, options)) return false;
    writableBackup.Keep();
    return true;
}

// Returns false when some row found no key of its own.
bool Install(platform::IniFile &ini, std::ostream &err) {
    bool allWritten = true;
    for (const ToolsIniRow &row : kToolsIniRows) {
        bool written = false;
        for (int number = 0; number < kKeysPerRow; ++number) {
            const std::string value = ReadKey(ini, row, number);
            if (IsOurs(value, row)) {
                if (!written)
                    ini.WriteString(row.section, KeyName(row, number), row.entry);
                else
                    ini.DeleteKey(row.section, KeyName(row, number));
                written = true;
            } else if (IsFree(value) && !written) {
                ini.WriteString(row.section, KeyName(row, number), row.entry);
                written = true;
            }
        }
        if (!written) {
            err << "Quillet: no free key " << row.keyPrefix << "0 to " << row.keyPrefix << kKeysPerRow - 1
                << " in [" << row.section << "] for " << row.entry << "\n";
            allWritten = false;
        }
    }
    return allWritten;
}

void Remove(platform::IniFile &ini) {
    for (const ToolsIniRow &row : kToolsIniRows)
        for (int number = 0; number < kKeysPerRow; ++number)
            if (IsOurs(ReadKey(ini, row, number), row)) ini.DeleteKey(row.section, KeyName(row, number));
}

} // namespace

// Every failure ends with status 1, not 0: a script that installs the driver sees that it failed.
int RunQuillet(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    if (args.size() < 2 || args[0].empty()) return 0;
    const char mode = args[0][0];
    if (mode != 'i' && mode != 'd') return 0;

    const std::string folder = args[1];
    const fs::path iniFile = platform::FindIgnoringCase(folder + "/TOOLS.INI");
    WritableFile writable(iniFile);
    if (!writable.Make()) {
        out << kAttributesMessage << std::flush;
        return 1;
    }
    if (mode == 'i' &&
        !CopyToBackup(iniFile, platform::FindIgnoringCase(folder + "/TOOLS.BAK"), writable.mode())) {
        out << kCopyMessage << std::flush;
        return 1;
    }

    platform::IniFile ini;
    if (!ini.Load(iniFile)) {
        err << "Quillet: " << ini.LoadError() << "\n";
        return 1;
    }
    bool ok = true;
    if (mode == 'i')
        ok = Install(ini, err);
    else
        Remove(ini);
    if (!ini.UpdateFile()) {
        err << "Quillet: " << ini.WriteError() << "\n";
        return 1;
    }
    writable.Keep();
    return ok ? 0 : 1;
}

} // namespace regtool

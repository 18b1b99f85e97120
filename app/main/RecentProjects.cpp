#include "app/main/RecentProjects.h"

#include <algorithm>
#include <array>
#include <memory>
#include <system_error>

#include "app/model/vars.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

struct RecentState {
    std::unique_ptr<platform::Settings> Store;
    // Entries of the last list read or written; -1 before the first read.
    int KnownCount = -1;
} State;

const GlobalResetEntry Reset{[] { RestoreStart(State); }, GlobalResetKind::Program};

auto &Store = State.Store;
auto &KnownCount = State.KnownCount;

std::string ValueName(int k) {
    return k < 10 ? "0" + std::to_string(k) : std::to_string(k);
}

constexpr int MaxRecent = 5;

// A store that could not be written keeps the list it had; the user hears of it once per change.
void ReportUnsaved(bool saved) {
    if (!saved)
        platform::ShowMessage("Error", "cannot write " + MainSettings().FileName().string(),
                              platform::MessageKind::Error);
}

// Values "01" .. the list's length written, the values above it deleted; false when the store could not
// be written.
bool StoreList(const std::vector<std::string> &entries) {
    platform::Settings &settings = MainSettings();
    bool saved = true;
    for (int k = 1; k <= MaxRecent; ++k) {
        if (k <= int(entries.size())) {
            saved = settings.WriteString(platform::kVexoProjectsKey, ValueName(k), entries[k - 1]) && saved;
        } else {
            saved = settings.DeleteValue(platform::kVexoProjectsKey, ValueName(k)) && saved;
        }
    }
    KnownCount = int(entries.size());
    return saved;
}

// Every entry as its full path, a file named twice kept at its first (newest) place, no empty entry
// left at the end; true when that changed the list.
bool FoldList(std::vector<std::string> &entries) {
    std::vector<std::string> folded;
    for (const std::string &entry : entries) {
        const std::string full = FullProjectPath(entry);
        if (full.empty() || std::find(folded.begin(), folded.end(), full) == folded.end())
            folded.push_back(full);
    }
    while (!folded.empty() && folded.back().empty())
        folded.pop_back();
    if (folded == entries) return false;
    entries = std::move(folded);
    return true;
}

} // namespace

std::string FullProjectPath(const std::string &path) {
    if (path.empty() || platform::TooLongToNameAFile(path)) return path;
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return path;
    const fs::path folded = absolute.lexically_normal();
    // A ".." after a symbolic link leaves the folder the link points to, not the one it sits in: where
    // folding changes the file named, the name is resolved as the system resolves it.
    std::error_code resolved;
    const fs::path named = fs::weakly_canonical(absolute, resolved);
    if (!resolved && named != fs::weakly_canonical(folded, ec)) return named.string();
    return folded.string();
}

platform::Settings &MainSettings() {
    if (!Store) Store = std::make_unique<platform::Settings>();
    return *Store;
}

void SetMainSettingsFile(const std::filesystem::path &file) {
    Store = std::make_unique<platform::Settings>(file);
    KnownCount = -1;
}

bool HaveRecentProjects() {
    if (KnownCount < 0) LoadRecentProjects();
    return KnownCount > 0;
}

std::vector<std::string> LoadRecentProjects() {
    platform::Settings &settings = MainSettings();
    std::array<std::string, MaxRecent> values;
    int n = 0;
    for (int k = 1; k <= MaxRecent; ++k) {
        if (auto value = settings.ReadString(platform::kVexoProjectsKey, ValueName(k))) {
            values[k - 1] = *value;
            n = k;
        }
    }
    std::vector<std::string> entries(values.begin(), values.begin() + n);
    KnownCount = n;
    // The first read is made at start-up, in the folder vexo was started in: a relative entry names
    // what it named when it was stored. A store that cannot be written is reported at the user's next
    // change of the list, not at every read (every menu rebuild reads it).
    if (FoldList(entries)) StoreList(entries);
    return entries;
}

void AddRecentProject(const std::string &added) {
    const std::string path = FullProjectPath(added);
    platform::Settings &settings = MainSettings();
    settings.CreateKey(platform::kVexoProjectsKey);
    std::vector<std::string> entries = LoadRecentProjects();
    for (int k = 0; k < MaxRecent; ++k) {
        const std::string entry = k < int(entries.size()) ? entries[k] : std::string();
        if (entry == path) return;
    }
    const int n = int(entries.size());
    bool saved = true;
    for (int k = std::min(n, MaxRecent - 1); k >= 1; --k) {
        saved = settings.WriteString(platform::kVexoProjectsKey, ValueName(k + 1), entries[k - 1]) && saved;
    }
    saved = settings.WriteString(platform::kVexoProjectsKey, ValueName(1), path) && saved;
    ReportUnsaved(saved);
    KnownCount = std::min(n + 1, MaxRecent);
}

void PutRecentProjectFirst(const std::string &first) {
    const std::string path = FullProjectPath(first);
    std::vector<std::string> entries = LoadRecentProjects();
    std::erase(entries, path);
    entries.insert(entries.begin(), path);
    if (entries.size() > MaxRecent) entries.resize(MaxRecent);
    ReportUnsaved(StoreList(entries));
}

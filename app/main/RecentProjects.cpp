#include "app/main/RecentProjects.h"

#include <algorithm>
#include <array>
#include <memory>

#include "app/model/vars.h"
#include "platform/messages.h"

namespace {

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

} // namespace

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
    KnownCount = n;
    return {values.begin(), values.begin() + n};
}

void AddRecentProject(const std::string &path) {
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

void PutRecentProjectFirst(const std::string &path) {
    platform::Settings &settings = MainSettings();
    std::vector<std::string> entries = LoadRecentProjects();
    std::erase(entries, path);
    entries.insert(entries.begin(), path);
    if (entries.size() > MaxRecent) entries.resize(MaxRecent);
    bool saved = true;
    for (int k = 1; k <= MaxRecent; ++k) {
        if (k <= int(entries.size())) {
            saved = settings.WriteString(platform::kVexoProjectsKey, ValueName(k), entries[k - 1]) && saved;
        } else {
            saved = settings.DeleteValue(platform::kVexoProjectsKey, ValueName(k)) && saved;
        }
    }
    ReportUnsaved(saved);
    KnownCount = int(entries.size());
}

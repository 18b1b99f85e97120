#pragma once
// The project settings dialog without its window: the state of its controls, loaded from the open
// project, the change test, and OK's store into the project file before the project is reopened.
// The auto-refresh periods are applied in place.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main/FlashRomPanel.h"

namespace platform {
class IniFile;
}

// Set by a confirmed OK, consumed when the dialog closes: the project is then opened again.
extern bool SettingsReloadRequest;

struct ArchitectureInfo {
    const char *Architecture;
    const char *Speed;
    const char *CodeSpace;
};
// The CPU page's three info labels; nothing for an architecture name the table lacks.
std::optional<ArchitectureInfo> FindArchitectureInfo(const std::string &architecture);

// The notes text of a core's slot: its note lines, then its related SFRs with their notes.
std::string SlotNotes(const ProcessorsType &core, const PeripheralsType &slot);
std::string PeripheralNotes(int core, int slot);

// The file types: radio captions, browse filters, project-file values.
extern const char *const SettingsFileTypes[5];
extern const char *const SettingsFileFilters[5];

struct SettingsItem {
    std::string Text;
    bool Checked = false;
};

// The peripheral a tied auto-refresh entry follows, -1 for none.
int AutoRefreshPeripheral(int entry);

enum class OkResult {
    Refused,  // a command runs, the project would not open again, or the file could not be written
              // (each told): the dialog stays
    Released, // the dialog goes; SettingsReloadRequest tells whether the project reopens
};

class SettingsModel {
  public:
    // General page.
    std::string FileField;
    int FileType = 0;
    PanelCheck RunToMain;
    // CPU and Peripherals pages.
    int Core = -1; // the core list's selection
    std::vector<SettingsItem> Features, Peripherals;
    // Auto Refresh page: the entries and whether their controls are enabled.
    std::array<AutoRefreshType, 18> AutoRefresh;
    std::array<bool, 18> AutoRefreshEnabled;
    // Flash and ROM pages.
    PanelCheck FlashEnable;
    FlashPanel Flash;
    RomPanel Rom;

    SettingsModel();

    // The opening: every page from the open project, the Flash and ROM pages by project kind.
    void Open();

    void LoadGeneralPanel();
    void ChooseFileType(int type); // "Run till main()" is enabled for the types with symbols
    void LoadCpuPanel();
    void ChooseCore(int index);
    void UpdateCpuPanel();
    void UpdatePeripheralsPanel();
    // A click on a peripheral item (TIMER2 and TIMER2CC exclude each other).
    void CheckPeripheral(size_t item, bool checked);
    std::string CoreText() const;
    std::string FeatureItemNotes(size_t item) const;
    std::string PeripheralItemNotes(size_t item) const;
    void LoadAutoRefreshPanel();
    void StoreAutoRefreshPanel() const;

    void FlashEnableClick();
    void EnableFlashPanel();
    void DisableFlashPanel();
    void LoadFlashPanel();
    void LoadRomPanel();
    void RomEnableClick();

    // True when the controls differ from the open project (invalid ROM areas switch ROM off here).
    bool SettingsChanged();
    // The project file with the General, CPU, Flash and ROM pages written, replaced as a whole.
    // False with "Unable to write to <file>" shown; the file is then unchanged.
    bool StoreProjectFile() const;

    // OK: `askReload` puts the reload question (true: Yes).
    OkResult Ok(const std::function<bool()> &askReload);
    // Cancel (and No): the flash device chosen meanwhile is undone.
    void Cancel();

  private:
    int previousFlashDevice_ = -1;
    // The project file read into `ini` with the pages written over it, in memory; false when it cannot
    // be read.
    bool ComposeProjectFile(platform::IniFile &ini) const;
    // Why the project's open would refuse the project file as OK writes it: a banked project whose
    // program file is of a type without bank files (BankedFileTypeProblem). "" when it opens.
    std::string ReopenProblem() const;
    const ProcessorsType *ChosenCore() const;
    std::string ChosenDeviceName() const;
};

// The question of a changed OK.
inline constexpr const char *ReloadQuestion = "Setting changes require project reloading.";
// OK while a command runs: the dialog stays open.
inline constexpr const char *SettingsBusyCaption = "Settings Error";
inline constexpr const char *SettingsBusyText = "Please stop the program before you change the settings.";

// The close handler, for every way of closing: the Settings command comes back, and a confirmed
// reload opens the project again.
void SettingsClosed();

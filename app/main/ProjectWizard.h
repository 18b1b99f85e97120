#pragma once
// The new-project wizard without its window: the answers (WizardSettings), the page flow, the page
// checks with their messages, the flash and ROM pages over the shared panels, and CreateProject,
// which writes the project file.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main/FlashRomPanel.h"
#include "app/model/VexoTypes.h"

namespace platform {
class IniFile;
}

struct WizardSettingsType {
    uint8_t TargetType = 0;
    uint8_t Download = 1;
    uint8_t Upload = 1;
    uint8_t FlashUpload = 1;
    uint8_t SpecifyAreas = 0;
    uint8_t QlbInterface = 0;
    uint8_t CpuInterface = 1;
    uint8_t DrPrefix = 0, IrPrefix = 0, DrPostfix = 0, IrPostfix = 0; // kept
    uint16_t ClkFreq = 0;                                             // kept
    int32_t CoreIndex = 0;
    std::string CpuName;          // kept
    std::string ArchitectureName; // kept
    std::string ProjectName;
    std::string Directory;
    int32_t CodeSize = 1;
    uint8_t UseCodeFile = 0;
    std::string CodeFileName;
    uint8_t FileType = 0;
    std::vector<uint8_t> BankSelectValues;
    uint8_t EditBackup = 0; // kept
    uint8_t BankCount = 2;
    // P1, the port 8051 bank switching commonly drives: 0x00 is no SFR, and its project would not open.
    uint8_t BankSelectSfr = 0x90;
    uint8_t ReadId = 1, SetLock = 1, ClrLock = 1, EraseFlash = 1, EraseSector = 1;
    uint8_t EraseChip = 0;
    uint8_t CheckBlank = 1, Program = 1, Verify = 1;
    int FlashDeviceIndex = -1; // into FlashDevices
    uint32_t FlashAreaStarts[3] = {}, FlashAreaSizes[3] = {};
    uint32_t RomAreaStarts[2] = {}, RomAreaSizes[2] = {}; // kept
    uint8_t RomDownload[2] = {}, RomCompare[2] = {};      // kept
    uint8_t RomEnable = 0;                                // kept
};

// Shared by every wizard of a program run: the kept fields carry over.
extern WizardSettingsType WizardSettings;
// The reset a new wizard starts with: every field but the kept ones.
void ResetWizardSettings();

enum WizardPage : uint8_t {
    WP_INTRO,
    WP_TYPE,
    WP_COMM,
    WP_CHAIN,
    WP_ARCH,
    WP_BANK,
    WP_ROM,
    WP_NAME,
    WP_SOURCE,
    WP_FLASH,
    WP_FINISH, // Next creates the project
    WP_COUNT = WP_FINISH,
};

// Page names (wizardrun's output), window captions and help topics (0: the page before's stays).
const char *WizardPageName(WizardPage page);
const char *WizardPageCaption(WizardPage page);
int WizardPageTopic(WizardPage page);

// The flow over the answers in WizardSettings.
WizardPage NextWizardPage(WizardPage page);
WizardPage PreviousWizardPage(WizardPage page);
// "Finish" in place of "Next >".
bool NextIsFinish(WizardPage page);

// The value a bank's switch field keeps when left: the typed value 0..255, else `backup`.
uint8_t LeaveBankField(const std::string &text, uint8_t backup);
// "BANK <i>  switch : 0x<HH>".
std::string BankItem(int bank);
// BankSelectValues resized to BankCount.
void RebuildBanks();

// Whether the Source page may go without a program file.
bool CodeFileOptional();
// The code size field's maximum in KB.
int CodeSizeMaximum();
// The program file types "Run till main()" is offered for, those whose symbols the loader finds main
// in: OMF-51, OMF-251 and CDB.
bool FileTypeHasMain(int type);
// Whether "Run till main()" is enabled on the Source page.
bool RunToMainAllowed();

struct WizardMessage {
    std::string Caption;
    std::string Text;
    bool Answered = false; // a question the user already answered No: nothing more to show
};

// The wizard's state besides WizardSettings: the current page and the boxes CreateProject reads.
class WizardModel {
  public:
    WizardModel(); // resets WizardSettings and opens the Introduction page

    WizardPage Page() const { return page_; }
    bool CodeBanking = false; // "Code Banking"
    bool RunToMain = false;   // "- Run till main()" checked
    FlashPanel Flash;
    RomPanel Rom;

    // Fills the page's controls from WizardSettings (Flash and Rom panels), and the close operation.
    void OpenPage(WizardPage page);
    void ClosePage();
    // A click on a Communication page radio (0 USB, 1 COM1, 2 COM2): a serial link forces the
    // three-wire CPU interface at once, so the Chain page and the file show it.
    void ChooseInterface(uint8_t qlbInterface);
    // The register field left with `text` (the Bank page): only an SFR address (0x80 to 0xFF) is
    // stored, as the project's open takes no other register; anything else keeps `backup` and is
    // refused at the next Next. Returns the register kept.
    uint8_t LeaveBankRegister(const std::string &text, uint8_t backup);
    // The current page's check on Next.
    std::optional<WizardMessage> CheckPage() const;
    // Asked before an existing project file is replaced; true is Yes. By default a message box.
    std::function<bool(const WizardMessage &)> ConfirmReplace;

    // Next: closes (Flash: after its check), checks and opens the next page. On Finish the project is
    // written. Returns the refusal's message, which has not been shown.
    std::optional<WizardMessage> Next();
    void Back();
    // Around the flash device probe: with no project to connect with, the probe uses the wizard's link
    // choices in ProjectSettings; the record as it was comes back afterwards, whole.
    void BeforeAutodetect();
    void AfterAutodetect();
    // After the device editor saved and the table was read again: the edited device becomes the stored
    // choice and the Flash page starts again from the stored answers (changes made on it are dropped).
    void FlashDevicesReloaded();
    bool Finished() const { return finished_; }
    // The project file written by Finish.
    const std::string &ProjectFile() const { return projectFile_; }

  private:
    WizardPage page_ = WP_INTRO;
    bool flashOpened_ = false;
    bool finished_ = false;
    std::string projectFile_;
    std::optional<ProjectType> probeSaved_;
    std::optional<int64_t> refusedRegister_; // the register entry refused since the last Next
};

// The project file's path from the Name page's answers.
std::string WizardProjectFile();
// The keys of a new project, in their order, into `ini` (the owned sections cleared first).
void WriteWizardProject(platform::IniFile &ini, const WizardModel &model);
// Writes the project file (an existing one only after ConfirmReplace) and hands it to the main window:
// the open project is closed, then ProjectFile (made absolute), the current folder and
// ReopenProjectRequest are set.
// Returns the refusal or failure; nothing changed then.
std::optional<WizardMessage> CreateProject(const WizardModel &model, std::string &file);

// The question before an existing file is replaced.
WizardMessage ReplaceQuestion(const std::string &file);

#pragma once
// "Flash Download Setup" (resource 5002) without its window: the download-function boxes, the flash
// folder, the device list with Autodetect, and the editor of the chosen device's geometry with Save.
// The model works on a copy of the options; OK hands back what the dialog commits. The device table it
// shows is the driver's one (agdi/flash_files.h). A view shows Text, Checked, Enabled, Items and Index of
// each control after every action and forwards the user's actions; it keeps nothing of its own.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "agdi/options.h"
#include "board/flash_device.h"

namespace agdi {

// The controls by resource number.
enum FlashSetupControl : int {
    FSD_ERASE = 5003,
    FSD_PROGRAM = 5004,
    FSD_VERIFY = 5005,
    FSD_FOLDER = 5020,
    FSD_DEVICE = 5042,
    FSD_AUTODETECT = 5044,
    FSD_ADDRESS = 5046,
    FSD_BLOCKS = 5048,
    FSD_REGION = 5049,
    FSD_REGION_COUNT = 5050,
    FSD_REGION_SIZE = 5051,
    FSD_SIZE_UNIT = 5052,
    FSD_SAVE = 5053,
    FSD_SET_LOCK = 5054,
    FSD_READ_ID = 5057,
    FSD_CLEAR_LOCK = 5058,
    FSD_SECTORS = 5061,
    FSD_CHIP = 5062,
    FSD_BLANK = 5063,
    FSD_NAME = 5070,
};

inline constexpr int kFlashSetupResource = 5002;
inline constexpr const char *kFlashSetupTitle = "Flash Download Setup";
inline constexpr const char *kNoFlashFolderText = "Set Flash directory devices";
inline constexpr const char *kChooseFlashDeviceText = "Choose Flash device";
inline constexpr const char *kFlashWarningCaption = "Flash Download Warning";
inline constexpr const char *kNothingToDoText = "Nothing to do. All Download Functions are now disabled.";

// -O bits of the download.
enum FlashDownloadFlag : uint32_t {
    FDF_CHIP_ERASE = 0x10,
    FDF_SECTOR_ERASE = 0x20,
    FDF_PROGRAM = 0x200,
    FDF_VERIFY = 0x400,
    FDF_SET_LOCK = 0x800,
    FDF_READ_ID = 0x1000,
    FDF_CLEAR_LOCK = 0x2000,
    FDF_BLANK_CHECK = 0x4000,
};
// A download does something only with one of these.
inline constexpr uint32_t kDownloadFunctionFlags = 0x7E30;

enum class FlashSetupKind { Check, Radio, Edit, Combo, Button, Label };

struct FlashSetupItem {
    int id;
    FlashSetupKind kind;
    const char *text; // the caption of boxes and buttons
};
// Every control with a resource number, in the dialog's order.
const std::vector<FlashSetupItem> &FlashSetupItems();

class FlashSetupModel {
  public:
    // Opens the dialog on a copy of `options`: boxes from -O, the folder resolved and scanned, the
    // device of -MF chosen (when its device id is not 0) and shown in the editor.
    explicit FlashSetupModel(const DriverOptions &options);

    std::string Text(int id) const;
    bool Checked(int id) const;
    bool Enabled(int id) const;
    // The lists of 5042 (devices) and 5049 (regions) and their chosen item (-1 none).
    std::vector<std::string> Items(int id) const;
    int Index(int id) const;

    // A box, radio button or button pressed.
    void Click(int id);
    // An edit left with `text` in it.
    void Leave(int id, const std::string &text);
    // An item of a list chosen.
    void Choose(int id, int index);

    // The options OK commits.
    DriverOptions Ok() const;
    // The working copy as the handlers left it.
    const DriverOptions &Options() const { return options_; }

  private:
    void Rescan(bool openingChoice);
    void ShowDevice();
    bool Has(board::FlashCommandId id) const;
    bool HasDevice() const;
    const board::EraseRegionType *Region() const;

    DriverOptions options_;
    int folderFrom_ = 0;          // FlashResolveFolder's result
    board::FlashDeviceType edit_; // the editor's copy of the chosen device
    int region_ = -1;
    bool dirty_ = false; // Save enabled
};

// DllUv3Cap 110: `show` runs the dialog over the model and tells whether OK closed it. On OK the
// options take the dialog's values and, when no download function is left, the warning is shown.
bool RunFlashSetup(DriverOptions &options, const std::function<bool(FlashSetupModel &)> &show);

} // namespace agdi

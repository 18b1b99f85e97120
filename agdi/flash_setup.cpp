/*
 * Backs the Flash Download Setup dialog with a model that a view queries and drives. The
 * constructor copies the options and calls Rescan, which resolves the folder, rescans the table,
 * selects the -MF device and copies it into edit_ through ShowDevice. Text, Checked, Enabled,
 * Items and Index derive each control's state from options_.flags, the current device's commands
 * and edit_. Click, Leave and Choose change options_ or edit_, and geometry edits set dirty_. The
 * table and its Current are the driver's shared ones, so Rescan and Save change them beyond this
 * dialog; Ok then filters the flags by the commands the device has.
 */
#include "agdi/flash_setup.h"

#include <algorithm>
#include <cstdio>

#include "agdi/dialog_number.h"
#include "agdi/driver_state.h"
#include "agdi/flash_download.h"
#include "agdi/flash_files.h"
#include "platform/messages.h"

namespace agdi {

namespace {

const board::FlashFileProfile &Profile() {
    return board::kDriverFlashProfile;
}

// The address bus of the code space: a wider device could not be reached.
constexpr uint32_t kMaxAddressBits = 24;
// The limit passed to DialogNumber for every numeric edit.
constexpr uint32_t kByteLimit = 256;

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string DeviceItem(const board::FlashDeviceType &d) {
    // An unnamed device shows its id after the manufacturer name: a DeviceId of 0xBF gives
    // "unknown (0xBF)".
    const std::string name = d.Name.empty() ? "unknown (" + Hex(d.DeviceId) + ")" : d.Name;
    return FlashManufacturerName(d.ManufacturerId) + " : " + name;
}

// Maps each box that toggles a single -O bit. The erase boxes and every other control map to 0, so
// the XOR in Click leaves the flags unchanged for them.
uint32_t FlagOf(int id) {
    switch (id) {
    case FSD_READ_ID:
        return FDF_READ_ID;
    case FSD_CLEAR_LOCK:
        return FDF_CLEAR_LOCK;
    case FSD_PROGRAM:
        return FDF_PROGRAM;
    case FSD_VERIFY:
        return FDF_VERIFY;
    case FSD_SET_LOCK:
        return FDF_SET_LOCK;
    case FSD_BLANK:
        return FDF_BLANK_CHECK;
    default:
        return 0;
    }
}

} // namespace

// Built once. Its texts are the captions that Text falls back to for controls with no computed
// text.
const std::vector<FlashSetupItem> &FlashSetupItems() {
    using K = FlashSetupKind;
    static const std::vector<FlashSetupItem> items = {
        {FSD_ERASE, K::Check, "Erase Flash"},
        {FSD_SECTORS, K::Radio, "Sectors Erase"},
        {FSD_CHIP, K::Radio, "Chip Erase"},
        {FSD_READ_ID, K::Check, "Read Flash ID"},
        {FSD_CLEAR_LOCK, K::Check, "Clear Lock-Bit"},
        {FSD_PROGRAM, K::Check, "Program Flash"},
        {FSD_VERIFY, K::Check, "Verify Flash"},
        {FSD_SET_LOCK, K::Check, "Set Lock-Bit"},
        {FSD_BLANK, K::Check, "Blank Check"},
        {FSD_FOLDER, K::Edit, ""},
        {FSD_DEVICE, K::Combo, ""},
        {FSD_AUTODETECT, K::Button, "Autodetect"},
        {FSD_NAME, K::Edit, ""},
        {FSD_ADDRESS, K::Edit, ""},
        {FSD_BLOCKS, K::Edit, ""},
        {FSD_REGION, K::Combo, ""},
        {FSD_REGION_COUNT, K::Edit, ""},
        {FSD_REGION_SIZE, K::Edit, ""},
        {FSD_SIZE_UNIT, K::Label, ""},
        {FSD_SAVE, K::Button, "Save"},
    };
    return items;
}

FlashSetupModel::FlashSetupModel(const DriverOptions &options) : options_(options) {
    Rescan(true);
}

// openingChoice is true only from the constructor. Only then is a device whose DeviceId is 0
// dropped from the selection; later rescans keep it.
void FlashSetupModel::Rescan(bool openingChoice) {
    folderFrom_ = FlashResolveFolder(options_);
    // With no folder the table is emptied instead of scanned, so no device can stay selected.
    if (folderFrom_ != 0)
        FlashScanDirectory(options_);
    else
        Flash().table.Clear();
    FlashSelectByOption(options_);
    const board::FlashDeviceType *current = CurrentFlashDevice();
    // A file without a device id names no device the dialog could program.
    if (openingChoice && current && current->DeviceId == 0) Flash().table.Current = -1;
    ShowDevice();
}

void FlashSetupModel::ShowDevice() {
    const board::FlashDeviceType *current = CurrentFlashDevice();
    // The editor works on a copy, and nothing reaches the table until Save. With no device it
    // holds a default-constructed one.
    edit_ = current ? *current : board::FlashDeviceType{};
    // The first region is chosen, or -1 when there are no regions.
    region_ = edit_.EraseRegions.empty() ? -1 : 0;
    dirty_ = false;
}

bool FlashSetupModel::HasDevice() const {
    return CurrentFlashDevice() != nullptr;
}

bool FlashSetupModel::Has(board::FlashCommandId id) const {
    const board::FlashDeviceType *current = CurrentFlashDevice();
    // True only when a device is current and its file defines the command; FC_ABSENT marks one
    // that is missing.
    return current && current->FindCommand(id) != board::FC_ABSENT;
}

const board::EraseRegionType *FlashSetupModel::Region() const {
    // Null when there is no device, no region is chosen, or region_ lies outside edit_'s regions.
    if (!HasDevice() || region_ < 0 || static_cast<size_t>(region_) >= edit_.EraseRegions.size())
        return nullptr;
    return &edit_.EraseRegions[static_cast<size_t>(region_)];
}

std::string FlashSetupModel::Text(int id) const {
    const board::EraseRegionType *region = Region();
    switch (id) {
    case FSD_FOLDER:
        return folderFrom_ == 0 ? kNoFlashFolderText : Flash().folder;
    case FSD_DEVICE: {
        const int index = Index(id);
        return index < 0 ? kChooseFlashDeviceText : DeviceItem(Flash().table.Devices[size_t(index)]);
    }
    case FSD_NAME:
        if (!HasDevice()) return {};
        return edit_.Name.empty() ? Hex(edit_.DeviceId) : edit_.Name;
    case FSD_ADDRESS:
        return HasDevice() ? std::to_string(edit_.Size) : std::string();
    case FSD_BLOCKS:
        return HasDevice() ? std::to_string(edit_.EraseRegions.size()) : std::string();
    case FSD_REGION:
        return region ? std::to_string(region_) : std::string();
    case FSD_REGION_COUNT:
        return region ? std::to_string(region->Number) : std::string();
    case FSD_REGION_SIZE:
        if (!region) return {};
        // Sizes below 1024 show in bytes, larger ones in whole kilobytes rounded down. For
        // example, 512 shows as "512" with "B", 65536 as "64" with "kB", and 1536 as "1" with
        // "kB".
        return std::to_string(region->Size < 1024 ? region->Size : region->Size / 1024);
    case FSD_SIZE_UNIT:
        if (!region) return {};
        return region->Size < 1024 ? "B" : "kB";
    default:
        // Every other control shows its static caption from FlashSetupItems.
        for (const FlashSetupItem &item : FlashSetupItems())
            if (item.id == id) return item.text;
        return {};
    }
}

bool FlashSetupModel::Checked(int id) const {
    const uint32_t flags = options_.flags;
    switch (id) {
    case FSD_ERASE:
        // Erase is checked when either erase bit is set.
        return flags & (FDF_CHIP_ERASE | FDF_SECTOR_ERASE);
    case FSD_SECTORS:
        return flags & FDF_SECTOR_ERASE;
    case FSD_CHIP: // the download prefers sectors when both are set
        return (flags & FDF_CHIP_ERASE) && !(flags & FDF_SECTOR_ERASE);
    default:
        return flags & FlagOf(id);
    }
}

bool FlashSetupModel::Enabled(int id) const {
    const bool device = HasDevice();
    switch (id) {
    case FSD_ERASE:
        return Has(board::FC_SECTOR_ERASE) || Has(board::FC_CHIP_ERASE);
    case FSD_SECTORS:
        return Checked(FSD_ERASE) && Has(board::FC_SECTOR_ERASE);
    case FSD_CHIP:
        return Checked(FSD_ERASE) && Has(board::FC_CHIP_ERASE);
    case FSD_READ_ID:
        return Has(board::FC_MANUFACTURE_ID) && Has(board::FC_DEVICE_ID);
    case FSD_CLEAR_LOCK:
        return Has(board::FC_CLR_BLOCK_LOCK);
    case FSD_PROGRAM:
        return Has(board::FC_PROGRAM);
    case FSD_SET_LOCK:
        return Has(board::FC_SET_BLOCK_LOCK);
    case FSD_VERIFY:
    case FSD_BLANK:
    case FSD_NAME:
    case FSD_ADDRESS:
    case FSD_BLOCKS:
        return device;
    case FSD_REGION:
    case FSD_REGION_COUNT:
    case FSD_REGION_SIZE:
        return Region() != nullptr;
    case FSD_FOLDER:
        // A folder taken from the settings store (2) cannot be edited here.
        return folderFrom_ != 2;
    case FSD_SAVE:
        // Save needs an edit made since the last ShowDevice.
        return device && dirty_;
    default:
        return true;
    }
}

std::vector<std::string> FlashSetupModel::Items(int id) const {
    std::vector<std::string> items;
    if (id == FSD_DEVICE) {
        for (const board::FlashDeviceType &d : Flash().table.Devices)
            items.push_back(DeviceItem(d));
    } else if (id == FSD_REGION && HasDevice()) {
        for (size_t i = 0; i < edit_.EraseRegions.size(); ++i)
            items.push_back(std::to_string(i));
    }
    return items;
}

int FlashSetupModel::Index(int id) const {
    // The index comes from the shared table; -1 when it is out of range.
    if (id == FSD_DEVICE) return HasDevice() ? Flash().table.Current : -1;
    if (id == FSD_REGION) return Region() ? region_ : -1;
    return -1;
}

void FlashSetupModel::Click(int id) {
    // Clicks on disabled controls are ignored, so a view may forward every click.
    if (!Enabled(id)) return;
    uint32_t &flags = options_.flags;
    switch (id) {
    case FSD_ERASE:
        // Unchecking clears both erase bits. Checking sets sector erase, which selects the Sectors
        // radio.
        if (Checked(FSD_ERASE))
            flags &= ~(FDF_CHIP_ERASE | FDF_SECTOR_ERASE);
        else
            flags |= FDF_SECTOR_ERASE;
        break;
    case FSD_SECTORS:
        flags = (flags | FDF_SECTOR_ERASE) & ~FDF_CHIP_ERASE;
        break;
    case FSD_CHIP:
        flags = (flags | FDF_CHIP_ERASE) & ~FDF_SECTOR_ERASE;
        break;
    case FSD_AUTODETECT: {
        // The search reads the driver's own options: let it see the folder typed here, and nothing
        // else it changes stays.
        DriverOptions &live = State().options;
        const std::string folder = live.flashFolder, file = live.flashFile;
        live.flashFolder = options_.flashFolder;
        const bool found = FlashProbeDevices();
        live.flashFolder = folder;
        live.flashFile = file;
        if (found) {
            // The probe left the found device current in the shared table. Its file name becomes
            // the working copy's -MF, and Rescan(false) reselects it by that name and loads it
            // into the editor.
            options_.flashFile = CurrentFlashDevice()->FileName;
            Rescan(false);
            break;
        }
        // Nothing answered: the choice and the editor's unsaved changes stay.
        const board::FlashDeviceType edit = edit_;
        const int region = region_;
        const bool dirty = dirty_;
        Rescan(false);
        // The editor's copy comes back only when the same file is current again after the rescan;
        // otherwise the rescanned device is shown.
        if (HasDevice() && CurrentFlashDevice()->FileName == edit.FileName) {
            edit_ = edit;
            region_ = region;
            dirty_ = dirty;
        }
        break;
    }
    case FSD_SAVE: {
        // Writes edit_ through the shared table. On refusal an error box is shown, and the editor
        // keeps its changes and dirty_.
        const std::string error = FlashSaveDeviceIni(edit_);
        if (!error.empty()) {
            platform::ShowMessage(kFlashSetupTitle, error, platform::MessageKind::Error);
            break;
        }
        // A new name made a new file, which is the device in use now.
        options_.flashFile = CurrentFlashDevice()->FileName;
        // ShowDevice resets region_ to the first region. The earlier choice comes back when the
        // reloaded device still has that region: region 2 survives only if three or more remain.
        const int region = region_;
        ShowDevice();
        if (region >= 0 && static_cast<size_t>(region) < edit_.EraseRegions.size()) region_ = region;
        break;
    }
    default:
        // Each remaining enabled box toggles its one bit; controls that map to 0 change nothing.
        flags ^= FlagOf(id);
        break;
    }
}

void FlashSetupModel::Leave(int id, const std::string &text) {
    // Nothing happens when the control is disabled or the text equals what it shows, so leaving an
    // untouched field never marks the device dirty.
    if (!Enabled(id) || text == Text(id)) return;
    if (id == FSD_FOLDER) {
        // The folder is cut to kOptionPathMax characters, and the table is rescanned from it at
        // once.
        options_.flashFolder = text.substr(0, kOptionPathMax);
        Rescan(false);
        return;
    }
    if (id == FSD_NAME) {
        // An empty name is ignored, and the field keeps showing the old name.
        if (text.empty()) return;
        edit_.Name = text.substr(0, Profile().nameLength);
        dirty_ = true;
        return;
    }
    // Every other field is a number read through DialogNumber.
    const uint32_t n = DialogNumber(text, kByteLimit);
    if (id == FSD_ADDRESS) {
        // The field edits Size as a count of address bits, clamped so that 32 stores 24. An
        // unchanged value leaves dirty_ as it was.
        const uint32_t bits = std::min(n, kMaxAddressBits);
        if (bits == edit_.Size) return;
        edit_.Size = bits;
    } else if (id == FSD_BLOCKS) {
        // A count above the profile's maxRegions becomes 1. Added regions start as
        // EraseRegionType{256, 1}, and region_ goes back to the first region, or to -1 when none
        // remain.
        const size_t count = n > Profile().maxRegions ? 1 : n;
        if (count == edit_.EraseRegions.size()) return;
        edit_.EraseRegions.resize(count, board::EraseRegionType{256, 1});
        region_ = count ? 0 : -1;
    } else if (id == FSD_REGION_COUNT) {
        // Enabled requires Region() to be non-null, so region_ indexes an existing region here.
        board::EraseRegionType &region = edit_.EraseRegions[size_t(region_)];
        if (n == region.Number) return;
        region.Number = static_cast<uint8_t>(n);
    } else if (id == FSD_REGION_SIZE) {
        // The number is kilobytes, whatever unit the field showed.
        board::EraseRegionType &region = edit_.EraseRegions[size_t(region_)];
        // For example, entering 4 stores 4096.
        if (n * 1024 == region.Size) return;
        region.Size = n * 1024;
    } else {
        return;
    }
    dirty_ = true;
}

void FlashSetupModel::Choose(int id, int index) {
    if (id == FSD_DEVICE) {
        const std::vector<board::FlashDeviceType> &devices = Flash().table.Devices;
        // Out-of-range indices are ignored. A chosen device becomes -MF and Rescan loads it, which
        // drops the editor's unsaved changes.
        if (index < 0 || static_cast<size_t>(index) >= devices.size()) return;
        options_.flashFile = devices[size_t(index)].FileName;
        Rescan(false);
    } else if (id == FSD_REGION && HasDevice()) {
        if (index < 0 || static_cast<size_t>(index) >= edit_.EraseRegions.size()) return;
        region_ = index;
    }
}

DriverOptions FlashSetupModel::Ok() const {
    // Ok reads the working copy without changing it. Boxes for commands the device lacks are
    // committed as off.
    DriverOptions out = options_;
    uint32_t flags = options_.flags;
    const auto put = [&flags](uint32_t flag, bool on) { flags = on ? flags | flag : flags & ~flag; };
    put(FDF_READ_ID, Checked(FSD_READ_ID) && Has(board::FC_MANUFACTURE_ID) && Has(board::FC_DEVICE_ID));
    put(FDF_CLEAR_LOCK, Checked(FSD_CLEAR_LOCK) && Has(board::FC_CLR_BLOCK_LOCK));
    put(FDF_PROGRAM, Checked(FSD_PROGRAM) && Has(board::FC_PROGRAM));
    put(FDF_SET_LOCK, Checked(FSD_SET_LOCK) && Has(board::FC_SET_BLOCK_LOCK));
    // before keeps the chip bit as chosen, so the fallback below can see that it was asked for.
    const uint32_t before = flags;
    flags &= ~(FDF_CHIP_ERASE | FDF_SECTOR_ERASE);
    // The erase bits are rebuilt from the radio choice and the device's commands, and both stay
    // clear when Erase is unchecked. Example: Chip chosen on a device without FC_CHIP_ERASE
    // commits 0x20 instead of 0x10.
    if (Checked(FSD_ERASE)) {
        if (Checked(FSD_SECTORS) && Has(board::FC_SECTOR_ERASE)) flags |= FDF_SECTOR_ERASE;
        if (Checked(FSD_CHIP) && Has(board::FC_CHIP_ERASE)) flags |= FDF_CHIP_ERASE;
        // Chip erase asked for and not there: erase the sectors instead.
        if ((before & FDF_CHIP_ERASE) && !(flags & FDF_CHIP_ERASE)) flags |= FDF_SECTOR_ERASE;
    }
    out.flags = flags;
    // With a device current, its file name is committed as -MF; with none, -MF keeps the working
    // copy's value.
    if (const board::FlashDeviceType *current = CurrentFlashDevice()) out.flashFile = current->FileName;
    return out;
}

bool RunFlashSetup(DriverOptions &options, const std::function<bool(FlashSetupModel &)> &show) {
    FlashSetupModel model(options);
    // On cancel, `options` is left untouched.
    if (!show(model)) return false;
    options = model.Ok();
    // The mask covers every FDF bit. When none is left, the warning is shown, but OK still commits
    // and the call returns true.
    if (!(options.flags & kDownloadFunctionFlags))
        platform::ShowMessage(kFlashWarningCaption, kNothingToDoText, platform::MessageKind::Warning,
                              platform::MessageButtons::Ok);
    return true;
}

} // namespace agdi

/*
 * Keeps one process-wide FlashFiles, reached through Flash(), and works on its folder and device
 * table. FlashResolveFolder picks the folder, FlashScanDirectory fills the table from it,
 * FlashSelectByOption sets Current from the -MF file name, and FlashSaveDeviceIni writes the
 * current device and reloads it through FlashLoadDeviceIni. Each overload without options works on
 * the driver's State().options. CurrentFlashDevice returns null for a Current of -1 or one past
 * the end of Devices.
 */
#include "agdi/flash_files.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "agdi/driver_state.h"
#include "platform/settings.h"

namespace agdi {

// A function-local static, built on the first call and shared by every caller after it.
FlashFiles &Flash() {
    static FlashFiles files;
    return files;
}

const board::FlashDeviceType *CurrentFlashDevice() {
    const board::FlashDeviceList &t = Flash().table;
    if (t.Current < 0 || static_cast<size_t>(t.Current) >= t.Devices.size()) return nullptr;
    return &t.Devices[t.Current];
}

int FlashResolveFolder() {
    return FlashResolveFolder(State().options);
}

int FlashResolveFolder(const DriverOptions &options) {
    const platform::Settings settings;
    // The settings store wins over -MD. A Path of "X" gives the folder "X/C51/Flash" and the
    // result 2, and with 2 the set-up dialog disables its folder field.
    if (std::optional<std::string> path = settings.ReadString(platform::kDriverSettingsKey, "Path")) {
        Flash().folder = *path + "/C51/Flash";
        return 2;
    }
    Flash().folder = options.flashFolder;
    return Flash().folder.empty() ? 0 : 1;
}

namespace {

std::filesystem::path Folder() {
    std::string folder = Flash().folder;
    // Backslashes become slashes before the string is used as a std::filesystem::path.
    for (char &c : folder)
        if (c == '\\') c = '/';
    return folder;
}

} // namespace

void FlashScanDirectory() {
    FlashScanDirectory(State().options);
}

void FlashScanDirectory(DriverOptions &options) {
    board::FlashDeviceList &t = Flash().table;
    t.Clear();
    // A bad file is skipped and the scan goes on: one broken file must not hide every other device.
    const std::vector<board::FlashFileError> refused = t.Load(Folder());
    // -MF is cleared only when the folder gave neither devices nor refused files, so a folder
    // whose every file failed keeps it.
    if (t.Devices.empty() && refused.empty()) options.flashFile.clear();
}

size_t FlashLoadDeviceIni(const std::string &fileName, size_t index) {
    board::FlashDeviceList &t = Flash().table;
    // `index` may equal the size, which appends, but may not pass it, and never reach the
    // profile's maxDevices. Either refusal returns `index` unchanged, as a failed read does.
    if (index > t.Devices.size() || index >= t.profile().maxDevices) return index;
    board::FlashDeviceType device;
    std::string error;
    if (!board::ReadFlashDeviceIni(Folder() / fileName, t.profile(), device, error)) return index;
    if (index == t.Devices.size())
        t.Devices.push_back(std::move(device));
    else
        t.Devices[index] = std::move(device);
    return index + 1;
}

void FlashSelectByOption() {
    FlashSelectByOption(State().options);
}

void FlashSelectByOption(const DriverOptions &options) {
    board::FlashDeviceList &t = Flash().table;
    // Reset first, so a name found in no entry leaves no device current. With duplicate file names
    // the first entry wins.
    t.Current = -1;
    for (size_t i = 0; i < t.Devices.size(); ++i)
        if (t.Devices[i].FileName == options.flashFile) {
            t.Current = static_cast<int>(i);
            return;
        }
}

std::string FlashSaveDeviceIni(board::FlashDeviceType edited) {
    board::FlashDeviceList &t = Flash().table;
    const board::FlashDeviceType *current = CurrentFlashDevice();
    if (!current) return "No flash device is selected.";
    std::string error = board::SaveFlashDeviceIni(Folder(), *current, edited, t.profile());
    if (!error.empty()) return error;
    // A new name is a new file beside the old one: listed as a further entry, which becomes current.
    size_t index =
        t.Devices.size() < t.profile().maxDevices ? t.Devices.size() : static_cast<size_t>(t.Current);
    for (size_t i = 0; i < t.Devices.size(); ++i)
        if (t.Devices[i].FileName == edited.FileName) index = i;
    FlashLoadDeviceIni(edited.FileName, index);
    t.Current = static_cast<int>(index);
    return {};
}

} // namespace agdi

#pragma once
// The driver's flash-device files over board/'s reader and writer: where the folder is, the table of
// devices read from it, the device in use, and writing a device back.

#include <cstdint>
#include <string>

#include "agdi/options.h"
#include "board/flash_device.h"

namespace agdi {

// The folder, the table (at most 100 devices) and the current device (-1 none).
struct FlashFiles {
    std::string folder;
    board::FlashDeviceList table{board::kDriverFlashProfile};
};
FlashFiles &Flash();

// The current device; null when none.
const board::FlashDeviceType *CurrentFlashDevice();

// The settings store's "Path" of the driver's key followed by "/C51/Flash" (2), else -MD (1), else
// nothing (0). The store is platform::Settings' default file.
int FlashResolveFolder();
// Empties the table and reads every "*.ini" of the folder (any case, in name order); a folder without
// one clears -MF.
void FlashScanDirectory();
// The same on options other than the driver's own (the set-up dialog's working copy).
int FlashResolveFolder(const DriverOptions &options);
void FlashScanDirectory(DriverOptions &options);
void FlashSelectByOption(const DriverOptions &options);
// Reads the folder's file into entry `index` (a new entry when `index` is the table's size); index + 1,
// or `index` when the file cannot be read.
size_t FlashLoadDeviceIni(const std::string &fileName, size_t index);
// The entry whose file name is -MF becomes current (-1 when none).
void FlashSelectByOption();
// Writes the current device (`edited`, a changed copy of it) to "<NAME>.INI" in the folder and reads
// the file back into its entry, which stays current. The message when refused, empty on success.
std::string FlashSaveDeviceIni(board::FlashDeviceType edited);
using board::FlashManufacturerName;

} // namespace agdi

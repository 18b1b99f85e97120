#pragma once
// The installation's flash devices and the project's one among them.

#include <filesystem>

// Start-up: the device files of the installation's FLASH folder into the device table. A file with a bad
// value is reported ("Error") and left out.
void LoadFlashDevices();
// The installation's FLASH folder.
std::filesystem::path FlashFolder();

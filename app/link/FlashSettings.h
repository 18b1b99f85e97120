#pragma once
// The flash-device editor's logic ("FLASH Settings"): a working copy of one device of the table, the
// field exits that change its name, address-bus width and erase regions, the sector grid, and OK, which
// writes the device's file, reads the table again and selects the device by its new name. The Qt form
// (app/link/ui/FlashSettingsForm) only mirrors this.

#include <filesystem>
#include <string>
#include <vector>

#include "board/flash_device.h"

// The table index of the device the editor shows; -1 none. The opening dialog sets it.
extern int FlashEditIndex;

struct FlashGridRow {
    std::string Sector, Size, Range;
    bool operator==(const FlashGridRow &) const = default;
};
// One row per sector, regions in order, with running start addresses from 0.
std::vector<FlashGridRow> FlashGridRows(const std::vector<board::EraseRegionType> &regions);

inline constexpr const char *FlashSettingsCaption = "FLASH Settings";

class FlashSettingsPresenter {
  public:
    // `folder`: the flash folder the table was read from (OK writes there and reads it again).
    explicit FlashSettingsPresenter(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The dialog is shown: the working copy is taken from FlashEditIndex once. False: no device chosen
    // (the fields stay empty and OK is disabled).
    bool Fill();
    bool HasDevice() const { return filled_; }
    const board::FlashDeviceType &Device() const { return device_; }
    std::vector<FlashGridRow> Grid() const { return FlashGridRows(device_.EraseRegions); }

    // What the controls show.
    std::string DeviceByte, Name, Address, Blocks, CountBlocks, SizeBlock;
    std::vector<std::string> BlockItems;
    int Block = 0; // the chosen region

    // A field left with the text in it. A text equal to what the field showed changes nothing.
    void NameExit(const std::string &text);
    void AddressExit(const std::string &text);
    void BlocksExit(const std::string &text);
    void CountBlocksExit(const std::string &text);
    void SizeBlockExit(const std::string &text);
    void ChooseBlock(int index);
    // Writes the device, reloads the table and selects the device. False (the message shown, the dialog
    // stays open) when anything failed.
    bool Ok();

  private:
    void ShowAll();
    void ShowBlock();

    std::filesystem::path folder_;
    board::FlashDeviceType original_, device_;
    bool filled_ = false;
};

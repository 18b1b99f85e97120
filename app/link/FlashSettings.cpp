/*
 * Backs the flash-device editor. Fill copies the device at FlashEditIndex into a working copy and
 * a kept original. ShowAll and ShowBlock turn the working copy into the strings the form shows.
 * Each field-exit method parses its text, refuses out-of-range numbers with a message and redraws
 * its field from the working copy; none of them acts until Fill has succeeded. Ok saves the
 * working copy, reloads FlashDeviceTable from the same folder and selects the device by name.
 */
#include "app/link/FlashSettings.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "app/link/FlashEngine.h"
#include "app/model/vars.h"
#include "platform/messages.h"

// The global reset below sets this back to -1, and Fill treats any value outside FlashDevices as
// no device.
int FlashEditIndex = -1;

namespace {

const GlobalResetEntry Reset{[] { FlashEditIndex = -1; }};

constexpr size_t kNameLength = 20;
// Numbers beyond these are refused with a message: stored, they would overflow the device's fields.
constexpr int64_t kMaxBlocks = 255, kMaxSectors = 255, kMaxWidth = 24;
// The largest sector size in kB whose byte count still fits 32 bits: 0xFFFFFFFF / 1024 = 4194303,
// and 4194303 * 1024 = 4294966272.
constexpr int64_t kMaxSectorKb = 0xFFFFFFFFll / 1024;

// The text as a whole decimal number (blanks around it allowed); nullopt when it is none.
std::optional<int64_t> Number(const std::string &text) {
    const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    // Only spaces are trimmed, so an empty or all-blank text yields nullopt.
    if (first == std::string::npos) return std::nullopt;
    int64_t value = 0;
    const char *begin = text.data() + first, *end = text.data() + last + 1;
    // std::from_chars takes a leading '-' but not '+', so the plus is skipped: " +12 " gives 12,
    // while "12kB" fails because the parse stops before the end.
    if (*begin == '+') ++begin;
    const auto [at, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || at != end) return std::nullopt;
    return value;
}

void Refuse(const std::string &text) {
    platform::ShowMessage(FlashSettingsCaption, text, platform::MessageKind::Error);
}

std::string Hex6(uint64_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06llX", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

std::vector<FlashGridRow> FlashGridRows(const std::vector<board::EraseRegionType> &regions) {
    std::vector<FlashGridRow> rows;
    // 64-bit so the running start address cannot wrap.
    uint64_t start = 0;
    for (const board::EraseRegionType &region : regions) {
        for (unsigned k = 0; k < region.Number; ++k, start += region.Size) {
            // Sizes under 1 kB show in bytes, others in whole kB. Two regions of 4096 bytes give
            // rows 0 and 1, each 4kB, with ranges 0x000000 - 0x001000 and 0x001000 - 0x002000; the
            // end shown is the next sector's start.
            const std::string size = region.Size < 1024 ? std::to_string(region.Size) + "B"
                                                        : std::to_string(region.Size / 1024) + "kB";
            rows.push_back(
                {std::to_string(rows.size()), size, Hex6(start) + " - " + Hex6(start + region.Size)});
        }
    }
    return rows;
}

bool FlashSettingsPresenter::Fill() {
    filled_ = FlashEditIndex >= 0 && FlashEditIndex < int(FlashDevices.size());
    if (!filled_) {
        // Without a device every field is blanked, so the form shows nothing stale.
        DeviceByte = Name = Address = Blocks = CountBlocks = SizeBlock = {};
        BlockItems.clear();
        return false;
    }
    // The original is kept for AddressExit's fallback and is handed to the save in Ok.
    original_ = device_ = FlashDevices[size_t(FlashEditIndex)];
    Block = 0;
    ShowAll();
    return true;
}

void FlashSettingsPresenter::ShowAll() {
    char id[8];
    std::snprintf(id, sizeof id, "0x%02X", device_.DeviceId);
    DeviceByte = id;
    Name = device_.Name;
    // The Address field carries the address-bus width, which is held in the device's Size.
    Address = std::to_string(device_.Size);
    Blocks = std::to_string(device_.EraseRegions.size());
    BlockItems.clear();
    for (size_t i = 0; i < device_.EraseRegions.size(); ++i)
        BlockItems.push_back(std::to_string(i));
    ShowBlock();
}

void FlashSettingsPresenter::ShowBlock() {
    // This covers a Block left past the end and a device with no regions; in both cases the block
    // fields go blank.
    if (Block < 0 || Block >= int(device_.EraseRegions.size())) {
        CountBlocks = SizeBlock = {};
        return;
    }
    const board::EraseRegionType &region = device_.EraseRegions[size_t(Block)];
    CountBlocks = std::to_string(region.Number);
    // Shown in whole kB, so a sector under 1024 bytes reads 0.
    SizeBlock = std::to_string(region.Size / 1024);
}

void FlashSettingsPresenter::NameExit(const std::string &text) {
    if (!filled_ || text == Name) return;
    if (text.empty())
        Refuse("The device needs a name.");
    else if (text.size() > kNameLength) // refused rather than cut: the stored name is the one typed
        Refuse("A device name has at most " + std::to_string(kNameLength) + " characters.");
    else
        device_.Name = text;
    Name = device_.Name;
}

void FlashSettingsPresenter::AddressExit(const std::string &text) {
    if (!filled_ || text == Address) return;
    const std::optional<int64_t> width = Number(text);
    // A text that is not a number restores the width the dialog opened with, and shows no message.
    // An out-of-range number keeps the current width.
    if (!width)
        device_.Size = original_.Size;
    else if (*width < 0 || *width > kMaxWidth)
        Refuse("The address bus width is 0 to " + std::to_string(kMaxWidth) + ".");
    else
        device_.Size = uint32_t(*width);
    Address = std::to_string(device_.Size);
}

void FlashSettingsPresenter::BlocksExit(const std::string &text) {
    if (!filled_ || text == Blocks) return;
    const std::optional<int64_t> count = Number(text);
    // A count of 0, a non-number or the current count leaves the regions alone; the field is then
    // redrawn below.
    if (count && *count < 0)
        Refuse("The number of blocks must not be negative.");
    else if (count && *count > kMaxBlocks)
        Refuse("A device has at most " + std::to_string(kMaxBlocks) + " blocks.");
    else if (count && *count > 0 && size_t(*count) != device_.EraseRegions.size()) {
        // Growing appends default regions, and shrinking drops the last ones. Block returns to 0
        // because the old index may be gone, and ShowAll rebuilds the block list.
        device_.EraseRegions.resize(size_t(*count));
        Block = 0;
        ShowAll();
        return;
    }
    Blocks = std::to_string(device_.EraseRegions.size());
}

void FlashSettingsPresenter::CountBlocksExit(const std::string &text) {
    // Block is checked here because the region list may be empty.
    if (!filled_ || text == CountBlocks || Block >= int(device_.EraseRegions.size())) return;
    const std::optional<int64_t> count = Number(text);
    if (count && (*count < 0 || *count > kMaxSectors))
        Refuse("A block has 0 to " + std::to_string(kMaxSectors) + " identical sectors.");
    else if (count)
        device_.EraseRegions[size_t(Block)].Number = uint8_t(*count);
    ShowBlock();
}

void FlashSettingsPresenter::SizeBlockExit(const std::string &text) {
    if (!filled_ || text == SizeBlock || Block >= int(device_.EraseRegions.size())) return;
    const std::optional<int64_t> kb = Number(text);
    if (kb && (*kb < 0 || *kb > kMaxSectorKb))
        Refuse("A sector has 0 to " + std::to_string(kMaxSectorKb) + " kB.");
    else if (kb)
        device_.EraseRegions[size_t(Block)].Size = uint32_t(*kb * 1024);
    ShowBlock();
}

void FlashSettingsPresenter::ChooseBlock(int index) {
    // An index outside the regions is ignored, and the previous block stays chosen.
    if (index < 0 || index >= int(device_.EraseRegions.size())) return;
    Block = index;
    ShowBlock();
}

bool FlashSettingsPresenter::Ok() {
    if (!filled_) return false;
    // The save works on a copy because it may set fields such as the file name; those are taken
    // over only when it succeeds.
    board::FlashDeviceType written = device_;
    const std::string error = board::SaveFlashDeviceIni(folder_, original_, written);
    if (!error.empty()) {
        Refuse(error);
        return false;
    }
    // The device has its file now: a second OK after a reading problem writes the same file.
    original_ = written;
    device_.FileName = written.FileName;
    // The table is read again so the list matches the files. The device is then found by its
    // possibly changed name.
    FlashDeviceTable.Clear();
    const std::vector<board::FlashFileError> problems = FlashDeviceTable.Load(folder_);
    SelectFlashDevice(written.Name);
    for (const board::FlashFileError &problem : problems)
        Refuse(problem.message);
    // Reading problems make Ok false even though the file was written, so the dialog stays open.
    return problems.empty();
}

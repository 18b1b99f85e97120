// libFuzzer target for the flash-device reader under both profiles, in the fuzz build (README, "Debug
// information"). Any input must end in a device or a message, never a crash; a device read keeps the
// profile's limits.
#include "board/flash_device.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const board::FlashFileProfile *profile : {&board::kVexoFlashProfile, &board::kDriverFlashProfile}) {
        board::FlashDeviceType device;
        std::string error;
        if (!board::ReadFlashDeviceText(text, *profile, device, error)) {
            if (error.empty()) std::abort();
            continue;
        }
        if (device.Size > 24 || device.Name.size() > profile->nameLength) std::abort();
        if (device.EraseRegions.size() > profile->maxRegions) std::abort();
        for (const board::FlashControlType &c : device.InSystem.Controls)
            if (c.Sfr < 0x80 || c.Bit > 7) std::abort();
        for (const board::FlashCommandType &c : device.Commands)
            if (c.Steps.size() > profile->maxSteps) std::abort();
    }
    return 0;
}

#include "app/main/FlashDeviceSelection.h"

#include <string>
#include <vector>

#include "app/main/RecentProjects.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "platform/settings.h"

std::filesystem::path FlashFolder() {
    return platform::InstallFolder(MainSettings()) / "FLASH";
}

void LoadFlashDevices() {
    const std::filesystem::path folder = FlashFolder();
    const std::vector<board::FlashFileError> errors = FlashDeviceTable.Load(folder);
    // A folder full of bad files must not bury the start-up under one box per file: the first few are
    // shown, the rest counted in one more.
    constexpr std::size_t kShown = 10;
    for (std::size_t i = 0; i < errors.size() && i < kShown; ++i)
        platform::ShowMessage("Error", errors[i].message, platform::MessageKind::Error);
    if (errors.size() > kShown)
        platform::ShowMessage("Error",
                              std::to_string(errors.size() - kShown) + " more flash-device files in " +
                                  folder.string() + " could not be read.",
                              platform::MessageKind::Error);
}

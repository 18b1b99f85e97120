#include "app/main/FlashDeviceSelection.h"

#include "app/main/RecentProjects.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "platform/settings.h"

std::filesystem::path FlashFolder() {
    return platform::InstallFolder(MainSettings()) / "FLASH";
}

void LoadFlashDevices() {
    for (const board::FlashFileError &error : ModelGlobals.FlashDeviceTable.Load(FlashFolder()))
        platform::ShowMessage("Error", error.message, platform::MessageKind::Error);
}

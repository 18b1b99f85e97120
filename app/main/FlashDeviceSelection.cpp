#include "app/main/FlashDeviceSelection.h"

#include "app/main/RecentProjects.h"
#include "app/model/vars.h"
#include "platform/messages.h"
#include "platform/settings.h"

void LoadFlashDevices() {
    for (const board::FlashFileError &error :
         ModelGlobals.FlashDeviceTable.Load(platform::InstallFolder(MainSettings()) / "FLASH"))
        platform::ShowMessage("Error", error.message, platform::MessageKind::Error);
}

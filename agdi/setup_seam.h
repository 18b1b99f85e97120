#pragma once
// Where the set-up dialogs plug in ("Target Setup", "Flash Download Setup"). A dialog edits the options
// in place and returns true on OK. Without one (until the dialogs are built, and in hosts without a
// GUI) DllUv3Cap 1 and 110 return 0 and the "Target Settings" entry changes nothing.

#include "agdi/options.h"

namespace agdi {

using SetupDialog = bool (*)(DriverOptions &options);

void SetTargetSetupDialog(SetupDialog dialog);
void SetFlashSetupDialog(SetupDialog dialog);
SetupDialog TargetSetupDialog();
SetupDialog FlashSetupDialog();

} // namespace agdi

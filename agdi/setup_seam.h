#pragma once
// Where the set-up dialogs plug in ("Target Setup", "Flash Download Setup"). A dialog edits the options
// it is given and returns true on OK; its callers hand it a copy and keep the copy only then. The library
// installs Qt views, which show nothing and return false unless the process runs a QApplication: then
// DllUv3Cap 1 and 110 return 0 and the "Target Settings" entry changes nothing, as without a dialog.

#include "agdi/options.h"

namespace agdi {

using SetupDialog = bool (*)(DriverOptions &options);

void SetTargetSetupDialog(SetupDialog dialog);
void SetFlashSetupDialog(SetupDialog dialog);
SetupDialog TargetSetupDialog();
SetupDialog FlashSetupDialog();

} // namespace agdi

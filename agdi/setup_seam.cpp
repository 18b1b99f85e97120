/*
 * Keeps the target and flash set-up dialogs in two file-local pointers, null until set; each
 * getter returns the last dialog installed.
 */
#include "agdi/setup_seam.h"

namespace agdi {

namespace {

// Set or cleared by SetTargetSetupDialog, which can pass null; callers must check for null before
// calling it.
SetupDialog targetSetup = nullptr;
SetupDialog flashSetup = nullptr;

} // namespace

void SetTargetSetupDialog(SetupDialog dialog) {
    targetSetup = dialog;
}

void SetFlashSetupDialog(SetupDialog dialog) {
    flashSetup = dialog;
}

SetupDialog TargetSetupDialog() {
    return targetSetup;
}

SetupDialog FlashSetupDialog() {
    return flashSetup;
}

} // namespace agdi

// Linked into the driver library: "Flash Download Setup" is a Qt dialog whenever the host process runs
// a QApplication (decided each time it is opened).
#include "agdi/setup_seam.h"
#include "agdi/ui/FlashSetupView.h"

namespace {
[[maybe_unused]] const bool Installed = (agdi::SetFlashSetupDialog(&agdi::ShowFlashSetupDialog), true);
} // namespace

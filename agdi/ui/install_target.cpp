// Linked into the driver library: "Target Setup" is a Qt dialog whenever its process runs a QApplication
// (decided each time it is asked for; without one the seam's caller changes nothing).
#include "agdi/setup_seam.h"
#include "agdi/ui/TargetSetupView.h"

namespace {
[[maybe_unused]] const bool Installed = (agdi::SetTargetSetupDialog(&agdi::ShowTargetSetup), true);
} // namespace

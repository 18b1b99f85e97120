// Linked into the driver library: its message boxes are Qt boxes whenever its process runs a
// QApplication and the host window shows none itself.
#include "agdi/host_boxes.h"
#include "agdi/ui/QtBoxes.h"

namespace {
[[maybe_unused]] const bool Installed = (agdi::SetBoxView(&agdi::ShowQtBox), true);
} // namespace

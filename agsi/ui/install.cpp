// Linked into each plug-in library: its dialogs are Qt windows whenever its process runs a QApplication.
#include "agsi/ui/QtToolkit.h"

namespace {
[[maybe_unused]] const bool Installed = (agsi::InstallDialogToolkit(&agsi::QtDialogToolkit()), true);
} // namespace

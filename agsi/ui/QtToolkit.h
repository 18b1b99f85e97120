// The dialog toolkit of a process that runs a QApplication: Qt windows for the dialogs, the error boxes
// and the beep. Anything asked of it off the application's thread, or without an application, opens and
// shows nothing.
#pragma once

#include "agsi/dialogs.h"

namespace agsi {

const DialogToolkit &QtDialogToolkit();

} // namespace agsi

// The Qt side of the message and main-thread seams (platform/messages.h, platform/main_thread.h).
#pragma once

namespace platform::qt {

// Installs message boxes shown on the GUI thread and the hand-over to the GUI thread. Call once, on the
// GUI thread, after the QApplication exists; the seams fall back to their headless forms when it is gone.
void InstallQtSeams();

} // namespace platform::qt

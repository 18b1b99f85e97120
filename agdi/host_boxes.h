#pragma once
// The driver's message boxes ("Connection error", "Target Monitor Notification"), shown through
// platform::ShowMessage. The library installs HostBoxes, which hands each box to the host window's box
// function; without one to its box view (the Qt form while the process runs a QApplication); when
// neither shows it (headless) it records the box and answers with the first button. Tests of the
// driver's logic install a platform::MessageRecorder instead (scripted answers).
//
// Boxes come from the poll thread too: nothing here waits for another thread.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace agdi {

class HostBoxes : public platform::MessageHandler {
  public:
    platform::MessageAnswer Show(std::string_view caption, std::string_view text, platform::MessageKind kind,
                                 platform::MessageButtons buttons) override;
    // The boxes answered headless, "CAPTION|TEXT" each.
    std::vector<std::string> Recorded() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> recorded_;
};

// Installs the library's HostBoxes once (later calls do nothing).
void InstallHostBoxes();

// A form that shows the boxes itself: the answer, or nothing when it cannot show this box now. It is
// asked from any thread and must not wait for another one.
using BoxView = std::optional<platform::MessageAnswer> (*)(std::string_view caption, std::string_view text,
                                                           platform::MessageKind kind,
                                                           platform::MessageButtons buttons);
void SetBoxView(BoxView view);

// The "Connection error" box of a failed exchange is owed by the thread whose exchange failed and shown
// when that thread has let every lock of the driver go: the host may serve the box on a thread that waits
// for one of them (its window thread, in a stop).
void OweConnectionBox(const char *text);
// An export (or a host call into the pane or the menu) from its call to its return: at the end of the
// outermost one its thread shows the box it owes, then one handed over to it.
class ExportScope {
  public:
    ExportScope();
    ~ExportScope();
    ExportScope(const ExportScope &) = delete;
    ExportScope &operator=(const ExportScope &) = delete;
};
// The status poll, out of its exchanges: the box its own exchange owes.
bool OwesConnectionBox();
void ShowOwedConnectionBox();
// The poll, stopped before it has shown its box: the thread that stops it shows the box at its export's end.
void HandOverConnectionBox();

inline constexpr const char *kConnectionErrorCaption = "Connection error";
inline constexpr const char *kNotificationCaption = "Target Monitor Notification";

} // namespace agdi

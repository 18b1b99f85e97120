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

inline constexpr const char *kConnectionErrorCaption = "Connection error";
inline constexpr const char *kNotificationCaption = "Target Monitor Notification";

} // namespace agdi

#pragma once
// The driver's message boxes ("Connection error", "Target Monitor Notification"), shown through
// platform::ShowMessage. The library installs HostBoxes, which hands each box to the host window's box
// function; without one (headless) it records the box and answers with the first button. Tests of the
// driver's logic install a platform::MessageRecorder instead (scripted answers).
//
// Boxes come from the poll thread too: nothing here waits for another thread.

#include <mutex>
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

inline constexpr const char *kConnectionErrorCaption = "Connection error";
inline constexpr const char *kNotificationCaption = "Target Monitor Notification";

} // namespace agdi

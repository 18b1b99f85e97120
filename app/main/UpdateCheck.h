#pragma once
// The software-update check: fetches a one-line version file from the address in the settings and
// tells whether it names another version than the running one. Nothing of the reply is stored, run or
// followed; only its first line is shown, as plain text.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/http_get.h"

namespace platform {
class Settings;
}

inline constexpr std::string_view kVexoUpdateKey = "Software\\TVN\\VEXO\\Update";
// The most of the version file that is read.
inline constexpr std::size_t kUpdateReplyCap = 4096;
inline constexpr int kDefaultUpdateTimeoutMs = 10000;
// The most characters of the announced version that are shown.
inline constexpr std::size_t kAnnouncedVersionLength = 32;

struct UpdateSettings {
    std::string Url;                         // the version file (setting "Url")
    int TimeoutMs = kDefaultUpdateTimeoutMs; // setting "TimeoutMs"; missing or below 1: the default
    std::string DownloadPage;                // the link of the update box (setting "DownloadPage")
};

UpdateSettings ReadUpdateSettings(const platform::Settings &settings);

enum class UpdateOutcome { NoAddress, NoConnection, NoUpdate, NewVersion };

struct UpdateNotice {
    UpdateOutcome Outcome = UpdateOutcome::NoAddress;
    std::string Text; // the message shown
    std::string Link; // the download page, shown with a new version only; empty when none is usable
};

// The host of an http or https address; empty for any other address (no usable address).
std::string WebHost(std::string_view url);

// The notice for a reply from `host`.
UpdateNotice NoticeFromReply(const std::string &host, const platform::HttpReply &reply,
                             const std::string &downloadPage);

// The whole check: contacts nothing unless `settings.Url` is an http or https address.
UpdateNotice CheckForUpdate(const UpdateSettings &settings);

// The keyword of an outcome: "no-address", "no-connection", "no-update", "new-version".
std::string_view OutcomeName(UpdateOutcome outcome);

/*
 * Reads the update settings, fetches the version file over HTTP and turns the reply into an
 * outcome and a message. CheckForUpdate validates the Url with WebHost first, so an unusable
 * address never reaches HttpGet. NoticeFromReply classifies the reply by error, status and first
 * line. OutcomeName gives each outcome a fixed text name.
 */
#include "app/main/UpdateCheck.h"

#include <algorithm>
#include <cctype>

#include "app/model/constants.h"
#include "platform/settings.h"

namespace {

// Lowers byte by byte through unsigned char, so bytes above 0x7F do not reach tolower as negative
// values.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

// The first line without its line end.
std::string_view FirstLine(std::string_view body) {
    // With no line end, find_first_of gives npos and substr keeps the whole body.
    return body.substr(0, body.find_first_of("\r\n"));
}

// At most kAnnouncedVersionLength characters (UTF-8 sequences are kept whole); control characters
// become '?', so that nothing in the reply steers the label.
std::string ShownVersion(std::string_view line) {
    std::string shown;
    std::size_t characters = 0;
    for (const char c : line) {
        // UTF-8 continuation bytes (10xxxxxx) are not counted, so a multibyte character counts
        // once and is copied whole. The count is tested before the increment, so the loop breaks
        // on the first lead byte after kAnnouncedVersionLength characters.
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!continuation && characters++ == kAnnouncedVersionLength) break;
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        shown += control ? '?' : c;
    }
    return shown;
}

} // namespace

UpdateSettings ReadUpdateSettings(const platform::Settings &settings) {
    UpdateSettings result;
    result.Url = settings.ReadString(kVexoUpdateKey, "Url").value_or("");
    const auto timeout = settings.ReadInteger(kVexoUpdateKey, "TimeoutMs");
    // A zero or negative timeout keeps the default from UpdateSettings.
    if (timeout && *timeout > 0) result.TimeoutMs = *timeout;
    result.DownloadPage = settings.ReadString(kVexoUpdateKey, "DownloadPage").value_or("");
    return result;
}

std::string WebHost(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) return {};
    const std::string scheme = Lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return {};
    std::string_view authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    // A bracketed address is returned without lowering; a missing ']' gives an empty host, which
    // callers treat as no address.
    if (authority.starts_with('[')) { // an IPv6 address
        const std::size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string() : std::string(authority.substr(1, close - 1));
    }
    return Lower(authority.substr(0, authority.find(':')));
}

UpdateNotice NoticeFromReply(const std::string &host, const platform::HttpReply &reply,
                             const std::string &downloadPage) {
    const std::string_view line = FirstLine(reply.Body);
    // Only a 2xx reply is the version file; an error page or a redirect that was not followed is not.
    // An empty file names no version: announcing "New Vexo software v" with nothing would be false.
    if (!reply.Error.empty() || reply.Status < 200 || reply.Status >= 300 || line.empty())
        return {UpdateOutcome::NoConnection, "No connection to " + host + " web site.", {}};
    // Exact match against SoftwareVersion; any other first line counts as a new version, whatever
    // its value.
    if (line == SoftwareVersion)
        return {UpdateOutcome::NoUpdate, "No new updates are available on TVN web site at this time.", {}};
    return {UpdateOutcome::NewVersion,
            "New Vexo software v" + ShownVersion(line) + " available at TVN web site.",
            WebHost(downloadPage).empty() ? std::string() : downloadPage};
}

UpdateNotice CheckForUpdate(const UpdateSettings &settings) {
    const std::string host = WebHost(settings.Url);
    // An empty host covers a missing Url, a scheme other than http or https, and an unclosed IPv6
    // bracket.
    if (host.empty())
        return {UpdateOutcome::NoAddress,
                "No usable address of the version file is set (an http or https address in the setting Url "
                "of " +
                    std::string(kVexoUpdateKey) + ").",
                {}};
    const platform::HttpReply reply = platform::HttpGet(settings.Url, kUpdateReplyCap, settings.TimeoutMs);
    return NoticeFromReply(host, reply, settings.DownloadPage);
}

std::string_view OutcomeName(UpdateOutcome outcome) {
    switch (outcome) {
    case UpdateOutcome::NoAddress:
        return "no-address";
    case UpdateOutcome::NoConnection:
        return "no-connection";
    case UpdateOutcome::NoUpdate:
        return "no-update";
    case UpdateOutcome::NewVersion:
        return "new-version";
    }
    // Reached only for a value outside the four enumerators, such as a cast integer.
    return "no-address";
}

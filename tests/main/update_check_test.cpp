// The update check's decisions and the about box's values, headless.
#include <gtest/gtest.h>

#include "app/main/AboutText.h"
#include "app/main/UpdateCheck.h"
#include "app/model/VexoTypes.h"
#include "platform/settings.h"
#include "tests/platform/temp_folder.h"

namespace {

const std::string kNoUpdate = "No new updates are available on TVN web site at this time.";
const std::string kPage = "https://tvn.example/download.html";

// The first line of a 200 reply is compared as it stands with the running version "2.24h": case
// and a trailing space count, and anything after the first line break is ignored. So
// "3.00\r\n2.24h\r\n" is news even though its second line matches. An empty first line or any
// other status gives NoConnection.
TEST(UpdateNotice, TheFirstLineOfAnOkReplyDecides) {
    struct Case {
        int status;
        std::string body;
        UpdateOutcome outcome;
        std::string text;
    };
    const Case cases[] = {
        {200, "2.24h\r\n", UpdateOutcome::NoUpdate, kNoUpdate},
        {200, "2.24h", UpdateOutcome::NoUpdate, kNoUpdate},
        {200, "2.24H", UpdateOutcome::NewVersion, "New Vexo software v2.24H available at TVN web site."},
        {200, "2.24h ", UpdateOutcome::NewVersion, "New Vexo software v2.24h  available at TVN web site."},
        {200, "<b>x</b>", UpdateOutcome::NewVersion,
         "New Vexo software v<b>x</b> available at TVN web site."},
        {200, "3.00\nmore", UpdateOutcome::NewVersion, "New Vexo software v3.00 available at TVN web site."},
        {200, "3.00\r\n2.24h\r\n", UpdateOutcome::NewVersion,
         "New Vexo software v3.00 available at TVN web site."},
        // Cut to 32 characters; control characters shown as '?'.
        {200, std::string(40, '9'), UpdateOutcome::NewVersion,
         "New Vexo software v" + std::string(32, '9') + " available at TVN web site."},
        {200, "3.0\x1b[2J", UpdateOutcome::NewVersion,
         "New Vexo software v3.0?[2J available at TVN web site."},
        // A failure is never announced as news.
        {200, "", UpdateOutcome::NoConnection, "No connection to tvn.example web site."},
        {200, "\r\n3.00", UpdateOutcome::NoConnection, "No connection to tvn.example web site."},
        {404, "2.24h", UpdateOutcome::NoConnection, "No connection to tvn.example web site."},
        {500, "3.00", UpdateOutcome::NoConnection, "No connection to tvn.example web site."},
        {302, "3.00", UpdateOutcome::NoConnection, "No connection to tvn.example web site."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body + " / " + std::to_string(c.status));
        // The reply's third field, its error text, is empty here; the host passed in is the name
        // the no-connection text shows.
        const UpdateNotice notice = NoticeFromReply("tvn.example", {c.status, c.body, {}}, kPage);
        EXPECT_EQ(notice.Outcome, c.outcome);
        EXPECT_EQ(notice.Text, c.text);
        // Only a new version carries the download page as its link.
        EXPECT_EQ(notice.Link, c.outcome == UpdateOutcome::NewVersion ? kPage : "");
    }
}

TEST(UpdateNotice, NoReplyIsNoConnectionAndTheLinkComesOnlyFromAWebAddress) {
    // Status 0 with an error text, as when nothing answers, is treated like a failed status.
    EXPECT_EQ(NoticeFromReply("127.0.0.1", {0, {}, "Connection refused"}, kPage).Text,
              "No connection to 127.0.0.1 web site.");
    // The download page is a setting; anything but a web address there gives no link.
    EXPECT_EQ(NoticeFromReply("h", {200, "3.00", {}}, "file:///etc/passwd").Link, "");
    EXPECT_EQ(NoticeFromReply("h", {200, "3.00", {}}, "").Link, "");
}

// Per these cases, the scheme is matched without regard to case and the host comes back in lower
// case. User info and port are dropped, as are the brackets around an IPv6 address, and a query
// ends the host. Any other scheme, a missing scheme or an empty host gives "".
TEST(UpdateNotice, OnlyHttpAndHttpsAddressesHaveAHost) {
    const std::pair<const char *, const char *> cases[] = {
        {"http://127.0.0.1:8080/english/vexo-version.txt", "127.0.0.1"},
        {"HTTPS://Updates.TVN.example/v.txt", "updates.tvn.example"},
        {"http://user:pw@host.example:81/v", "host.example"},
        {"http://[::1]:8080/v", "::1"},
        {"http://host.example?x=1", "host.example"},
        {"file:///etc/passwd", ""},
        {"ftp://host.example/v.txt", ""},
        {"host.example/v.txt", ""},
        {"http://", ""},
        {"", ""},
    };
    for (const auto &[url, host] : cases)
        EXPECT_EQ(WebHost(url), host) << url;
}

// Swaps the platform's HTTP getter for a recorder that always answers 200 "3.00\n", so no test
// reaches the network. TearDown puts the previous getter back for the tests that follow.
class UpdateCheckTest : public testing::Test {
  protected:
    void SetUp() override {
        // Each call's address, cap and time-out are kept, so a test can check what was fetched and
        // how often.
        previous_ = platform::SetHttpGetter([this](std::string_view url, std::size_t cap, int timeoutMs) {
            calls_.push_back({std::string(url), cap, timeoutMs});
            return platform::HttpReply{200, "3.00\n", {}};
        });
    }
    void TearDown() override { platform::SetHttpGetter(previous_); }

    struct Call {
        std::string url;
        std::size_t cap;
        int timeoutMs;
    };
    std::vector<Call> calls_;
    platform::HttpGetter previous_;
};

// A URL without a usable web host stops the check before any fetch.
TEST_F(UpdateCheckTest, NoUsableAddressContactsNothing) {
    for (const char *url : {"", "file:///etc/passwd", "ftp://127.0.0.1/v.txt", "http://"}) {
        SCOPED_TRACE(url);
        const UpdateNotice notice = CheckForUpdate({url, 10000, kPage});
        EXPECT_EQ(notice.Outcome, UpdateOutcome::NoAddress);
        EXPECT_NE(notice.Text.find("No usable address"), std::string::npos);
    }
    // Checked after the loop, so none of the four addresses reached the getter.
    EXPECT_TRUE(calls_.empty());
}

TEST_F(UpdateCheckTest, TheStoredAddressIsFetchedWithTheCapAndTheStoredTimeOut) {
    testing_support::TempFolder folder;
    platform::Settings settings(folder / "settings.ini");
    // With no stored time-out, 10000 ms is used.
    EXPECT_EQ(ReadUpdateSettings(settings).TimeoutMs, 10000); // nothing stored
    settings.WriteString(kVexoUpdateKey, "Url", "http://127.0.0.1:9/v.txt");
    settings.WriteString(kVexoUpdateKey, "DownloadPage", kPage);
    // Text, zero and negative values all fall back to the same 10000 ms.
    for (const char *bad : {"soon", "0", "-5"}) {
        settings.WriteString(kVexoUpdateKey, "TimeoutMs", bad);
        EXPECT_EQ(ReadUpdateSettings(settings).TimeoutMs, 10000) << bad;
    }
    settings.WriteInteger(kVexoUpdateKey, "TimeoutMs", 250);

    const UpdateNotice notice = CheckForUpdate(ReadUpdateSettings(settings));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].url, "http://127.0.0.1:9/v.txt");
    // The cap is not read from the settings: 4096 is passed whatever is stored.
    EXPECT_EQ(calls_[0].cap, 4096u);
    EXPECT_EQ(calls_[0].timeoutMs, 250);
    // The fake reply "3.00" differs from "2.24h", so it counts as news and links to the stored
    // page.
    EXPECT_EQ(notice.Outcome, UpdateOutcome::NewVersion);
    EXPECT_EQ(notice.Link, kPage);
}

// The IP core shows as major "." minor, with the minor padded to at least two digits (3,5 gives
// "3.05"; 0,255 gives "0.255"). It appears only when IpVersionValid is exactly 1, so 0 and 2 both
// give "?". The QLB version appears only while it is connected.
TEST(AboutBox, VersionsShowOnlyForAConnection) {
    struct Case {
        uint8_t valid, major, minor;
        bool qlbConnected;
        std::string ip, qlb;
    };
    const Case cases[] = {
        {1, 3, 5, true, "3.05", "3.07"},  {1, 3, 12, true, "3.12", "3.07"}, {1, 3, 0, true, "3.00", "3.07"},
        {1, 3, 10, true, "3.10", "3.07"}, {1, 0, 255, false, "0.255", "?"}, {0, 3, 5, false, "?", "?"},
        {2, 3, 5, true, "?", "3.07"},
    };
    for (const Case &c : cases) {
        ProjectType project;
        project.IpVersionValid = c.valid;
        project.IpVersion[0] = c.major;
        // A value that differs from both shown bytes makes any read of the middle byte show up in
        // the result.
        project.IpVersion[1] = 9; // the middle byte is not shown
        project.IpVersion[2] = c.minor;
        project.QlbVersion = "3.07";
        project.QlbConnected = c.qlbConnected ? 1 : 0;
        const AboutTexts texts = AboutBoxTexts(project);
        // The software version does not depend on the project.
        EXPECT_EQ(texts.Software, "2.24h");
        EXPECT_EQ(texts.IpCore, c.ip) << int(c.major) << "." << int(c.minor);
        EXPECT_EQ(texts.Qlb, c.qlb);
    }
}

} // namespace

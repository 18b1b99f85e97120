// The Help menu's about box and update notice, and the splash, under the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/main/RecentProjects.h"
#include "app/main/UpdateCheck.h"
#include "app/main/ui/AboutBox.h"
#include "app/main/ui/LogoForm.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/UpdateBox.h"
#include "app/model/vars.h"
#include "platform/http_get.h"
#include "platform/messages.h"
#include "tests/main/ui/main_window_fixture.h"

namespace {

// The download page stored with every update address; the update box's link carries it as its
// tooltip, which the new-version test compares with this string.
const std::string kPage = "https://tvn.example/download.html";

class HelpBoxesTest : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        // Builds and shows the main window without calling the base SetUp, so the update check
        // runs without any project opened by the fixture.
        form_ = std::make_unique<TMainForm>();
        form_->show();
        // Every update check goes through this getter. It records the requested address, notes
        // whether the version item is enabled at that moment, and returns reply_, which each test
        // sets beforehand. The getter it replaces is kept for TearDown.
        previous_ = platform::SetHttpGetter([this](std::string_view url, std::size_t, int) {
            urls_.emplace_back(url);
            // The item stays off while the check waits, so that a second click cannot nest a check.
            itemEnabledDuringCheck_ = Item("HelpVersionItem")->isEnabled();
            return reply_;
        });
    }
    void TearDown() override {
        // Restored before the base teardown, so that later tests do not see this fixture's getter.
        platform::SetHttpGetter(previous_);
        MainWindowFixture::TearDown();
    }
    QAction *Item(const char *name) const { return form_->findChild<QAction *>(name); }

    // Triggers `item`; `inspect` runs on the modal box that opens, which is then closed with its OK button.
    template <class Box> bool TriggerAndInspect(QAction *item, const std::function<void(Box &)> &inspect) {
        bool seen = false;
        // A zero-delay timer fires inside the modal box's own event loop once trigger opens the
        // box. If no modal box of type Box is active, the timer leaves `seen` false and does
        // nothing else.
        QTimer::singleShot(0, form_.get(), [&] {
            auto *box = qobject_cast<Box *>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            seen = true;
            inspect(*box);
            box->OKButton->click();
        });
        item->trigger();
        QApplication::processEvents(); // the timer fires now when no box opened, while `seen` lives
        return seen;
    }

    void StoreUpdateSettings(const std::string &url) {
        // The update check reads both values from the main settings: Url is fetched, and
        // DownloadPage becomes the link's tooltip.
        MainSettings().WriteString(kVexoUpdateKey, "Url", url);
        MainSettings().WriteString(kVexoUpdateKey, "DownloadPage", kPage);
    }

    platform::HttpGetter previous_;
    // Status 200 with a version line ending in CR LF, which the check must trim before comparing
    // versions.
    platform::HttpReply reply_{200, "3.00\r\n", {}};
    std::vector<std::string> urls_;
    // Starts true, so a test that expects false also fails if the getter was never called.
    bool itemEnabledDuringCheck_ = true;
};

TEST_F(HelpBoxesTest, AboutBoxShowsTheVersionsOfTheConnectionEachTimeItOpens) {
    ASSERT_TRUE(Item("HelpAboutItem")->isEnabled());
    EXPECT_TRUE(TriggerAndInspect<TAboutBox>(Item("HelpAboutItem"), [](TAboutBox &box) {
        EXPECT_EQ(box.windowTitle(), "About");
        // Before any connection, both connection versions show "?". The software version is the
        // running one.
        EXPECT_EQ(box.SoftwareVersionLabel->text(), "2.24h");
        EXPECT_EQ(box.IpVersionLabel->text(), "?");
        EXPECT_EQ(box.QlbVersionLabel->text(), "?");
    }));
    // IpVersion[0] = 3 and IpVersion[2] = 5 show as "3.05" once IpVersionValid is set, since the
    // box reads the settings anew each time it opens.
    ProjectSettings.IpVersion[0] = 3;
    ProjectSettings.IpVersion[2] = 5;
    ProjectSettings.IpVersionValid = 1;
    ProjectSettings.QlbVersion = "3.07";
    ProjectSettings.QlbConnected = 1;
    EXPECT_TRUE(TriggerAndInspect<TAboutBox>(Item("HelpAboutItem"), [](TAboutBox &box) {
        EXPECT_EQ(box.IpVersionLabel->text(), "3.05");
        EXPECT_EQ(box.QlbVersionLabel->text(), "3.07");
    }));
}

TEST_F(HelpBoxesTest, ANewVersionShowsAsPlainTextWithTheStoredLink) {
    StoreUpdateSettings("http://127.0.0.1:9/english/vexo-version.txt");
    // The reply's markup must appear verbatim: the label's PlainText format keeps the tags from
    // being rendered.
    reply_ = {200, "<b>3.00</b>\r\n", {}};
    EXPECT_TRUE(TriggerAndInspect<TUpdateBox>(Item("HelpVersionItem"), [](TUpdateBox &box) {
        EXPECT_EQ(box.windowTitle(), "Software updates information");
        EXPECT_EQ(box.VersionLabel->text(), "New Vexo software v<b>3.00</b> available at TVN web site.");
        EXPECT_EQ(box.VersionLabel->textFormat(), Qt::PlainText);
        EXPECT_TRUE(box.LinkLabel->isVisible());
        EXPECT_EQ(box.LinkLabel->text(), "Please use the following link:");
        EXPECT_TRUE(box.URLLabel->isVisible());
        EXPECT_EQ(box.URLLabel->toolTip().toStdString(), kPage);
    }));
    EXPECT_EQ(urls_, std::vector<std::string>{"http://127.0.0.1:9/english/vexo-version.txt"});
    // The item was disabled while the getter ran, and it is enabled again once the box has closed.
    EXPECT_FALSE(itemEnabledDuringCheck_);
    EXPECT_TRUE(Item("HelpVersionItem")->isEnabled());
    EXPECT_TRUE(messages_.Texts().empty());
}

TEST_F(HelpBoxesTest, TheRunningVersionHidesTheLink) {
    StoreUpdateSettings("http://127.0.0.1:9/v.txt");
    // A reply equal to the running version means no update, and the link labels stay hidden.
    reply_ = {200, "2.24h\r\n", {}};
    EXPECT_TRUE(TriggerAndInspect<TUpdateBox>(Item("HelpVersionItem"), [](TUpdateBox &box) {
        EXPECT_EQ(box.VersionLabel->text(), "No new updates are available on TVN web site at this time.");
        EXPECT_FALSE(box.LinkLabel->isVisible());
        EXPECT_FALSE(box.URLLabel->isVisible());
    }));
}

TEST_F(HelpBoxesTest, FailuresAreMessagesWithoutTheBox) {
    StoreUpdateSettings("http://127.0.0.1:9/v.txt");
    // Status 404 gives a warning naming the host taken from the stored address, and no update box
    // opens.
    reply_ = {404, "2.24h", {}};
    EXPECT_FALSE(TriggerAndInspect<TUpdateBox>(Item("HelpVersionItem"), [](TUpdateBox &) {}));
    // A file address is refused before any request, so the getter records no second address.
    StoreUpdateSettings("file:///etc/passwd");
    EXPECT_FALSE(TriggerAndInspect<TUpdateBox>(Item("HelpVersionItem"), [](TUpdateBox &) {}));

    const auto shown = messages_.Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "No connection to 127.0.0.1 web site.");
    EXPECT_EQ(shown[0].kind, platform::MessageKind::Warning);
    EXPECT_NE(shown[1].text.find("No usable address"), std::string::npos);
    EXPECT_EQ(urls_.size(), 1u); // the file address was never handed to the client
}

TEST_F(HelpBoxesTest, AWindowClosedDuringTheCheckGetsNoAnswer) {
    StoreUpdateSettings("http://127.0.0.1:9/v.txt");
    // The window closes during the request and the getter reports a failure; the closed window
    // shows neither a box nor a message.
    platform::SetHttpGetter([this](std::string_view, std::size_t, int) {
        form_->close();
        return platform::HttpReply{0, {}, "the application is quitting"};
    });
    EXPECT_FALSE(TriggerAndInspect<TUpdateBox>(Item("HelpVersionItem"), [](TUpdateBox &) {}));
    EXPECT_TRUE(messages_.Texts().empty());
}

TEST(LogoForm, ASplashOfItsOwnSizeOnTopThatIsGoneWhenItsTimeIsUp) {
    TLogoForm splash;
    // The splash has a fixed 512 by 239 size, no frame, and stays above other windows.
    EXPECT_EQ(splash.size(), QSize(512, 239));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    // Up while the wait serves events, and hidden when the wait returns to the start.
    bool shownDuringTheWait = false;
    // This timer can only fire while ShowAndWait(50) is serving events, so it sees the splash
    // while it is up.
    QTimer::singleShot(0, &splash, [&] { shownDuringTheWait = splash.isVisible(); });
    splash.ShowAndWait(50);
    EXPECT_TRUE(shownDuringTheWait);
    EXPECT_FALSE(splash.isVisible());
}

} // namespace

// The settings dialog opened from a memory window's "Auto refresh..." and from the Settings command,
// during a Run, during a step and while stopped. An OK that changes only the Auto Refresh page needs
// no reload: it stores the page and closes the dialog at every moment, and a Run goes on refreshing
// the view at its new period. An OK that changes the project refuses while a command runs, keeping
// the dialog and every change in it, and after the command has ended asks for the reload: Yes stores
// both, No neither.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <atomic>
#include <string>

#include "app/main/AutoRefresh.h"
#include "app/main/MainHooks.h"
#include "app/main/ProjectSession.h"
#include "app/main/ui/MainForm.h"
#include "app/main/ui/SettingsForm.h"
#include "app/model/vars.h"
#include "app/windows/ui/RamForm.h"
#include "app/windows/ui/SfrForm.h"
#include "app/windows/ui/XramForm.h"
#include "tests/main/ui/main_window_fixture.h"
#include "tests/support/refresh_clock.h"
#include "tests/support/wait_for.h"

namespace {

using main_test::ReadText;
using main_test::WaitFor;

// Where the dialog is opened from, and the entry of the view it shows.
enum class Opener { RamPopup, XramPopup, SfrPopup, SettingsCommand };
enum class Moment { Run, Step, Stopped };

struct Origin {
    const char *name;
    Opener opener;
    AutoRefreshIndex entry;
};

const Origin Origins[] = {
    {"internal memory window", Opener::RamPopup, AR_IDM},
    {"external memory window", Opener::XramPopup, AR_XDM},
    {"SFR window", Opener::SfrPopup, AR_SFR},
    {"Settings command", Opener::SettingsCommand, AR_BANK0},
};

const char *MomentName(Moment moment) {
    return moment == Moment::Run ? "during a Run" : moment == Moment::Step ? "during a step" : "stopped";
}

// The period the test stores: none of the entries starts with it.
constexpr int NewPeriod = 3;

class SettingsDuringRun : public main_test::MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenDemo());
        // Every reading finds a second gone: a view on is due at the Run's next refresh.
        SetRefreshClock(testing_support::SecondPerReading);
        for (int entry : {AR_IDM, AR_XDM, AR_SFR, AR_BANK0}) {
            const auto update = MainHooks.AutoRefreshViews[size_t(entry)];
            MainHooks.AutoRefreshViews[size_t(entry)] = [this, entry, update] {
                ++refreshes_[entry];
                if (update) update();
            };
        }
    }
    void TearDown() override {
        SetRefreshClock(nullptr);
        MainWindowFixture::TearDown();
    }

    // The dialog as the user opens it at `moment`: from a memory window's popup once the command runs,
    // or by the Settings command, which a running command disables, before it starts.
    TSettingsForm *OpenAt(Opener opener, Moment moment) {
        if (opener == Opener::SettingsCommand) {
            form_->Action(CTL_SETTINGS)->trigger();
            Begin(moment);
            return SettingsForm();
        }
        const WindowKind kind = opener == Opener::RamPopup    ? WK_RAM
                                : opener == Opener::XramPopup ? WK_XRAM
                                                              : WK_SFR;
        if (!WindowOpenFlag(kind)) form_->OpenWindow(kind);
        Begin(moment);
        TMemoryForm *window = nullptr;
        if (opener == Opener::RamPopup) window = form_->findChild<TRamForm *>();
        if (opener == Opener::XramPopup) window = form_->findChild<TXramForm *>();
        if (opener == Opener::SfrPopup) window = form_->findChild<TSfrForm *>();
        if (window == nullptr) return nullptr;
        QMenu *popup = window->PopupMenu();
        QAction *item = popup->findChild<QAction *>("AutoRefreshItem");
        if (item == nullptr || !item->isEnabled()) return nullptr;
        item->trigger();
        popup->close();
        return SettingsForm();
    }

    // A Run of the demo, which ends in an endless loop, or a step whose end waits for the main thread
    // (the test serves no event meanwhile): either way a command runs.
    void Begin(Moment moment) {
        if (moment == Moment::Stopped) return;
        form_->Action(moment == Moment::Run ? CTL_RUN : CTL_STEP_INTO)->trigger();
        EXPECT_TRUE(CommandRunning());
    }
    void End(Moment moment) {
        if (moment == Moment::Run) form_->Action(CTL_STOP)->trigger();
        ASSERT_TRUE(WaitFor([] { return !CommandRunning(); }));
    }

    static void TickEntry(TSettingsForm *settings, AutoRefreshIndex entry) {
        settings->SettingsPages->setCurrentIndex(3);
        settings->AutoRefreshChecks[entry]->click();
        settings->AutoRefreshSpins[entry]->setValue(NewPeriod);
    }
    static void ChooseCore(TSettingsForm *settings, const char *name) {
        const int index = settings->CpuListComboBox->findText(name);
        ASSERT_GE(index, 0);
        settings->CpuListComboBox->setCurrentIndex(index);
        emit settings->CpuListComboBox->activated(index);
    }
    static bool Stored(AutoRefreshIndex entry) {
        return AutoRefreshEntry(entry).Enabled && AutoRefreshEntry(entry).Period == NewPeriod;
    }

    void OnlyAutoRefresh(const Origin &origin, Moment moment);
    void WithProjectChange(const Origin &origin, Moment moment, bool yes);

    std::atomic<int> refreshes_[AR_COUNT] = {};
};

// Only the Auto Refresh page changed: no question, the dialog closes, the page is stored, and a Run
// shows the view at its next refresh.
void SettingsDuringRun::OnlyAutoRefresh(const Origin &origin, Moment moment) {
    const std::string file = ReadText(scratch_.project());
    const uint64_t session = ProjectSession;
    SetAutoRefreshEntry(origin.entry, {false, 5.0});
    messages_.Clear();
    TSettingsForm *settings = OpenAt(origin.opener, moment);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->SettingsPages->currentIndex(), origin.opener == Opener::SettingsCommand ? 0 : 3);
    TickEntry(settings, origin.entry);
    const int before = refreshes_[origin.entry];
    settings->OKButton->click();
    ASSERT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
    ASSERT_EQ(SettingsForm(), nullptr);
    ASSERT_TRUE(Stored(origin.entry));
    if (moment == Moment::Run) {
        EXPECT_TRUE(WaitFor([&] { return refreshes_[origin.entry] > before; }));
        EXPECT_TRUE(CommandRunning());
    }
    ASSERT_NO_FATAL_FAILURE(End(moment));
    EXPECT_TRUE(Stored(origin.entry));
    EXPECT_FALSE(SettingsWinOpen);
    // No reload on the way.
    EXPECT_EQ(ProjectSession, session);
    EXPECT_EQ(ReadText(scratch_.project()), file);
}

// The core changed with the Auto Refresh page: refused while a command runs (nothing stored, the dialog
// and its changes kept), asked once the command has ended; Yes stores both, No neither.
void SettingsDuringRun::WithProjectChange(const Origin &origin, Moment moment, bool yes) {
    const std::string demo = ReadText(scratch_.project());
    SetAutoRefreshEntry(origin.entry, {false, 5.0});
    const std::string core = ProjectSettings.CpuName;
    ASSERT_NE(core, "GARRET");
    messages_.Clear();
    TSettingsForm *settings = OpenAt(origin.opener, moment);
    ASSERT_NE(settings, nullptr);
    TickEntry(settings, origin.entry);
    ASSERT_NO_FATAL_FAILURE(ChooseCore(settings, "GARRET"));
    if (moment != Moment::Stopped) {
        settings->OKButton->click();
        ASSERT_EQ(messages_.Texts().size(), 1u);
        EXPECT_EQ(messages_.Texts()[0], SettingsBusyText);
        EXPECT_EQ(SettingsForm(), settings);
        EXPECT_FALSE(AutoRefreshEntry(origin.entry).Enabled);
        ASSERT_NO_FATAL_FAILURE(End(moment));
        EXPECT_EQ(settings->CpuListComboBox->currentText(), "GARRET");
        EXPECT_TRUE(settings->AutoRefreshChecks[origin.entry]->isChecked());
        messages_.Clear();
    }
    messages_.Answer(yes ? platform::MessageAnswer::Yes : platform::MessageAnswer::No);
    settings->OKButton->click();
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_EQ(messages_.Texts()[0], ReloadQuestion);
    ASSERT_TRUE(WaitFor([] { return SettingsForm() == nullptr && ProjectReady() && !CommandRunning(); }));
    EXPECT_EQ(ProjectSettings.CpuName, yes ? "GARRET" : core);
    EXPECT_EQ(Stored(origin.entry), yes);
    // The demo with its own core for the next case.
    main_test::WriteText(scratch_.project(), demo);
    ASSERT_NO_FATAL_FAILURE(Open(scratch_.project()));
}

TEST_F(SettingsDuringRun, OkRefusesOnlyAChangeThatNeedsAReload) {
    testing_support::HangGuard guard;
    for (const Origin &origin : Origins)
        for (const Moment moment : {Moment::Run, Moment::Step, Moment::Stopped}) {
            const std::string where = std::string(origin.name) + ", " + MomentName(moment);
            {
                SCOPED_TRACE(where + ", only the Auto Refresh page");
                ASSERT_NO_FATAL_FAILURE(OnlyAutoRefresh(origin, moment));
            }
            for (const bool yes : {true, false}) {
                SCOPED_TRACE(where + ", the core changed, " + (yes ? "Yes" : "No"));
                ASSERT_NO_FATAL_FAILURE(WithProjectChange(origin, moment, yes));
            }
        }
}

} // namespace

// The peripheral dialogs' life cycle behind the host's menu, update and kill functions, and the helpers
// their handlers write registers with.
#include "agsi/dialoghelpers.h"
#include "agsi/dialogs.h"
#include "agsi/plugin.h"
#include "tests/support/agsihost/agsihost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using agsi::DialogClass;

// Without a toolkit (no QApplication in the host), the library opens no dialog and nothing breaks.
TEST(DialogsWithoutToolkit, StayClosedInEveryBuild) {
    for (PluginBuild build : {PluginBuild::Esker, PluginBuild::Brenna, PluginBuild::Arvel,
                              PluginBuild::Dunmere, PluginBuild::Corrin}) {
        SCOPED_TRACE(AgsiTestHost::BuildName(build));
        AgsiTestHost host;
        ASSERT_TRUE(host.Load(build));
        ASSERT_EQ(host.Init(""), 1u);
        // Clearing the calls made by initialisation leaves only those of the dialog cycle for the
        // final emptiness check.
        host.calls.clear();
        for (const auto &m : host.menu) {
            // Only item entries are exercised; every other kind of menu entry is skipped.
            if (m.kind != AGSI_MENU_ITEM) continue;
            m.entry->toggle(m.entry);
            EXPECT_EQ(m.entry->state->window, 0u) << m.text;
            m.entry->state->update();
            m.entry->state->kill(m.entry->state);
            m.entry->toggle(m.entry);
            EXPECT_EQ(m.entry->state->window, 0u) << m.text;
            // No window was ever opened, so closing had no rectangle to keep and the saved place
            // stays at -1.
            EXPECT_EQ(m.entry->state->left, -1) << m.text;
        }
        EXPECT_TRUE(host.calls.empty());
        EXPECT_TRUE(host.violations.empty());
    }
}

// A toolkit of fake windows that records what the framework asks of them.
struct FakeWindow;
// The ordered log of what the fake toolkit and its windows were asked to do, compared whole by the
// tests and cleared in the fixture's SetUp.
std::vector<std::string> Events;
// Set by each new window and cleared when that window is destroyed, so a null here tells a test
// that the dialog closed.
FakeWindow *LastWindow = nullptr;
// When set, the factory returns null, as a toolkit that cannot make the window would.
bool RefuseToCreate = false;

struct FakeWindow : agsi::DialogWindow {
    explicit FakeWindow(DialogClass d) : dialog(d) { LastWindow = this; }
    ~FakeWindow() override {
        Events.push_back("destroyed");
        // The pointer is cleared only if it still names this window, so destroying an older window
        // leaves a newer one reachable.
        if (LastWindow == this) LastWindow = nullptr;
    }
    // The handle is the object's own address, so a test can compare a state's window with
    // LastWindow->Handle().
    AgsiWindow Handle() const override { return reinterpret_cast<AgsiWindow>(this); }
    void SetUp() override { Events.push_back("setup"); }
    void MoveTo(int32_t l, int32_t t) override {
        Events.push_back("move " + std::to_string(l) + "," + std::to_string(t));
        // Width and height are kept: the default {10, 20, 210, 120} moved to 300,400 becomes {300,
        // 400, 500, 500}.
        rect = {l, t, l + rect.right - rect.left, t + rect.bottom - rect.top};
    }
    void SetCaption(const std::string &c) override { Events.push_back("caption " + c); }
    void Refresh() override { Events.push_back("refresh"); }
    agsi::DialogRect Rect() const override { return rect; }
    void Show() override { Events.push_back("show"); }

    DialogClass dialog;
    // This default place is what a dialog keeps when it is closed without being moved, as the
    // Uart0 test's left of 10 shows.
    agsi::DialogRect rect{10, 20, 210, 120};
};

// Only the factory is given; the toolkit's other two members are left null.
const agsi::DialogToolkit FakeToolkit = {
    [](DialogClass dialog, const PeripheralMenuEntry &) -> std::unique_ptr<agsi::DialogWindow> {
        if (RefuseToCreate) return nullptr;
        Events.push_back("create");
        return std::make_unique<FakeWindow>(dialog);
    },
    nullptr, nullptr};

class DialogFramework : public ::testing::Test {
  protected:
    // Every test starts with an empty log and the fake toolkit installed before any dialog can
    // open.
    void SetUp() override {
        Events.clear();
        RefuseToCreate = false;
        agsi::InstallDialogToolkit(&FakeToolkit);
    }
    void TearDown() override {
        // The entry states are shared library objects, so each dialog class is killed and its
        // place reset to -1; otherwise an open window or a saved place would carry into the next
        // test.
        for (int d = 0; d < static_cast<int>(DialogClass::Count); ++d) {
            const PeripheralMenuEntry *e = agsi::InfoOf(DialogClass(d)).entry;
            e->state->kill(e->state);
            e->state->left = e->state->top = e->state->right = e->state->bottom = -1;
        }
        // Removing the toolkit again leaves later tests, such as the one without a toolkit, with
        // none installed.
        agsi::InstallDialogToolkit(nullptr);
        EXPECT_TRUE(host.violations.empty());
    }
    void Init(PluginBuild build) {
        // The library's entry is called in-process with the test host's exports module, rather
        // than through a loaded build.
        AgsiInitRecord record{host.exportsModule(), 0, 0, "", 0};
        ASSERT_EQ(agsi::Entry(build, AGSI_INIT, &record), 1u);
    }
    AgsiTestHost host;
};

TEST_F(DialogFramework, OpensSetsCaptionAndRefreshesThenClosesThroughTheToggle) {
    Init(PluginBuild::Esker);
    const PeripheralMenuEntry *entry = &agsi::Timer0Entry;
    // The first toggle opens the dialog. No place is saved yet, so no move comes between create
    // and setup.
    entry->toggle(entry);
    ASSERT_NE(LastWindow, nullptr);
    EXPECT_EQ(entry->state->window, LastWindow->Handle());
    EXPECT_EQ(agsi::OpenDialog(DialogClass::Timer0), LastWindow);
    EXPECT_EQ(Events, (std::vector<std::string>{"create", "setup", "caption Brenna - Timer/Counter 0",
                                                "refresh", "show"}));

    Events.clear();
    // An update on an open dialog only refreshes it.
    entry->state->update();
    EXPECT_EQ(Events, std::vector<std::string>{"refresh"});

    Events.clear();
    // The dialog is given a new rectangle so that closing it has this place to save.
    LastWindow->rect = {300, 400, 500, 450};
    entry->toggle(entry); // open: the toggle closes it
    EXPECT_EQ(Events, std::vector<std::string>{"destroyed"});
    EXPECT_EQ(entry->state->window, 0u);
    EXPECT_EQ(agsi::OpenDialog(DialogClass::Timer0), nullptr);
    EXPECT_EQ(entry->state->left, 300);
    EXPECT_EQ(entry->state->top, 400);
    EXPECT_EQ(entry->state->right, 500);
    EXPECT_EQ(entry->state->bottom, 450);

    // Reopened where it was closed.
    Events.clear();
    entry->toggle(entry);
    // With a place saved, the window is moved to its left and top after it is created and before
    // it is set up.
    EXPECT_EQ(Events, (std::vector<std::string>{"create", "move 300,400", "setup",
                                                "caption Brenna - Timer/Counter 0", "refresh", "show"}));
}

TEST_F(DialogFramework, CaptionsFollowTheBuild) {
    const struct {
        PluginBuild build;
        DialogClass dialog;
        const char *caption; // null: the resource caption stays
    } cases[] = {
        {PluginBuild::Esker, DialogClass::DClock, "Brenna - DClock"},
        {PluginBuild::Brenna, DialogClass::Timer0, "Brenna - Timer/Counter 0"},
        {PluginBuild::Arvel, DialogClass::Pmu, "Arvel - PMU"},
        {PluginBuild::Corrin, DialogClass::ExtInt, "Corrin - External Interrupts"},
        {PluginBuild::Esker, DialogClass::I2cm, "Brenna - I2C Master"},
        {PluginBuild::Dunmere, DialogClass::Timer0, nullptr},
        {PluginBuild::Dunmere, DialogClass::I2cs, nullptr},
    };
    for (const auto &c : cases) {
        Init(c.build);
        Events.clear();
        const PeripheralMenuEntry *entry = agsi::InfoOf(c.dialog).entry;
        entry->toggle(entry);
        const std::vector<std::string> expected =
            c.caption ? std::vector<std::string>{"create", "setup", std::string("caption ") + c.caption,
                                                 "refresh", "show"}
                      : std::vector<std::string>{"create", "setup", "refresh", "show"};
        // Timer0 is opened in two cases, and a kill keeps the dialog's place, so a reopened dialog
        // also logs a move. Moves are dropped before comparing.
        std::erase_if(Events, [](const std::string &e) { return e.starts_with("move"); }); // reopened
        EXPECT_EQ(Events, expected) << agsi::InfoOf(c.dialog).className;
        // Killing the dialog closes it, so each case starts with its dialog closed.
        entry->state->kill(entry->state);
    }
}

TEST_F(DialogFramework, KillClosesAnOpenDialogAndClearsOpenAndWindow) {
    Init(PluginBuild::Brenna);
    PeripheralDialogState *state = agsi::Uart0Entry.state;
    // Update and kill on a closed dialog log nothing.
    state->update(); // closed: nothing to do
    state->kill(state);
    EXPECT_TRUE(Events.empty());

    agsi::Uart0Entry.toggle(&agsi::Uart0Entry);
    // Kill must clear this flag along with the window.
    state->open = 1; // the host marks it open
    Events.clear();
    state->kill(state);
    EXPECT_EQ(Events, std::vector<std::string>{"destroyed"});
    EXPECT_EQ(state->open, 0u);
    EXPECT_EQ(state->window, 0u);
    EXPECT_EQ(state->left, 10); // its place is kept
    state->update();
    // An update after the kill adds nothing to the log.
    EXPECT_EQ(Events, std::vector<std::string>{"destroyed"});
}

TEST_F(DialogFramework, TheUserClosingKeepsThePlaceAndActivationTellsTheHost) {
    Init(PluginBuild::Arvel);
    agsi::PmuEntry.toggle(&agsi::PmuEntry);
    ASSERT_NE(LastWindow, nullptr);
    const AgsiWindow handle = LastWindow->Handle();
    // Activation hands the host the window's handle and deactivation hands it 0, giving the two
    // focus changes.
    agsi::DialogActivated(DialogClass::Pmu, true);
    agsi::DialogActivated(DialogClass::Pmu, false);
    EXPECT_EQ(host.focusChanges, (std::vector<AgsiWindow>{handle, 0}));
    LastWindow->rect = {1, 2, 3, 4};
    // A close by the user saves the rectangle, just as the toggle does.
    agsi::DialogClosedByUser(DialogClass::Pmu);
    EXPECT_EQ(agsi::PmuEntry.state->window, 0u);
    EXPECT_EQ(agsi::PmuEntry.state->left, 1);
    EXPECT_EQ(agsi::PmuEntry.state->bottom, 4);
    agsi::DialogActivated(DialogClass::Pmu, true); // closed: nothing
    EXPECT_EQ(host.focusChanges.size(), 2u);
}

TEST_F(DialogFramework, AWindowThatCannotBeCreatedLeavesTheDialogClosed) {
    Init(PluginBuild::Esker);
    RefuseToCreate = true;
    agsi::SpiEntry.toggle(&agsi::SpiEntry);
    EXPECT_EQ(agsi::SpiEntry.state->window, 0u);
    EXPECT_EQ(agsi::OpenDialog(DialogClass::Spi), nullptr);
    agsi::SpiEntry.state->update();
    agsi::SpiEntry.state->kill(agsi::SpiEntry.state);
    // Nothing is logged: there is no create, and neither update nor kill finds a window to act on.
    EXPECT_TRUE(Events.empty());
}

// The helpers the dialogs' handlers write registers with, against the test host.
struct Field : agsi::EditField {
    std::string text;
    std::string Text() const override { return text; }
    void SetText(const std::string &t) override { text = t; }
};

class Helpers : public ::testing::Test {
  protected:
    void SetUp() override {
        // The Esker build is initialised in-process, and the calls and writes made by
        // initialisation are cleared, so each test sees only its helper's own.
        AgsiInitRecord record{host.exportsModule(), 0, 0, "", 0};
        ASSERT_EQ(agsi::Entry(PluginBuild::Esker, AGSI_INIT, &record), 1u);
        host.calls.clear();
        host.writes.clear();
    }
    void TearDown() override { EXPECT_TRUE(host.violations.empty()); }
    AgsiTestHost host;
};

TEST_F(Helpers, EditToSfrPairWritesLowThenHighAndNothingAfterARefusal) {
    host.SetSfr(0xCA, 0x34);
    host.SetSfr(0xCB, 0x12);
    Field field;
    field.text = "0xBEEF";
    // 0xBEEF is split into 0xEF, written to 0xCA first, and 0xBE, written to 0xCB after it.
    EXPECT_EQ(agsi::EditToSfrPair(field, 0xCA, 0xCB), 1);
    ASSERT_EQ(host.writes.size(), 2u);
    EXPECT_EQ(host.writes[0].target, 0xCAu);
    EXPECT_EQ(host.writes[0].value, 0xEFu);
    EXPECT_EQ(host.writes[1].target, 0xCBu);
    EXPECT_EQ(host.writes[1].value, 0xBEu);
    EXPECT_EQ(field.text, "0xBEEF");

    host.writes.clear();
    field.text = "70000";
    // 70000 is above 0xFFFF, so it is refused with -1, nothing is written, and the field is reset
    // from the registers, which still hold 0xBEEF.
    EXPECT_EQ(agsi::EditToSfrPair(field, 0xCA, 0xCB), -1);
    EXPECT_TRUE(host.writes.empty());
    EXPECT_EQ(field.text, "0xBEEF"); // the registers' value, shown again
}

TEST_F(Helpers, EditToSfrAndBits) {
    host.SetSfr(0x8C, 0x77);
    Field field;
    // A trailing h is read as hexadecimal, so "12h" writes 0x12.
    field.text = "12h";
    EXPECT_EQ(agsi::EditToSfr(field, 0x8C), 1);
    EXPECT_EQ(host.Sfr(0x8C), 0x12);
    field.text = "nonsense";
    EXPECT_EQ(agsi::EditToSfr(field, 0x8C), -1);
    // After the refusal, the field shows the register's current value in 0x form.
    EXPECT_EQ(field.text, "0x12");

    // Only the masked bit changes: 0x88 goes to 0x10 and back to 0x00.
    EXPECT_EQ(agsi::SetSfrBit(0x88, 0x10, true), 1);
    EXPECT_EQ(host.Sfr(0x88), 0x10);
    EXPECT_EQ(agsi::SetSfrBit(0x88, 0x10, false), 1);
    EXPECT_EQ(host.Sfr(0x88), 0x00);

    host.UserWriteVtr("EXTINT", 0x7F);
    // Clearing bit 0x04 of 0x7F gives 0x7B, and then setting bit 0x80 gives 0xFB.
    EXPECT_EQ(agsi::SetVtrBit(agsi::Vtr::EXTINT, 0x04, false), 1);
    EXPECT_EQ(host.Vtr("EXTINT"), 0x7Bu);
    EXPECT_EQ(agsi::SetVtrBit(agsi::Vtr::EXTINT, 0x80, true), 1);
    EXPECT_EQ(host.Vtr("EXTINT"), 0xFBu);
}

TEST_F(Helpers, PortPinsDrivenLowAsOutputsCannotBeChanged) {
    // Port 0x90 holds 0xF0, so pins 4 to 7 are high and pins 0 to 3 are low.
    host.SetSfr(0x90, 0xF0);
    // Pins that are high pass with 0, and no update of the host's windows is asked for.
    EXPECT_EQ(agsi::CheckPortPin(0x90, 0x10), 0);
    EXPECT_EQ(agsi::CheckPortPins(0x90, 0xF0), 0);
    EXPECT_EQ(host.updateWindowsCalls, 0);
    // Any low pin in the mask gives -1 and one update of the host's windows, so the two refusals
    // make two updates.
    EXPECT_EQ(agsi::CheckPortPin(0x90, 0x01), -1);
    EXPECT_EQ(agsi::CheckPortPins(0x90, 0xF1), -1);
    EXPECT_EQ(host.updateWindowsCalls, 2);
}

// The rewrite goes through memory and the SFR interface in this order, and a watch that calls it again
// from inside its own write does nothing.
// PCON: no model watches it, so the calls are the helper's own.
void RewritePconAgain() {
    // A watch that calls the helper again from inside the write the helper itself makes.
    agsi::WriteSfrAndRefresh(0x87);
}

TEST_F(Helpers, WriteSfrAndRefreshRunsOnceEvenWhenAWatchCallsItAgain) {
    host.SetSfr(0x87, 0x5A);
    ASSERT_EQ(host.SetWatchOnSFR(0x87, RewritePconAgain, AGSI_WRITE), 1);
    host.calls.clear();
    agsi::WriteSfrAndRefresh(0x87);
    // The nested call from the watch adds no call, so the host sees the helper's sequence only
    // once.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"AgsiReadSFR", "AgsiWriteMemory", "AgsiReadMemory",
                                                    "AgsiWriteSFR", "AgsiUpdateWindows"}));
    // The register is written back with its own value, so 0x5A is unchanged.
    EXPECT_EQ(host.Sfr(0x87), 0x5A);
    EXPECT_EQ(host.updateWindowsCalls, 1);
}

} // namespace

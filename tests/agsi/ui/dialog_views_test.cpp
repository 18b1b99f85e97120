// The plug-in libraries' dialogs as Qt windows (offscreen): opened from the menu under each build's caption,
// typed entries and their boxes, Escape, Enter, the saved place, the kill function, "-h", and a run with
// every dialog open.
#include "tests/agsi/ui/openhost.h"

#include <QKeyEvent>

#include <algorithm>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace {

const PluginBuild AllBuilds[] = {PluginBuild::Esker, PluginBuild::Brenna, PluginBuild::Arvel,
                                 PluginBuild::Dunmere, PluginBuild::Corrin};

// Sends only a key press, with no release, and sends it straight to the dialog, so the dialog's
// key handling has run by the time Press returns.
void Press(QWidget *dialog, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(dialog, &press);
}

// Each case pairs a menu text with the dialog's resource, which the dialog carries as its object
// name, and with its caption. The Esker rows expect Brenna captions.
TEST(DialogViews, OpenedFromTheMenuUnderEachBuildsCaptionAndTakingTypedBytes) {
    const struct {
        PluginBuild build;
        const char *menu;
        uint32_t resource;
        const char *caption;
    } cases[] = {
        {PluginBuild::Esker, "Timer &0", 107, "Brenna - Timer/Counter 0"},
        {PluginBuild::Brenna, "Timer &0", 107, "Brenna - Timer/Counter 0"},
        {PluginBuild::Arvel, "Timer &0", 107, "Arvel - Timer/Counter 0"},
        {PluginBuild::Dunmere, "Timer &0", 107, "Timer/Counter 0"},
        {PluginBuild::Corrin, "&Power Management Unit", 115, "Corrin - PMU"},
        {PluginBuild::Esker, "&Main clock", 120, "Brenna - DClock"},
        {PluginBuild::Dunmere, "I2C&S", 118, "I2C Bus Controller - Slave"},
    };
    for (const auto &c : cases) {
        // The trace names the build and menu item, so a failure shows which case it came from.
        SCOPED_TRACE(std::string(AgsiTestHost::BuildName(c.build)) + " " + c.menu);
        OpenHost h(c.build);
        ASSERT_TRUE(h.ok);
        // The answerer is installed before the dialog opens, so every message box raised by a
        // typed entry is closed with OK and its title is recorded in texts.
        BoxAnswerer boxes;
        const PeripheralMenuEntry *entry = h.Entry(c.menu);
        ASSERT_NE(entry, nullptr);
        entry->toggle(entry);
        QWidget *dialog = OpenHost::Dialog(c.resource);
        ASSERT_NE(dialog, nullptr);
        // The entry's state holds the dialog widget's pointer as its window handle.
        EXPECT_EQ(entry->state->window, reinterpret_cast<AgsiWindow>(dialog));
        EXPECT_EQ(dialog->windowTitle().toStdString(), c.caption);
        // Only the timer 0 dialog, resource 107, goes on to the typed-entry checks on edit 3063.
        if (c.resource != 107) continue;

        // Type sets the text and then sends a focus-out, which commits it. "12h" is read as hex,
        // so SFR 0x8C becomes 0x12 and the edit is rewritten as "0x12".
        OpenHost::Type(dialog, 3063, "12h");
        EXPECT_EQ(h.host->Sfr(0x8C), 0x12);
        EXPECT_EQ(OpenHost::Text(dialog, 3063), "0x12");
        // 256 does not fit in a byte. The box titled "Out of range" is raised, the edit falls back
        // to its last good text, and the SFR keeps 0x12.
        OpenHost::Type(dialog, 3063, "256");
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Out of range"});
        EXPECT_EQ(OpenHost::Text(dialog, 3063), "0x12");
        EXPECT_EQ(h.host->Sfr(0x8C), 0x12);
        EXPECT_TRUE(h.host->violations.empty());
    }
}

TEST(DialogViews, EscapeClosesEnterDoesNothingAndTheDialogReopensWhereItWas) {
    OpenHost h(PluginBuild::Brenna);
    ASSERT_TRUE(h.ok);
    const PeripheralMenuEntry *entry = h.Entry("Uart &1");
    entry->toggle(entry);
    QWidget *dialog = OpenHost::Dialog(111);
    ASSERT_NE(dialog, nullptr);
    // The dialog is moved before closing, so the later checks can tell the saved place from the
    // opening place.
    dialog->move(150, 170);
    Press(dialog, Qt::Key_Return);
    EXPECT_NE(entry->state->window, 0u);
    EXPECT_TRUE(dialog->isVisible());

    // Escape closes the dialog. processEvents lets the deferred close and deletion finish before
    // the state is checked.
    Press(dialog, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(entry->state->window, 0u);
    EXPECT_EQ(OpenHost::Dialog(111), nullptr);
    // The saved left and top are the frame's 150,170, and the right edge lies past the left.
    EXPECT_EQ(entry->state->left, 150);
    EXPECT_EQ(entry->state->top, 170);
    EXPECT_GT(entry->state->right, 150);

    entry->toggle(entry);
    dialog = OpenHost::Dialog(111);
    ASSERT_NE(dialog, nullptr);
    // Toggling again reopens the dialog at the saved corner.
    EXPECT_EQ(dialog->frameGeometry().topLeft(), QPoint(150, 170));
}

TEST(DialogViews, TheKillFunctionAndTogglesInOneTurnLeaveNothingBehind) {
    OpenHost h(PluginBuild::Esker);
    ASSERT_TRUE(h.ok);
    const PeripheralMenuEntry *entry = h.Entry("I2C&S");
    entry->toggle(entry);
    ASSERT_NE(OpenHost::Dialog(118), nullptr);
    // Setting open to 1 marks the entry as the host would. kill must clear both that mark and the
    // window handle.
    entry->state->open = 1; // the host's mark
    entry->state->kill(entry->state);
    EXPECT_EQ(entry->state->open, 0u);
    EXPECT_EQ(entry->state->window, 0u);
    // update on a closed dialog must do nothing.
    entry->state->update(); // closed: nothing to do
    QApplication::processEvents();
    EXPECT_EQ(OpenHost::Dialog(118), nullptr);

    // Four toggles in one turn, with no event processing between them, open, close, open and close
    // the dialog. After the queued events run, no dialog remains.
    entry->toggle(entry);
    entry->toggle(entry);
    entry->toggle(entry);
    entry->toggle(entry);
    QApplication::processEvents();
    EXPECT_EQ(entry->state->window, 0u);
    EXPECT_EQ(OpenHost::Dialog(118), nullptr);
}

TEST(DialogViews, KillResetAndEscapeWhileABoxIsUp) {
    OpenHost h(PluginBuild::Esker);
    ASSERT_TRUE(h.ok);
    BoxAnswerer boxes;
    const PeripheralMenuEntry *entry = h.Entry("Timer &1");
    entry->toggle(entry);
    QWidget *dialog = OpenHost::Dialog(103);
    ASSERT_NE(dialog, nullptr);
    // onBox runs while the box is still up. It presses Escape, resets the host and kills the
    // dialog, and only after that is the box answered.
    boxes.onBox = [&] {
        Press(dialog, Qt::Key_Escape);
        h.host->HostReset();
        entry->state->kill(entry->state);
    };
    // "0x" has no digits, so it raises "Invalid number", and the dialog is torn down beneath the
    // box.
    OpenHost::Type(dialog, 2029, "0x");
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Invalid number"});
    EXPECT_EQ(entry->state->window, 0u);
    EXPECT_EQ(OpenHost::Dialog(103), nullptr);
}

TEST(DialogViews, OptionHDisablesThePinBoxes) {
    OpenHost h(PluginBuild::Esker, "-h");
    ASSERT_TRUE(h.ok);
    // With "-h" the main clock entry is missing from the menu. Each listed control id below must
    // be disabled in its dialog.
    EXPECT_EQ(h.Entry("&Main clock"), nullptr);
    const std::pair<const char *, std::vector<int>> pins[] = {{"Timer &0", {3055, 3059}},
                                                              {"Timer &1", {2001, 2033}},
                                                              {"&SPI", {3213}},
                                                              {"&External Interrupts", {3158, 3167}}};
    for (const auto &[text, ids] : pins) {
        const PeripheralMenuEntry *entry = h.Entry(text);
        entry->toggle(entry);
        QWidget *dialog = OpenHost::Dialog(entry->resource);
        ASSERT_NE(dialog, nullptr) << text;
        for (int id : ids)
            EXPECT_FALSE(dialog->findChild<QWidget *>(QString::number(id))->isEnabled()) << text << " " << id;
    }
}

// The registers and pins after a run of NOPs with a running timer 0 and serial channel.
std::vector<uint32_t> RunNops(bool withDialogs) {
    OpenHost h(PluginBuild::Esker);
    EXPECT_TRUE(h.ok);
    // Opening every dialog is the only difference between the two runs. Their SFRs, VTRs and
    // states must end up equal.
    if (withDialogs)
        for (const auto &m : h.host->menu)
            if (m.kind == AGSI_MENU_ITEM) m.entry->toggle(m.entry);
    h.host->recording = false;
    h.host->ProgramWriteSfr(0x89, 0x21); // timer 1 auto-reload, timer 0 16-bit
    // TH1 = 0xFD. By the standard 8051 layout, TCON = 0x50 sets TR1 and TR0, SCON = 0x50 selects
    // serial mode 1 with receive enabled, and the write of SBUF starts a transmission.
    h.host->ProgramWriteSfr(0x8D, 0xFD);
    h.host->ProgramWriteSfr(0x88, 0x50);
    h.host->ProgramWriteSfr(0x98, 0x50);
    h.host->ProgramWriteSfr(0x99, 0x41);
    // The run is 100 chunks of 1000 NOPs, 100000 in all. Every dialog's update runs after each
    // chunk, so refreshes are interleaved with the run.
    for (int chunk = 0; chunk < 100; ++chunk) {
        h.host->RunInstructions(1000);
        h.UpdateAll();
    }
    for (uint32_t a : {0x8A, 0x8B, 0x8C, 0x8D, 0x98}) // the program's reads bring the models up to date
        h.host->ProgramReadSfr(a);
    // The result holds SFRs 0x80 to 0xFF without 0xF7, which is 127 values, then each VTR's value,
    // then the state count.
    std::vector<uint32_t> state;
    for (uint32_t a = 0x80; a <= 0xFF; ++a)
        if (a != 0xF7) state.push_back(h.host->Sfr(a)); // opening the I2C master writes its timer period
    for (const auto &v : h.host->vtrs)
        state.push_back(v.value);
    state.push_back(static_cast<uint32_t>(h.host->states));
    return state;
}

TEST(DialogViews, ARunWithEveryDialogOpenEndsAsOneWithout) {
    const std::vector<uint32_t> without = RunNops(false);
    const std::vector<uint32_t> with = RunNops(true);
    EXPECT_EQ(with, without);
}

TEST(DialogViews, AllFifteenClassesOpenInTheirBuilds) {
    std::set<uint32_t> resources;
    for (PluginBuild build : AllBuilds) {
        OpenHost h(build);
        ASSERT_TRUE(h.ok);
        for (const auto &m : h.host->menu) {
            if (m.kind != AGSI_MENU_ITEM) continue;
            m.entry->toggle(m.entry);
            QWidget *dialog = OpenHost::Dialog(m.entry->resource);
            EXPECT_NE(dialog, nullptr) << m.text;
            resources.insert(m.entry->resource);
        }
        // The same menus are then updated again with a clock rate of 0.
        h.host->externalClockRate = 0; // every rate display survives a clock of 0
        h.UpdateAll();
        EXPECT_TRUE(h.host->violations.empty());
    }
    // Across the five builds, the menus must name 15 distinct dialog resources.
    EXPECT_EQ(resources.size(), 15u);
}

TEST(DialogViews, ActivationIsReportedToTheHost) {
    OpenHost h(PluginBuild::Esker);
    ASSERT_TRUE(h.ok);
    const PeripheralMenuEntry *timer0 = h.Entry("Timer &0"), *timer1 = h.Entry("Timer &1");
    timer0->toggle(timer0);
    timer1->toggle(timer1);
    QWidget *first = OpenHost::Dialog(107), *second = OpenHost::Dialog(103);
    ASSERT_TRUE(first && second);
    // The reports made while the dialogs were opening are dropped, so only the two activations
    // count.
    h.host->focusChanges.clear();
    first->activateWindow();
    QApplication::processEvents();
    second->activateWindow();
    QApplication::processEvents();
    // The last report names the active dialog; activating the first reported it on the way.
    ASSERT_FALSE(h.host->focusChanges.empty());
    EXPECT_NE(std::find(h.host->focusChanges.begin(), h.host->focusChanges.end(), timer0->state->window),
              h.host->focusChanges.end());
    EXPECT_EQ(h.host->focusChanges.back(), timer1->state->window);
    // Once hidden, the second dialog leaves no dialog active, which is reported as 0.
    second->hide(); // deactivated without another dialog taking over
    QApplication::processEvents();
    EXPECT_EQ(h.host->focusChanges.back(), 0u);
}

TEST(DialogViews, AToggleOffTheApplicationsThreadOpensNothing) {
    OpenHost h(PluginBuild::Esker);
    ASSERT_TRUE(h.ok);
    const PeripheralMenuEntry *entry = h.Entry("Uart &0");
    // Joining before the checks makes sure the other thread's toggle has finished.
    std::thread([entry] { entry->toggle(entry); }).join();
    EXPECT_EQ(entry->state->window, 0u);
    EXPECT_EQ(OpenHost::Dialog(108), nullptr);
    entry->toggle(entry); // on the application's thread it opens
    EXPECT_NE(entry->state->window, 0u);
}

// Last: a host that ends with a dialog open; the dialog closes as the application ends.
TEST(DialogViews, AHostThatEndsWithADialogOpen) {
    // The host is not wrapped in OpenHost, so no kill runs when the test ends. Its timer 2 dialog
    // stays open until the application ends.
    auto host = std::make_unique<AgsiTestHost>();
    ASSERT_TRUE(host->Load(PluginBuild::Brenna));
    ASSERT_EQ(host->Init(""), 1u);
    ASSERT_EQ(host->HostReset(), 1u);
    for (const auto &m : host->menu)
        if (m.kind == AGSI_MENU_ITEM && m.text == "Timer &2") m.entry->toggle(m.entry);
    EXPECT_NE(OpenHost::Dialog(112), nullptr);
}

} // namespace

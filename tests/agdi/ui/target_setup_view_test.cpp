// "Target Setup" as a Qt dialog (offscreen): driven widget by widget in-process, through the driver
// library's DllUv3Cap, and from the "Target Settings" entry with its question as a Qt box.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "agdi/connection.h"
#include "agdi/driver_state.h"
#include "agdi/host_boxes.h"
#include "agdi/host_link.h"
#include "agdi/setup_seam.h"
#include "agdi/ui/QtBoxes.h"
#include "agdi/ui/TargetSetupView.h"
#include "tests/agdi/ui/modal_driver.h"
#include "tests/support/agdihost/agdihost.h"

using agdi::DriverOptions;
using D = ModalDriver;

namespace {

// Default-constructed DriverOptions, overwritten by whatever the option string sets.
DriverOptions Parsed(const char *text) {
    DriverOptions options;
    agdi::ParseDriverOptions(text, options);
    return options;
}

// Looks the control up by its numeric id.
bool Enabled(QWidget *window, int id) {
    return D::Control(window, id)->isEnabled();
}

// Clicks the control with this id as a button. In the tests below, ids 1 and 2 act as OK and
// Cancel.
void Press(QWidget *window, int id) {
    D::Control<QAbstractButton>(window, id)->click();
}

} // namespace

// Starts at port 0 with a clock of 10, the cache on, and exclude and banking off. It then edits
// each kind of control and presses OK.
TEST(TargetSetupView, EveryKindOfControlReachesTheOptionsOnOk) {
    DriverOptions options = Parsed("-T0 -F10 -C1 -EE0 -BE0 -BX0");
    D driver({[](QWidget *w) {
        EXPECT_EQ(w->objectName(), "5000");
        EXPECT_EQ(w->windowTitle(), "Target Setup");
        EXPECT_TRUE(Enabled(w, agdi::kSetupClock));
        EXPECT_FALSE(Enabled(w, agdi::kSetupIrPrefix));
        EXPECT_FALSE(Enabled(w, agdi::kSetupIrPrefixLabel));
        EXPECT_EQ(D::Text(w, agdi::kSetupClock), "10");

        // Choosing port 1 enables the JTAG chain fields with their labels and disables the clock
        // and its label. Choosing port 0 below turns them back.
        D::Choose(w, agdi::kSetupPort, 1);
        EXPECT_TRUE(Enabled(w, agdi::kSetupIrPrefix));
        EXPECT_TRUE(Enabled(w, agdi::kSetupDrPostfixLabel));
        EXPECT_FALSE(Enabled(w, agdi::kSetupClock));
        EXPECT_FALSE(Enabled(w, agdi::kSetupClockLabel));
        // The dialog refuses 300 for the IR prefix, which reads back as 0. A clock of 700 reads
        // back as 635.
        D::Type(w, agdi::kSetupIrPrefix, "300");
        EXPECT_EQ(D::Text(w, agdi::kSetupIrPrefix), "0");
        D::Type(w, agdi::kSetupIrPostfix, "7");
        D::Choose(w, agdi::kSetupPort, 0);
        D::Type(w, agdi::kSetupClock, "700");
        EXPECT_EQ(D::Text(w, agdi::kSetupClock), "635");

        // Focusing a control puts its help text into the help label.
        D::Focus(w, agdi::kSetupCacheXdata);
        EXPECT_EQ(D::Control<QLabel>(w, agdi::kSetupHelp)->text(), "This check enable/disable XDATA cache.");
        Press(w, agdi::kSetupCacheXdata);
        // The exclude start stays disabled until the exclude box is checked.
        EXPECT_FALSE(Enabled(w, agdi::kSetupExcludeStart));
        Press(w, agdi::kSetupExclude);
        EXPECT_TRUE(Enabled(w, agdi::kSetupExcludeStart));
        // 1000h is read as hex and shown as 0x1000.
        D::Type(w, agdi::kSetupExcludeStart, "1000h");
        EXPECT_EQ(D::Text(w, agdi::kSetupExcludeStart), "0x1000");
        D::Type(w, agdi::kSetupExcludeEnd, "0x3000");

        // The bank list is enabled only while banking is checked. Choosing item 2 of the bank
        // count grows the list from 2 to 8 entries.
        EXPECT_FALSE(Enabled(w, agdi::kSetupBankList));
        Press(w, agdi::kSetupBanking);
        EXPECT_TRUE(Enabled(w, agdi::kSetupBankList));
        EXPECT_EQ(D::Control<QComboBox>(w, agdi::kSetupBankList)->count(), 2);
        D::Choose(w, agdi::kSetupBanks, 2);
        auto *banks = D::Control<QComboBox>(w, agdi::kSetupBankList);
        EXPECT_EQ(banks->count(), 8);
        D::Choose(w, agdi::kSetupBankList, 3);
        // The select value shows at once in the chosen entry's text, and that entry stays
        // selected.
        D::Type(w, agdi::kSetupBankSelect, "0x33");
        EXPECT_EQ(banks->itemText(3), "BANK 3 switch : 0x33  ");
        EXPECT_EQ(banks->currentIndex(), 3);
        D::Type(w, agdi::kSetupBankStart, "0x8000");
        // Start and end accept both 0x and decimal, and the SFR field takes the h suffix. So 65535
        // becomes 0xFFFF and 90h becomes 0x90.
        D::Type(w, agdi::kSetupBankEnd, "65535");
        D::Type(w, agdi::kSetupBankSfr, "90h");
        Press(w, 1);
    }});
    // true means OK was pressed and the options now hold the edits. interface is 0 because the
    // port was switched back, and irPrefix is 0 because 300 was refused.
    ASSERT_TRUE(agdi::ShowTargetSetup(options));
    EXPECT_EQ(driver.Done(), 1u);
    EXPECT_EQ(options.interface, 0);
    EXPECT_EQ(options.irPrefix, 0);
    EXPECT_EQ(options.irPostfix, 7);
    EXPECT_EQ(options.clock, 635);
    EXPECT_EQ(options.flags, 0x02u);
    EXPECT_EQ(options.excludeEnable, 1u);
    EXPECT_EQ(options.excludeStart, 0x1000u);
    // 0x3000 was typed, but the end is set to start plus 2048: 0x1000 + 0x800 = 0x1800.
    EXPECT_EQ(options.excludeEnd, 0x1800u) << "OK keeps the window at 2048 bytes";
    EXPECT_EQ(options.bankEnable, 1u);
    EXPECT_EQ(options.bankCount, 8);
    EXPECT_EQ(options.bankSelect[3], 0x33);
    EXPECT_EQ(options.bankStart, 0x8000u);
    EXPECT_EQ(options.bankEnd, 0xFFFFu);
    EXPECT_EQ(options.bankSfr, 0x90u);
}

// accept() while the clock field still has focus must take its text, 24, as Enter does. The inner
// scope ends the first driver before the second one is made.
TEST(TargetSetupView, EnterTakesTheFieldBeingEditedAndCancelKeepsEverything) {
    DriverOptions options = Parsed("-T0 -F10");
    {
        D enter({[](QWidget *w) {
            auto *clock = D::Control<QLineEdit>(w, agdi::kSetupClock);
            clock->setText("24");
            clock->setFocus();
            static_cast<QDialog *>(w)->accept();
        }});
        ASSERT_TRUE(agdi::ShowTargetSetup(options));
    }
    EXPECT_EQ(options.clock, 24);

    // A copy of the options, taken before a Cancel that touches every kind of control.
    const DriverOptions before = options;
    D cancel({[](QWidget *w) {
        // Every kind of edit, then Cancel.
        D::Choose(w, agdi::kSetupPort, 1);
        D::Type(w, agdi::kSetupIrPrefix, "9");
        D::Choose(w, agdi::kSetupPort, 0);
        D::Type(w, agdi::kSetupClock, "33");
        for (int id : {agdi::kSetupCacheXdata, agdi::kSetupDownload, agdi::kSetupUpload,
                       agdi::kSetupCacheCode, agdi::kSetupExclude, agdi::kSetupBanking})
            Press(w, id);
        D::Type(w, agdi::kSetupExcludeStart, "0x100");
        D::Choose(w, agdi::kSetupBanks, 3);
        D::Choose(w, agdi::kSetupBankList, 5);
        D::Type(w, agdi::kSetupBankSelect, "0x55");
        for (int id : {agdi::kSetupBankStart, agdi::kSetupBankEnd, agdi::kSetupBankSfr})
            D::Type(w, id, "0x99");
        Press(w, 2);
    }});
    // Cancel returns false, and the options still compare equal to the copy.
    EXPECT_FALSE(agdi::ShowTargetSetup(options));
    EXPECT_EQ(options, before);
}

// The library shows the dialog on DllUv3Cap code 1, passing the record's buffer and its size.
// Cancel returns 0 and leaves the text alone. OK returns 1 and writes the options back, with the
// typed clock of 700 stored as 635.
TEST(TargetSetupView, TheDriverLibraryShowsItThroughDllUv3Cap) {
    agdihost::AgdiHost host;
    std::string error;
    ASSERT_TRUE(host.load(AGDI_DRIVER_LIBRARY, error)) << error;
    char text[AG_OPTIONS_CAP] = "-T0 -F10";
    AgCapRecord record{"", text, sizeof text};
    {
        D cancel({[](QWidget *w) {
            D::Type(w, agdi::kSetupClock, "20");
            Press(w, 2);
        }});
        EXPECT_EQ(host.DllUv3Cap(1, &record), 0);
    }
    EXPECT_STREQ(text, "-T0 -F10");
    D ok({[](QWidget *w) {
        D::Type(w, agdi::kSetupClock, "700");
        Press(w, 1);
    }});
    EXPECT_EQ(host.DllUv3Cap(1, &record), 1);
    EXPECT_NE(std::string(text).find(" -F635 "), std::string::npos) << text;
}

TEST(TargetSetupView, TargetSettingsAsksItsQuestionInAQtBoxAndCancelKeepsTheOptions) {
    // Sets up host boxes shown through Qt, the Qt setup dialog and no host window, so both windows
    // reach the driver's handlers in turn.
    agdi::InstallHostBoxes();
    agdi::SetBoxView(&agdi::ShowQtBox);
    agdi::SetTargetSetupDialog(&agdi::ShowTargetSetup);
    agdi::ReplaceHostWindow(nullptr);
    agdi::State().options = Parsed("-T0 -F10");
    // The first handler gets the setup dialog and the second gets the question box. Cancel in the
    // box keeps the clock at 10, even though 24 was typed and OK pressed.
    D driver({[](QWidget *w) {
                  D::Type(w, agdi::kSetupClock, "24");
                  Press(w, 1);
              },
              [](QWidget *w) {
                  auto *box = qobject_cast<QMessageBox *>(w);
                  ASSERT_NE(box, nullptr);
                  EXPECT_EQ(box->windowTitle(), "Target Monitor Notification");
                  EXPECT_EQ(box->text(), "Configuration has been changed, take new values ?");
                  EXPECT_EQ(box->icon(), QMessageBox::Warning);
                  EXPECT_NE(box->button(QMessageBox::Ok), nullptr);
                  box->button(QMessageBox::Cancel)->click();
              }});
    agdi::TargetSettingsChange();
    // Two windows were handled: the dialog, then the box.
    EXPECT_EQ(driver.Done(), 2u);
    EXPECT_EQ(agdi::State().options.clock, 10);
    // Resets the dialog and box hooks so later tests start without them.
    agdi::SetTargetSetupDialog(nullptr);
    agdi::SetBoxView(nullptr);
}

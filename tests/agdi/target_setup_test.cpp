// "Target Setup" headless: the number rule, what leaving each kind of field shows and stores, the enable
// rules, the banking controls, the checks of OK and the help line; the seam keeps the options of a
// cancelled dialog, and the library without a QApplication shows nothing.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "agdi/dialog_number.h"
#include "agdi/driver_entry.h"
#include "agdi/driver_state.h"
#include "agdi/setup_seam.h"
#include "agdi/target_setup.h"
#include "tests/support/agdihost/agdihost.h"

using agdi::DriverOptions;
using agdi::TargetSetup;

namespace {

// Builds the options a dialog opens with from an option string such as "-T1 -F24", through the
// driver's own parser, so each test names every option it relies on.
DriverOptions Parsed(const char *text) {
    DriverOptions options;
    agdi::ParseDriverOptions(text, options);
    return options;
}

// Types `text` into the edit `id` and moves the focus away.
void Enter(TargetSetup &setup, int id, const std::string &text) {
    // Focusing first is what a user does, and it also sets the help line; only leaving the edit
    // stores and reformats its number, as the OK test shows by typing into fields it never leaves.
    setup.Focus(id);
    setup.Type(id, text);
    setup.Leave(id);
}

} // namespace

// The number rule: a trailing h/H, a leading 0x/0X, or both mark hexadecimal, so "1Fh", "0x1F" and
// "0x1Fh" are all 31. Anything else must be plain decimal. The limit is exclusive, so "256" and
// "100h" below 256 give 0. Any text that is not wholly such a number, or that goes past the limit,
// gives 0: a leading space, a sign, a stray letter, a bare prefix or suffix, and an overflowing
// digit string.
TEST(TargetSetupNumbers, HexadecimalByPrefixOrSuffixDecimalOtherwiseAndZeroForTheRest) {
    struct Case {
        const char *text;
        uint32_t limit, value;
    } cases[] = {
        {"1Fh", 256, 0x1F},
        {"1FH", 256, 0x1F},
        {"0x1F", 256, 0x1F},
        {"0X1f", 256, 0x1F},
        {"0x1Fh", 256, 0x1F},
        {"255", 256, 255},
        {"256", 256, 0},
        {"FFh", 256, 0xFF},
        {"100h", 256, 0},
        {"65535", 65536, 0xFFFF},
        {"65536", 65536, 0},
        {"0x10000", 65536, 0},
        {"0xFFFF", 65536, 0xFFFF},
        {"zz", 256, 0},
        {"", 256, 0},
        {"12a", 256, 0},
        {" 12", 256, 0},
        {"-1", 256, 0},
        {"1x5", 256, 0},
        {"0x", 256, 0},
        {"h", 256, 0},
        {"0xG1", 256, 0},
        {"99999999999999999999999", 65536, 0},
    };
    // The message names the text and limit of the failing case, since the table is checked in one
    // loop.
    for (const Case &c : cases)
        EXPECT_EQ(agdi::DialogNumber(c.text, c.limit), c.value) << '"' << c.text << "\" below " << c.limit;
}

// Fields holding a byte show the number in decimal, and "0x10" in a decimal-only field gives 0.
// Address fields show four hex digits and the SFR field two. An out-of-range entry stores 0 and
// shows 0 in that field's format, so "0x1FF" in the SFR field shows "0x00".
TEST(TargetSetupFields, LeavingAFieldStoresItsNumberAndShowsItBack) {
    struct Case {
        int id;
        const char *typed;
        const char *shown;
        // Exactly one of `word` and `byte` is set per case, and it picks the option the field
        // writes and its width.
        uint32_t DriverOptions::*word;
        uint8_t DriverOptions::*byte;
        uint32_t stored;
    } cases[] = {
        {agdi::kSetupIrPrefix, "300", "0", nullptr, &DriverOptions::irPrefix, 0},
        {agdi::kSetupIrPrefix, "255", "255", nullptr, &DriverOptions::irPrefix, 255},
        {agdi::kSetupIrPostfix, "12", "12", nullptr, &DriverOptions::irPostfix, 12},
        {agdi::kSetupDrPrefix, "0x10", "0", nullptr, &DriverOptions::drPrefix, 0},
        {agdi::kSetupDrPostfix, "1234", "0", nullptr, &DriverOptions::drPostfix, 0},
        {agdi::kSetupDrPostfix, "00077", "7", nullptr, &DriverOptions::drPostfix, 7},
        {agdi::kSetupExcludeStart, "1000h", "0x1000", &DriverOptions::excludeStart, nullptr, 0x1000},
        {agdi::kSetupExcludeEnd, "65535", "0xFFFF", &DriverOptions::excludeEnd, nullptr, 0xFFFF},
        {agdi::kSetupExcludeEnd, "65536", "0x0000", &DriverOptions::excludeEnd, nullptr, 0},
        {agdi::kSetupBankStart, "0x8000", "0x8000", &DriverOptions::bankStart, nullptr, 0x8000},
        {agdi::kSetupBankEnd, "zz", "0x0000", &DriverOptions::bankEnd, nullptr, 0},
        {agdi::kSetupBankSfr, "0x90", "0x90", &DriverOptions::bankSfr, nullptr, 0x90},
        {agdi::kSetupBankSfr, "0x1FF", "0x00", &DriverOptions::bankSfr, nullptr, 0},
    };
    for (const Case &c : cases) {
        // Every field starts at a nonzero value (9 or 5), so a case that expects 0 proves the
        // field was overwritten and not left alone.
        TargetSetup setup(Parsed("-IR9 -IO9 -DR9 -DO9 -ES5 -ED5 -BS5 -BK5 -BR5"));
        Enter(setup, c.id, c.typed);
        EXPECT_EQ(setup.Text(c.id), c.shown) << c.id << " \"" << c.typed << '"';
        // Reads whichever member pointer the case set, widening a byte option to compare it with
        // `stored`.
        const uint32_t stored = c.word ? setup.Options().*c.word : setup.Options().*c.byte;
        EXPECT_EQ(stored, c.stored) << c.id << " \"" << c.typed << '"';
    }
}

// The clock reads at most four characters. "12345" is read as 1234 and capped to 635. "20MHz" is
// read as "20MH", which is no number, so it becomes 0.
TEST(TargetSetupFields, TheClockIsCappedAt635AndReadFromItsFirstFourCharacters) {
    struct Case {
        const char *typed, *shown;
    } cases[] = {{"700", "635"}, {"635", "635"}, {"24", "24"}, {"12345", "635"},
                 {"0", "0"},     {"abc", "0"},   {"", "0"},    {"20MHz", "0"}};
    for (const Case &c : cases) {
        TargetSetup setup(Parsed("-F10"));
        Enter(setup, agdi::kSetupClock, c.typed);
        EXPECT_EQ(setup.Text(agdi::kSetupClock), c.shown) << c.typed;
        // The stored clock and the shown text must agree, which also checks that the cap reaches
        // the options and not only the display.
        EXPECT_EQ(std::to_string(setup.Options().clock), c.shown) << c.typed;
    }
}

// On opening, address options given in decimal show in hex: -ES4096 shows "0x1000". -BX4 selects
// the second bank-count item. Each -B adds one bank's select value, listed with two trailing
// spaces. The select field shows the value of the bank selected in the list, which is the first
// one. The help line starts empty.
TEST(TargetSetupFields, OpeningShowsTheOptions) {
    TargetSetup setup(Parsed("-T1 -F24 -IR3 -IO4 -DR5 -DO6 -C1 -EE1 -ES4096 -ED8192 -BE1 -BX4 -BS32768 "
                             "-BK65535 -BR144 -B1 -B2 -B4 -B8"));
    EXPECT_EQ(setup.Text(agdi::kSetupClock), "24");
    EXPECT_EQ(setup.Text(agdi::kSetupIrPrefix), "3");
    EXPECT_EQ(setup.Text(agdi::kSetupIrPostfix), "4");
    EXPECT_EQ(setup.Text(agdi::kSetupDrPrefix), "5");
    EXPECT_EQ(setup.Text(agdi::kSetupDrPostfix), "6");
    EXPECT_EQ(setup.Text(agdi::kSetupExcludeStart), "0x1000");
    EXPECT_EQ(setup.Text(agdi::kSetupExcludeEnd), "0x2000");
    EXPECT_EQ(setup.Text(agdi::kSetupBankStart), "0x8000");
    EXPECT_EQ(setup.Text(agdi::kSetupBankEnd), "0xFFFF");
    EXPECT_EQ(setup.Text(agdi::kSetupBankSfr), "0x90");
    EXPECT_EQ(setup.Text(agdi::kSetupBankSelect), "0x01");
    EXPECT_EQ(setup.Index(agdi::kSetupPort), 1);
    EXPECT_EQ(setup.Items(agdi::kSetupPort), (std::vector<std::string>{"WYRL", "JTAG"}));
    EXPECT_EQ(setup.Index(agdi::kSetupBanks), 1);
    EXPECT_EQ(setup.Items(agdi::kSetupBankList),
              (std::vector<std::string>{"BANK 0 switch : 0x01  ", "BANK 1 switch : 0x02  ",
                                        "BANK 2 switch : 0x04  ", "BANK 3 switch : 0x08  "}));
    EXPECT_EQ(setup.Index(agdi::kSetupBankList), 0);
    EXPECT_EQ(setup.Text(agdi::kSetupHelp), "");
}

// Switching 0, 1, 0 checks both directions. The JTAG chain fields and their labels are enabled
// only on port 1, and the clock field, label and unit only on port 0. Each selection also stores
// the port in `interface`.
TEST(TargetSetupEnabling, TheLinkChoosesBetweenTheJtagChainAndTheClock) {
    const int jtagGroup[] = {agdi::kSetupIrPrefix,      agdi::kSetupIrPostfix,     agdi::kSetupDrPrefix,
                             agdi::kSetupDrPostfix,     agdi::kSetupIrPrefixLabel, agdi::kSetupIrPostfixLabel,
                             agdi::kSetupDrPrefixLabel, agdi::kSetupDrPostfixLabel};
    const int clockGroup[] = {agdi::kSetupClock, agdi::kSetupClockLabel, agdi::kSetupClockUnit};
    TargetSetup setup(Parsed("-T0"));
    for (int port : {0, 1, 0}) {
        setup.Select(agdi::kSetupPort, port);
        EXPECT_EQ(setup.Options().interface, port);
        EXPECT_EQ(setup.Index(agdi::kSetupPort), port);
        for (int id : jtagGroup)
            EXPECT_EQ(setup.Enabled(id), port == 1) << id;
        for (int id : clockGroup)
            EXPECT_EQ(setup.Enabled(id), port == 0) << id;
    }
}

// The exclude box is clicked before the cache box, so its checked state survives while it is
// disabled. Its start and end fields need both boxes checked, while the box itself needs only the
// cache.
TEST(TargetSetupEnabling, TheExcludeWindowNeedsTheCodeCacheAndItsOwnBox) {
    struct Case {
        bool cache, exclude, boxEnabled, fieldsEnabled;
    } cases[] = {{false, false, false, false},
                 {false, true, false, false},
                 {true, false, true, false},
                 {true, true, true, true}};
    for (const Case &c : cases) {
        TargetSetup setup(Parsed("-C0 -EE0"));
        setup.Click(agdi::kSetupExclude, c.exclude);
        setup.Click(agdi::kSetupCacheCode, c.cache);
        EXPECT_EQ(setup.Enabled(agdi::kSetupExclude), c.boxEnabled);
        EXPECT_EQ(setup.Enabled(agdi::kSetupExcludeStart), c.fieldsEnabled);
        EXPECT_EQ(setup.Enabled(agdi::kSetupExcludeEnd), c.fieldsEnabled);
    }
}

// -O16 plus the xdata cache gives -O18. Unchecking that box brings the flags back to exactly 16,
// so that box owns the value 2 of `flags` and the other boxes leave `flags` alone.
TEST(TargetSetupEnabling, CheckBoxesSetTheirOptionsAndLeaveTheOthers) {
    TargetSetup setup(Parsed("-O16 -L0 -U1 -C0 -EE0 -BE0"));
    setup.Click(agdi::kSetupCacheXdata, true);
    setup.Click(agdi::kSetupDownload, true);
    setup.Click(agdi::kSetupUpload, false);
    setup.Click(agdi::kSetupCacheCode, true);
    setup.Click(agdi::kSetupExclude, true);
    const std::string text = agdi::FormatDriverOptions(setup.Options());
    // rfind from position 0 matches only at the start, so this asserts the formatted text begins
    // with "-O18 ".
    EXPECT_EQ(text.rfind("-O18 ", 0), 0u) << text;
    // The commas after -L1 and -U0 are part of the formatted text.
    EXPECT_NE(text.find("-L1, -U0, -C1 -EE1 "), std::string::npos) << text;
    for (int id : {agdi::kSetupCacheXdata, agdi::kSetupDownload, agdi::kSetupCacheCode, agdi::kSetupExclude})
        EXPECT_TRUE(setup.Checked(id)) << id;
    EXPECT_FALSE(setup.Checked(agdi::kSetupUpload));
    setup.Click(agdi::kSetupCacheXdata, false);
    EXPECT_EQ(setup.Options().flags, 16u);
}

// With banking off, every bank control is disabled and the list is empty. Turning banking on
// enables all of them, raises a bank count of 0 to 2 (combo index 0), and fills the list with
// select values of 0.
TEST(TargetSetupBanking, TurningBankingOnEnablesAndFillsTheBankControls) {
    const int bankControls[] = {agdi::kSetupBanks,   agdi::kSetupBankList, agdi::kSetupBankStart,
                                agdi::kSetupBankEnd, agdi::kSetupBankSfr,  agdi::kSetupBankSelect};
    TargetSetup setup(Parsed("-BE0 -BX0"));
    for (int id : bankControls)
        EXPECT_FALSE(setup.Enabled(id)) << id;
    EXPECT_TRUE(setup.Items(agdi::kSetupBankList).empty());
    setup.Click(agdi::kSetupBanking, true);
    for (int id : bankControls)
        EXPECT_TRUE(setup.Enabled(id)) << id;
    EXPECT_EQ(setup.Options().bankCount, 2) << "a bank count of 0 becomes 2";
    EXPECT_EQ(setup.Index(agdi::kSetupBanks), 0);
    EXPECT_EQ(setup.Items(agdi::kSetupBankList),
              (std::vector<std::string>{"BANK 0 switch : 0x00  ", "BANK 1 switch : 0x00  "}));
    EXPECT_EQ(setup.Text(agdi::kSetupBankSelect), "0x00");
}

// Combo items 0 to 3 give 2, 4, 8 and 16 banks, and the list holds one line per bank.
TEST(TargetSetupBanking, TheBankCountChoiceAndEachBanksSelectValue) {
    struct Count {
        int index, banks;
    } counts[] = {{0, 2}, {1, 4}, {2, 8}, {3, 16}};
    for (const Count &c : counts) {
        TargetSetup setup(Parsed("-BE1 -BX2"));
        setup.Select(agdi::kSetupBanks, c.index);
        EXPECT_EQ(setup.Options().bankCount, c.banks);
        EXPECT_EQ(setup.Items(agdi::kSetupBankList).size(), static_cast<size_t>(c.banks));
        EXPECT_EQ(setup.Index(agdi::kSetupBanks), c.index);
    }
    // -BX values the combo box does not offer show its first item.
    EXPECT_EQ(TargetSetup(Parsed("-BE1 -BX3")).Index(agdi::kSetupBanks), 0);

    // -B16 -B17 -B18 are decimal select values for banks 0 to 2, so bank 2 shows 18 as "0x12".
    TargetSetup setup(Parsed("-BE1 -BX8 -B16 -B17 -B18"));
    setup.Select(agdi::kSetupBankList, 2);
    EXPECT_EQ(setup.Text(agdi::kSetupBankSelect), "0x12");
    // "3Ch" stores 0x3C for bank 2. The list is rebuilt with the new line and its selection stays
    // on bank 2.
    Enter(setup, agdi::kSetupBankSelect, "3Ch");
    EXPECT_EQ(setup.Options().bankSelect[2], 0x3C);
    EXPECT_EQ(setup.Text(agdi::kSetupBankSelect), "0x3C");
    EXPECT_EQ(setup.Items(agdi::kSetupBankList)[2], "BANK 2 switch : 0x3C  ") << "the list is refilled";
    EXPECT_EQ(setup.Index(agdi::kSetupBankList), 2);
    // 256 is past the byte limit, so the entry becomes 0 and shows as "0x00".
    Enter(setup, agdi::kSetupBankSelect, "256");
    EXPECT_EQ(setup.Text(agdi::kSetupBankSelect), "0x00");
    // Fewer banks than the chosen one: the first bank is shown.
    setup.Select(agdi::kSetupBankList, 7);
    // Bank 7 is selected and the count then drops to 2 banks. The list falls back to bank 0 and
    // its select value, 16, shown as "0x10".
    setup.Select(agdi::kSetupBanks, 0);
    EXPECT_EQ(setup.Index(agdi::kSetupBankList), 0);
    EXPECT_EQ(setup.Text(agdi::kSetupBankSelect), "0x10");
    // Selecting a bank the list does not have leaves the selection on bank 0.
    setup.Select(agdi::kSetupBankList, 5);
    EXPECT_EQ(setup.Index(agdi::kSetupBankList), 0) << "no such bank";
}

// OK keeps banking on only when the SFR address is at least 0x80 (128 passes, 127 fails) and the
// bank start lies strictly below the end. -BR80 is decimal, which is 0x50. Banking that is already
// off stays off.
TEST(TargetSetupOk, BankingNeedsAnSfrAndABankAreaThatRunsForwards) {
    struct Case {
        const char *options;
        uint32_t banking;
    } cases[] = {
        {"-BE1 -BR80 -BS32768 -BK65535", 0},  // 0x50 is no SFR
        {"-BE1 -BR127 -BS32768 -BK65535", 0}, //
        {"-BE1 -BR128 -BS32768 -BK65535", 1}, //
        {"-BE1 -BR144 -BS32768 -BK32768", 0}, // an empty area
        {"-BE1 -BR144 -BS32768 -BK32767", 0}, // an area that runs backwards
        {"-BE0 -BR144 -BS32768 -BK65535", 0}, //
    };
    for (const Case &c : cases) {
        TargetSetup setup(Parsed(c.options));
        // The checks run only when OK is pressed; opening the dialog leaves the options as parsed.
        setup.Ok();
        EXPECT_EQ(setup.Options().bankEnable, c.banking) << c.options;
    }
}

// With the cache, OK clears the exclude window unless its end lies above its start. It cuts the
// end to start + 0x800: 0x1000..0x3000 becomes 0x1000..0x1800, and 0xF000..0xFFFF becomes
// 0xF000..0xF800. Without the cache, a backwards end is also set to start + 0x800, held at 0xFFFF:
// 0xFF00..0x0100 ends at 0xFFFF. With the window off, both ends stay as typed.
TEST(TargetSetupOk, TheExcludeWindowIsReadAgainAndKeptShortAndForwards) {
    struct Case {
        const char *options, *start, *end;
        uint32_t enable, startValue, endValue;
        const char *shownEnd;
    } cases[] = {
        // The window is at most 2048 bytes long, so 0x1000..0x2000 is cut as well.
        {"-C1 -EE1", "0x1000", "0x2000", 1, 0x1000, 0x1800, "0x1800"},
        {"-C1 -EE1", "0x1000", "0x3000", 1, 0x1000, 0x1800, "0x1800"},
        {"-C1 -EE1", "0x1000", "0x1800", 1, 0x1000, 0x1800, "0x1800"},
        {"-C1 -EE1", "0x1000", "0x1801", 1, 0x1000, 0x1800, "0x1800"},
        {"-C1 -EE1", "0x2000", "0x2000", 0, 0x2000, 0x2000, "0x2000"},
        {"-C1 -EE1", "0x2000", "0x1000", 0, 0x2000, 0x1000, "0x1000"},
        {"-C1 -EE1", "4096", "zz", 0, 0x1000, 0, "0x0000"},
        {"-C1 -EE1", "0xFF00", "0xFFFF", 1, 0xFF00, 0xFFFF, "0xFFFF"},
        {"-C1 -EE1", "0xF000", "0xFFFF", 1, 0xF000, 0xF800, "0xF800"},
        // Without the cache the window is not checked for its direction, only for its length.
        {"-C0 -EE1", "0x2000", "0x1000", 1, 0x2000, 0x2800, "0x2800"},
        {"-C0 -EE1", "0xFF00", "0x0100", 1, 0xFF00, 0xFFFF, "0xFFFF"},
        {"-C0 -EE0", "0x1000", "0x3000", 0, 0x1000, 0x3000, "0x3000"},
    };
    for (const Case &c : cases) {
        TargetSetup setup(Parsed(c.options));
        // Typed but not left: OK reads the fields themselves.
        setup.Type(agdi::kSetupExcludeStart, c.start);
        setup.Type(agdi::kSetupExcludeEnd, c.end);
        setup.Ok();
        const std::string what = std::string(c.options) + " " + c.start + ".." + c.end;
        EXPECT_EQ(setup.Options().excludeEnable, c.enable) << what;
        EXPECT_EQ(setup.Options().excludeStart, c.startValue) << what;
        EXPECT_EQ(setup.Options().excludeEnd, c.endValue) << what;
        EXPECT_EQ(setup.Text(agdi::kSetupExcludeEnd), c.shownEnd) << what;
    }
}

// Focusing a JTAG field, the port, the SFR or the exclude end shows that control's help text.
// Focusing a label or the help line itself leaves the previous text in place.
TEST(TargetSetupHelp, TheFocusedControlExplainsItselfAndOtherControlsKeepTheLine) {
    TargetSetup setup(Parsed(""));
    setup.Focus(agdi::kSetupPort);
    EXPECT_EQ(setup.Text(agdi::kSetupHelp),
              "It lets you select communication interface between Debug IP and Qelbrin board.");
    setup.Focus(agdi::kSetupDrPostfix);
    EXPECT_EQ(setup.Text(agdi::kSetupHelp), "This box is for setting JTAG chain.");
    setup.Focus(agdi::kSetupBankSfr);
    EXPECT_EQ(setup.Text(agdi::kSetupHelp), "Here you can define the address of register which switch memory "
                                            "banks (only in SFR memory space).");
    setup.Focus(agdi::kSetupClockLabel);
    setup.Focus(agdi::kSetupHelp);
    EXPECT_EQ(setup.Text(agdi::kSetupHelp), "Here you can define the address of register which switch memory "
                                            "banks (only in SFR memory space).");
    setup.Focus(agdi::kSetupExcludeEnd);
    EXPECT_EQ(setup.Text(agdi::kSetupHelp), "It sets exclude cache space end address");
}

namespace {

// Changes the dialog's copy of the options, then returns false as a cancelled dialog does.
bool CancelAfterEdits(DriverOptions &options) {
    options.clock = 99;
    options.bankEnable = 1;
    return false;
}

// Sets the clock to 50 and returns true as an accepted dialog does.
bool OkWithClock50(DriverOptions &options) {
    options.clock = 50;
    return true;
}

} // namespace

// Through the seam, a cancelled dialog makes Capabilities return 0 and leaves both the option text
// and the driver state as they were. An accepted one returns 1, rewrites the text with the flags
// first ("-O0 -T0 -F50 ") and updates the driver state.
TEST(TargetSetupSeam, CancelKeepsTheOptionsAndOkWritesTheEditedOnesBack) {
    char text[AG_OPTIONS_CAP] = "-T0 -F10";
    AgCapRecord record{"", text, sizeof text};
    agdi::SetTargetSetupDialog(&CancelAfterEdits);
    EXPECT_EQ(agdi::Capabilities(1, &record), 0);
    EXPECT_STREQ(text, "-T0 -F10");
    EXPECT_EQ(agdi::State().options.clock, 10) << "the dialog's edits stay in its copy";
    EXPECT_EQ(agdi::State().options.bankEnable, 0u);
    agdi::SetTargetSetupDialog(&OkWithClock50);
    EXPECT_EQ(agdi::Capabilities(1, &record), 1);
    EXPECT_EQ(std::string(text).rfind("-O0 -T0 -F50 ", 0), 0u) << text;
    EXPECT_EQ(agdi::State().options.clock, 50);
    // The hook is cleared so later tests in this process do not run this test's dialog functions.
    agdi::SetTargetSetupDialog(nullptr);
}

// Loads the built driver library through the test host, in a process with no QApplication. The
// capability call returns 0, leaves the text untouched and records no message box.
TEST(TargetSetupSeam, TheLibraryWithoutAQApplicationShowsNothingAndChangesNothing) {
    agdihost::AgdiHost host;
    std::string error;
    // ASSERT stops the test here if the library cannot be loaded, printing the loader's error.
    ASSERT_TRUE(host.load(AGDI_DRIVER_LIBRARY, error)) << error;
    char text[AG_OPTIONS_CAP] = "-T1 -F10 -BE1";
    AgCapRecord record{"", text, sizeof text};
    EXPECT_EQ(host.DllUv3Cap(1, &record), 0);
    EXPECT_STREQ(text, "-T1 -F10 -BE1");
    EXPECT_TRUE(host.boxes().empty());
}

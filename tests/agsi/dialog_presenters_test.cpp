// The presenters of the 15 peripheral dialogs against the test host: what each user action writes, that a
// refresh rewrites only what changed and writes no register, and the computed fields.
#include "agsi/clock.h"
#include "agsi/dialog/presenters.h"
#include "agsi/dialogs.h"
#include "agsi/watchdog.h"
#include "tests/agsi/modelhost.h"
#include "tests/agsi/recordingsink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using agsi::DialogClass;

// One expected write. For an SFR the value and mask must match exactly. For a pin, only whether
// value's bit is set in the written word counts, compared with the box state the click left.
struct Write {
    const char *vtr; // null: an SFR write; else value is the pin's bit
    uint32_t target, value, mask;
};
// Failure text, e.g. "sfr 140 18/255" for TH0 written with 0x12 under a full mask.
std::string Describe(const Write &w) {
    return (w.vtr ? std::string("vtr ") + w.vtr : "sfr " + std::to_string(w.target)) + " " +
           std::to_string(w.value) + "/" + std::to_string(w.mask);
}

enum class Act { Click, Type, Select };

// One replayed user action on a freshly opened dialog, with the writes and the repaint it must
// cause.
struct ActionCase {
    PluginBuild build;
    DialogClass dialog;
    Act act;
    int id;
    // For Select the text is parsed with std::stoi, so "2" selects list position 2; clicks leave
    // it empty.
    const char *text;          // typed text, or the selected index
    std::vector<Write> writes; // in this order, among whatever the models' watches write too
    bool repaint;              // the host is asked to repaint its windows
};

const std::vector<ActionCase> &ActionCases() {
    using B = PluginBuild;
    using D = DialogClass;
    // A write of value 0xFF under mask 0x10 sets only bit 4. Typed entries take a trailing h as
    // hex ("12h" gives 0x12). Several actions expect the same write twice, and an empty list
    // demands no write at all.
    static const std::vector<ActionCase> cases = {
        {B::Esker,
         D::Timer0,
         Act::Type,
         3063,
         "12h",
         {{nullptr, 0x8C, 0x12, 0xFF}, {nullptr, 0x8C, 0x12, 0xFF}},
         true},
        {B::Esker,
         D::Timer0,
         Act::Click,
         3060,
         "",
         {{nullptr, 0x88, 0xFF, 0x10}, {nullptr, 0x88, 0x10, 0xFF}},
         true},
        {B::Esker,
         D::Timer0,
         Act::Select,
         3056,
         "2",
         {{nullptr, 0x89, 0x02, 0x03}, {nullptr, 0x89, 0x02, 0xFF}},
         true},
        {B::Esker, D::Timer0, Act::Select, 3057, "1", {{nullptr, 0x89, 0x04, 0x04}}, true},
        {B::Esker, D::Timer0, Act::Click, 3055, "", {{"PORT_T0", 0, 0x01, 0}}, false},
        {B::Dunmere, D::Timer1, Act::Select, 2025, "1", {{nullptr, 0x89, 0x10, 0x30}}, true},
        {B::Dunmere, D::Timer1, Act::Click, 3157, "", {{nullptr, 0x8E, 0xFF, 0x10}}, true},
        {B::Dunmere, D::Timer1, Act::Click, 2033, "", {{"PORT_T1", 0, 0x20, 0}}, false},
        {B::Brenna,
         D::Timer2,
         Act::Type,
         3116,
         "0x1234",
         {{nullptr, 0xCC, 0x34, 0xFF},
          {nullptr, 0xCD, 0x12, 0xFF},
          {nullptr, 0xCD, 0x12, 0xFF},
          {nullptr, 0xCC, 0x34, 0xFF}},
         true},
        {B::Brenna,
         D::Timer2,
         Act::Type,
         3117,
         "0xFFF0",
         {{nullptr, 0xCA, 0xF0, 0xFF},
          {nullptr, 0xCB, 0xFF, 0xFF},
          {nullptr, 0xCA, 0xF0, 0xFF},
          {nullptr, 0xCB, 0xFF, 0xFF}},
         true},
        {B::Brenna, D::Timer2, Act::Click, 3127, "", {{nullptr, 0xC8, 0xFF, 0x20}}, true},
        {B::Brenna, D::Timer2, Act::Click, 3128, "", {{nullptr, 0x8E, 0xFF, 0x20}}, true},
        {B::Brenna, D::Timer2, Act::Click, 3118, "", {{"PORT_T2", 0, 0x02, 0}}, false},
        {B::Esker, D::Timer2CC, Act::Select, 3138, "2", {{nullptr, 0xC8, 0x18, 0x18}}, true},
        {B::Esker, D::Timer2CC, Act::Select, 3141, "2", {{nullptr, 0xCE, 0x20, 0x30}}, true},
        {B::Esker,
         D::Timer2CC,
         Act::Type,
         3144,
         "0x0102",
         {{nullptr, 0xC2, 0x02, 0xFF},
          {nullptr, 0xC3, 0x01, 0xFF},
          {nullptr, 0xC2, 0x02, 0xFF},
          {nullptr, 0xC3, 0x01, 0xFF}},
         true},
        {B::Esker, D::Timer2CC, Act::Click, 3154, "", {{"PORT_T2CC", 0, 0x08, 0}}, false},
        {B::Esker, D::Timer2CC, Act::Click, 3150, "", {{nullptr, 0x91, 0xFF, 0x04}}, true},
        {B::Esker, D::Watchdog, Act::Select, 3078, "3", {{nullptr, 0x8E, 0xC0, 0xC0}}, true},
        {B::Esker,
         D::Watchdog,
         Act::Click,
         3083,
         "",
         {{nullptr, 0xD8, 0xFF, 0x02}, {nullptr, 0xD8, 0x02, 0xFF}},
         true},
        {B::Esker, D::Watchdog, Act::Type, 3082, "0x300", {}, false},
        {B::Esker, D::Uart0, Act::Select, 3066, "1", {{nullptr, 0x98, 0x40, 0xC0}}, true},
        {B::Esker, D::Uart0, Act::Type, 3068, "41h", {{nullptr, 0x99, 0x41, 0xFF}}, true},
        {B::Esker, D::Uart0, Act::Click, 3075, "", {{nullptr, 0x87, 0xFF, 0x80}}, true},
        {B::Brenna, D::Uart0, Act::Click, 3111, "", {{nullptr, 0xC8, 0xFF, 0x10}}, true},
        {B::Esker, D::Uart1, Act::Click, 3106, "", {{nullptr, 0x87, 0xFF, 0x40}}, true},
        {B::Esker,
         D::Spi,
         Act::Select,
         3206,
         "4",
         {{nullptr, 0xEC, 0x20, 0x23}, {nullptr, 0xEC, 0x20, 0xFF}},
         true},
        {B::Esker, D::Spi, Act::Click, 3208, "", {}, false},
        {B::Esker, D::Spi, Act::Click, 3215, "", {}, false},
        {B::Esker, D::Spi, Act::Click, 3213, "", {{"PORT_SPI", 0, 0x100, 0}}, false},
        {B::Esker, D::I2cm, Act::Type, 3230, "0x01", {{nullptr, 0xF5, 0x01, 0xFF}}, true},
        {B::Esker, D::I2cm, Act::Select, 3248, "0", {}, true},
        {B::Esker, D::I2cm, Act::Select, 3250, "0", {}, false},
        {B::Esker, D::I2cs, Act::Click, 3245, "", {{nullptr, 0xF2, 0xFF, 0x01}}, true},
        {B::Esker, D::Mdu, Act::Click, 3089, "", {}, false},
        {B::Esker, D::Pmu, Act::Click, 3158, "", {{nullptr, 0x87, 0xFF, 0x02}}, true},
        {B::Esker, D::Pmu, Act::Click, 3193, "", {}, false},
        {B::Esker, D::ExtInt, Act::Click, 3189, "", {{nullptr, 0x88, 0xFF, 0x01}}, true},
        // The pin falls: the external interrupt model sets IE0 and repaints.
        {B::Esker, D::ExtInt, Act::Click, 3158, "", {{"EXTINT", 0, 0x01, 0}}, true},
        {B::Esker,
         D::Ports,
         Act::Click,
         3258,
         "",
         {{nullptr, 0x80, 0x00, 0x80}, {"PORT0", 0, 0x80, 0}},
         true},
        {B::Esker, D::Ports, Act::Type, 3256, "0x0F", {{nullptr, 0x80, 0x0F, 0xFF}}, true},
        {B::Esker, D::DClock, Act::Type, 3332, "0x100", {}, false},
        {B::Esker, D::DClock, Act::Click, 3335, "", {}, false},
    };
    return cases;
}

class DialogPresenters : public ::testing::Test {
  protected:
    // Only the current host is checked here; Restart checks each host before discarding it.
    void TearDown() override { EXPECT_EQ(host->violations, std::vector<std::string>{}); }
    // A new host for every start: a host keeps the registrations of every initialisation it saw.
    void Restart(PluginBuild build, const char *config = "") {
        // A violation of the host being dropped would otherwise be lost with it.
        if (host) {
            EXPECT_EQ(host->violations, std::vector<std::string>{});
        }
        host.reset(); // the old host unbinds itself from the host functions
        host = std::make_unique<AgsiTestHost>();
        // The config string reaches the models' start, e.g. "-h" in the pin test below.
        StartModels(*host, build, config);
    }
    // SetUp then a first Refresh, so the sink already holds every control as first shown, which
    // the refresh test counts as one write each.
    void Open(PluginBuild build, DialogClass dialog, const char *config = "") {
        Restart(build, config);
        presenter = agsi::MakePresenter(dialog);
        ASSERT_NE(presenter, nullptr);
        presenter->SetUp(sink);
        presenter->Refresh(sink);
    }
    // The sink is updated first, as the user leaves the control, because the presenter reads the
    // new state back from the sink.
    void Act(const ActionCase &c) {
        switch (c.act) {
        case Act::Click:
            sink.checked[c.id] = !sink.Checked(c.id); // the box as the click leaves it
            presenter->Clicked(sink, c.id);
            break;
        case Act::Type:
            // The presenter parses only when the edit loses focus, hence EditLeft after storing
            // the text.
            sink.text[c.id] = c.text;
            presenter->EditLeft(sink, c.id);
            break;
        case Act::Select:
            sink.index[c.id] = std::stoi(c.text);
            presenter->Selected(sink, c.id, std::stoi(c.text));
            break;
        }
    }
    // The host and presenter are owned here, and Open replaces both. The sink persists until a
    // test resets it.
    std::unique_ptr<AgsiTestHost> host;
    RecordingSink sink;
    std::unique_ptr<agsi::DialogPresenter> presenter;
};

TEST_F(DialogPresenters, EachUserActionWritesWhatItsDialogSays) {
    for (const ActionCase &c : ActionCases()) {
        SCOPED_TRACE(std::string(AgsiTestHost::BuildName(c.build)) + " " + agsi::InfoOf(c.dialog).className +
                     " " + std::to_string(c.id));
        Open(c.build, c.dialog);
        // Writes made during start and the first refresh are dropped, so only the action's writes
        // are matched.
        host->writes.clear();
        const int repaintsBefore = host->updateWindowsCalls;
        Act(c);
        // The expected writes, in order, among all the writes (the models' watches add their own).
        size_t next = 0;
        // Expected writes are matched as an ordered subsequence; writes from the models' watches
        // between them are skipped.
        for (const AgsiTestHost::WriteRecord &w : host->writes) {
            if (next == c.writes.size()) break;
            const Write &e = c.writes[next];
            // A pin box's VTR write: its bit as the click left the box.
            const bool match =
                e.vtr ? w.toVtr && w.target == static_cast<uint32_t>(host->VtrHandleOf(e.vtr)) &&
                            ((w.value & e.value) != 0) == sink.Checked(c.id)
                      : !w.toVtr && w.target == e.target && w.value == e.value && w.mask == e.mask;
            if (match) ++next;
        }
        // The message names the first expected write that never matched.
        EXPECT_EQ(next, c.writes.size())
            << "missing: " << (next < c.writes.size() ? Describe(c.writes[next]) : "");
        // An empty list is strict: not even a model watch may write.
        if (c.writes.empty()) {
            EXPECT_TRUE(host->writes.empty());
        }
        // A repaint is expected exactly when updateWindowsCalls grew during the action.
        EXPECT_EQ(host->updateWindowsCalls > repaintsBefore, c.repaint);
        presenter.reset();
        // A fresh sink for the next case, so no control state leaks into the next dialog.
        sink = RecordingSink{};
    }
}

// The Pmu and Mdu boxes show bits the user may not set, so their click is reverted, while the SPI
// boxes keep the mark.
TEST_F(DialogPresenters, DisplayOnlyBoxesOfPmuAndMduAreUndoneWhileSpiAndI2cKeepTheMark) {
    const struct {
        PluginBuild build;
        DialogClass dialog;
        int id;
        bool undone;
    } cases[] = {
        {PluginBuild::Esker, DialogClass::Pmu, 3193, true},
        {PluginBuild::Esker, DialogClass::Pmu, 3198, true},
        {PluginBuild::Esker, DialogClass::Mdu, 3091, true},
        {PluginBuild::Esker, DialogClass::Spi, 3208, false},
        {PluginBuild::Esker, DialogClass::Spi, 3222, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        Open(c.build, c.dialog);
        // The sink is set as the click leaves the box before Clicked runs.
        sink.checked[c.id] = true;
        presenter->Clicked(sink, c.id);
        EXPECT_EQ(sink.Checked(c.id), !c.undone);
        presenter->Refresh(sink); // the bit did not change, so the mark stays where the click left it
        EXPECT_EQ(sink.Checked(c.id), !c.undone);
    }
}

TEST_F(DialogPresenters, ARefreshRewritesOnlyWhatChangedAndWritesNoRegister) {
    Open(PluginBuild::Esker, DialogClass::Timer0);
    EXPECT_EQ(sink.writes[3065], 1); // the first refresh wrote every control
    EXPECT_EQ(sink.writes[3061], 1);
    EXPECT_EQ(sink.text[3061], "Stop");
    host->writes.clear();
    // Both logs are cleared so the second refresh, with nothing changed, must write no control at
    // all.
    sink.writes.clear();
    presenter->Refresh(sink);
    EXPECT_EQ(sink.TotalWrites(), 0);

    // TL0 changes, so only its field (3065) is rewritten, now showing "0x42".
    host->ProgramWriteSfr(0x8A, 0x42);
    sink.text[3063] = "typed"; // an entry under way stays while its register does not change
    host->writes.clear();
    presenter->Refresh(sink);
    EXPECT_EQ(sink.writes, (std::map<int, int>{{3065, 1}}));
    EXPECT_EQ(sink.text[3065], "0x42");
    EXPECT_EQ(sink.text[3063], "typed");
    // A refresh may touch pins but never an SFR.
    for (const auto &w : host->writes)
        EXPECT_TRUE(w.toVtr) << "refresh wrote SFR " << w.target;

    // Reopening rewrites everything again.
    presenter->SetUp(sink);
    sink.writes.clear();
    presenter->Refresh(sink);
    EXPECT_EQ(sink.writes[3063], 1);
    EXPECT_EQ(sink.text[3063], "0x00");
}

// Each dialog is checked for a single AgsiReadMemory call per refresh. SPI and the external
// interrupts read one pin register, the others none.
TEST_F(DialogPresenters, ARefreshReadsTheSfrSpaceOnceAndEachPinRegisterOnce) {
    // The dialogs whose refresh runs no model.
    const std::pair<DialogClass, int> cases[] = {
        {DialogClass::Spi, 1},   {DialogClass::I2cm, 0},   {DialogClass::I2cs, 0}, {DialogClass::Uart0, 0},
        {DialogClass::Uart1, 0}, {DialogClass::ExtInt, 1}, {DialogClass::Pmu, 0},
    };
    for (auto [dialog, vtrReads] : cases) {
        SCOPED_TRACE(agsi::InfoOf(dialog).className);
        Open(PluginBuild::Esker, dialog);
        // The calls made by Open are cleared so only this refresh is counted.
        host->calls.clear();
        presenter->Refresh(sink);
        EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "AgsiReadMemory"), 1);
        EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "AgsiReadVTR"), vtrReads);
        EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "AgsiWriteSFR"), 0);
    }
}

TEST_F(DialogPresenters, TimerStatusFollowsTheGateRule) {
    Open(PluginBuild::Esker, DialogClass::Timer0);
    host->ProgramWriteSfr(0x88, 0x10); // TR0
    // TR0 alone runs the timer.
    presenter->Refresh(sink);
    EXPECT_EQ(sink.text[3061], "Run");
    host->ProgramWriteSfr(0x89, 0x08); // GATE, gate pin 0 after the reset
    presenter->Refresh(sink);
    EXPECT_EQ(sink.text[3061], "Stop");
    // The gate pin raised through PORT_T0 lets the gated timer run again.
    host->UserWriteVtr("PORT_T0", 0x02);
    presenter->Refresh(sink);
    EXPECT_EQ(sink.text[3061], "Run");
    // The refresh runs the timer: a run of NOPs shows in TL0 without any other update.
    host->ProgramWriteSfr(0x89, 0x01);
    const std::string before = sink.text[3065];
    host->AdvanceStates(0); // nothing fires, only the dialog's own update moves the count
    // The 24 periods are added without running an instruction, so only the refresh's own timer
    // update can move TL0 (field 3065).
    agsi::CycleCount += 24;
    presenter->Refresh(sink);
    EXPECT_NE(sink.text[3065], before);
}

// "256" does not fit TH0. The message box callback calls EditLeft again, as a focus loss would,
// and only one box may appear.
TEST_F(DialogPresenters, OneBoxForARefusedEntryWhenTheBoxTakesTheFocus) {
    Open(PluginBuild::Esker, DialogClass::Timer0);
    // The callback captures nothing, so its count and re-entry target live in statics, reset below
    // on every run.
    static int boxes = 0;
    static agsi::DialogPresenter *reentered = nullptr;
    static RecordingSink *reenteredSink = nullptr;
    boxes = 0;
    reentered = presenter.get();
    reenteredSink = &sink;
    const agsi::DialogToolkit toolkit = {nullptr, nullptr, [](const char *, const char *) {
                                             ++boxes;
                                             reentered->EditLeft(*reenteredSink,
                                                                 3063); // the edit loses focus again
                                         }};
    agsi::InstallDialogToolkit(&toolkit);
    host->writes.clear();
    sink.text[3063] = "256";
    presenter->EditLeft(sink, 3063);
    // The toolkit is a local, so it is removed before the test ends.
    agsi::InstallDialogToolkit(nullptr);
    EXPECT_EQ(boxes, 1);
    // The refused entry shows TH0's old value and writes nothing.
    EXPECT_EQ(sink.text[3063], "0x00");
    EXPECT_TRUE(host->writes.empty());
}

TEST_F(DialogPresenters, BadEntriesInEveryEditWriteNothingAndShowTheOldValue) {
    // The entries are a prefix without digits, bare suffixes, letters mid-number, a decimal beyond
    // 64 bits and an empty entry.
    const char *entries[] = {"0x", "h", "b", "1o7o", "12xh", "99999999999999999999999", ""};
    for (int d = 0; d < static_cast<int>(DialogClass::Count); ++d) {
        const DialogClass dialog = static_cast<DialogClass>(d);
        Open(PluginBuild::Esker, dialog);
        for (const agsi::ControlSpec &c : presenter->Controls()) {
            if (c.kind != agsi::ControlKind::Edit) continue;
            SCOPED_TRACE(c.id);
            presenter->Refresh(sink); // an earlier edit may have written this one's register too
            std::string shown = sink.Text(c.id);
            for (const char *e : entries) {
                host->writes.clear();
                sink.text[c.id] = e;
                presenter->EditLeft(sink, c.id);
                if (std::string(e) == "1o7o" || std::string(e) == "12xh") { // read up to the letter: valid
                    presenter->Refresh(sink); // the models may keep bits of their own (IE0 follows its pin)
                    shown = sink.Text(c.id);
                    continue;
                }
                // The refused entry leaves the shown text and writes no SFR.
                EXPECT_EQ(sink.Text(c.id), shown) << e;
                for (const auto &w : host->writes)
                    EXPECT_TRUE(w.toVtr) << e;
            }
            // 150 ones overflow every register width, so this entry is refused as well.
            sink.text[c.id] = std::string(150, '1');
            presenter->EditLeft(sink, c.id);
            EXPECT_EQ(sink.Text(c.id), shown);
        }
    }
}

TEST_F(DialogPresenters, SerialBaudRates) {
    struct Case {
        PluginBuild build;
        uint32_t clock;
        std::vector<std::pair<uint32_t, uint8_t>> sfrs;
        const char *transmit, *receive;
    };
    // Worked numbers: 12 MHz / 12 / (256 - 0xFD) / 32 = 10416 after truncation, and SMOD doubles
    // it to 20833. Mode 0 gives 12 MHz / 12 = 1000000, and mode 2 with SMOD gives 12 MHz / 32 =
    // 375000. Brenna's reload 0xFFD9 leaves 39 counts: 12 MHz / (32 * 39) = 9615. T2CON 0x14 sets
    // TCLK and TR2 but not RCLK, so receive stays on timer 1.
    const Case cases[] = {
        // Timer 1 in mode 2 at 0xFD, 12 MHz: 10416 baud, twice that with SMOD0.
        {PluginBuild::Esker,
         12000000,
         {{0x98, 0x40}, {0x89, 0x20}, {0x8D, 0xFD}, {0x88, 0x40}},
         "10416",
         "10416"},
        {PluginBuild::Esker,
         12000000,
         {{0x98, 0x40}, {0x89, 0x20}, {0x8D, 0xFD}, {0x88, 0x40}, {0x87, 0x80}},
         "20833",
         "20833"},
        // Timer 1 stopped or not in mode 2: 0.
        {PluginBuild::Esker, 12000000, {{0x98, 0x40}, {0x89, 0x20}, {0x8D, 0xFD}}, "0", "0"},
        {PluginBuild::Esker, 12000000, {{0x98, 0x00}}, "1000000", "1000000"},
        {PluginBuild::Esker, 12000000, {{0x98, 0x80}, {0x87, 0x80}}, "375000", "375000"},
        // Esker's 0xC8 is the compare/capture T2CON: timer 1 still clocks both directions.
        {PluginBuild::Esker,
         12000000,
         {{0x98, 0x40}, {0x89, 0x20}, {0x8D, 0xFD}, {0x88, 0x40}, {0xC8, 0x34}, {0xCA, 0xD9}, {0xCB, 0xFF}},
         "10416",
         "10416"},
        // Brenna's timer 2 clocks transmit with TCLK and receive with RCLK.
        {PluginBuild::Brenna,
         12000000,
         {{0x98, 0x40}, {0x89, 0x20}, {0x8D, 0xFD}, {0x88, 0x40}, {0xC8, 0x14}, {0xCA, 0xD9}, {0xCB, 0xFF}},
         "9615",
         "10416"},
        {PluginBuild::Brenna,
         0,
         {{0x98, 0x40}, {0x89, 0x20}, {0x8D, 0xFD}, {0x88, 0x40}, {0xC8, 0x34}},
         "0",
         "0"},
    };
    for (const Case &c : cases) {
        Open(c.build, DialogClass::Uart0);
        host->externalClockRate = c.clock;
        for (auto [sfr, value] : c.sfrs)
            host->SetSfr(sfr, value);
        presenter->Refresh(sink);
        // Field 3069 shows the transmit rate and 3112 the receive rate.
        EXPECT_EQ(sink.text[3069], c.transmit);
        EXPECT_EQ(sink.text[3112], c.receive);
    }
}

TEST_F(DialogPresenters, SerialChannel0ClockBoxesAreEnabledWhereTimer2ClocksTheChannel) {
    for (PluginBuild build : {PluginBuild::Esker, PluginBuild::Brenna, PluginBuild::Arvel,
                              PluginBuild::Dunmere, PluginBuild::Corrin}) {
        sink = RecordingSink{};
        Open(build, DialogClass::Uart0);
        // Only Brenna and Dunmere enable the two timer 2 clock boxes.
        const bool enabled = build == PluginBuild::Brenna || build == PluginBuild::Dunmere;
        EXPECT_EQ(sink.Enabled(3110), enabled) << AgsiTestHost::BuildName(build);
        EXPECT_EQ(sink.Enabled(3111), enabled) << AgsiTestHost::BuildName(build);
    }
}

TEST_F(DialogPresenters, SpiClockRateAndMasterClock) {
    Open(PluginBuild::Esker, DialogClass::Spi);
    host->SetSfr(0xEC, 0x20);
    presenter->Refresh(sink);
    // The list position is SPR2 * 4 + SPR1 * 2 + SPR0, with SPR2 at bit 5. Position 7 shows an
    // eighth of position 4's rate, rounded down (187500 / 8 = 23437).
    EXPECT_EQ(sink.index[3206], 4);
    EXPECT_EQ(sink.text[3207], "187500");
    host->SetSfr(0xEC, 0x23);
    presenter->Refresh(sink);
    EXPECT_EQ(sink.index[3206], 7);
    EXPECT_EQ(sink.text[3207], "23437");
    // "Fosc / 32" clears SPR2 and sets SPR1 and SPR0; the other bits stay.
    host->SetSfr(0xEC, 0xFC);
    presenter->Selected(sink, 3206, 3);
    EXPECT_EQ(host->Sfr(0xEC), 0xDF);
    host->externalClockRate = 0;
    presenter->Refresh(sink);
    EXPECT_EQ(sink.text[3207], "0");
}

TEST_F(DialogPresenters, I2cMasterPeriodAndFrequency) {
    struct Case {
        uint32_t clock;
        uint8_t tp;
        int low, high; // list positions; -1: the defaults ("8" and "6")
        const char *period, *frequency;
    };
    // At 12 MHz a 9296 nS period gives 1e9 / 9296 = 107.57, shown truncated as 107 kHz. TP 0x13
    // shows the same as 3, so bit 4 does not enter the period. A zero clock or 2 GHz shows "-".
    const Case cases[] = {
        {12000000, 3, -1, -1, "9296 nS", "107 kHz"},
        {24000000, 3, -1, -1, "4592 nS", "217 kHz"},
        {100000000, 0, 0, 0, "80 nS", "12 MHz"},
        {12000000, 0x13, -1, -1, "9296 nS", "107 kHz"},
        {0, 3, -1, -1, "-", "-"},
        {2000000000, 3, -1, -1, "-", "-"},
        {1, 0x6F, 12, 12, "-", "-"}, // the period does not fit 32 bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clock);
        Open(PluginBuild::Esker, DialogClass::I2cm);
        host->externalClockRate = c.clock;
        host->SetSfr(0xF7, c.tp);
        if (c.low >= 0) presenter->Selected(sink, 3248, c.low);
        if (c.high >= 0) presenter->Selected(sink, 3249, c.high);
        presenter->Refresh(sink);
        EXPECT_EQ(sink.text[3242], c.period);
        EXPECT_EQ(sink.text[3255], c.frequency);
    }
}

TEST_F(DialogPresenters, I2cMasterOpeningSetsTheTimerPeriodAndShowsTheDefaults) {
    // Opening rewrites 0xF7: 0xFF becomes 0x13, and both 0x80 and 0x00 become 0x03.
    for (auto [before, after] : {std::pair<uint8_t, uint8_t>{0xFF, 0x13}, {0x80, 0x03}, {0x00, 0x03}}) {
        Restart(PluginBuild::Esker);
        host->SetSfr(0xF7, before);
        presenter = agsi::MakePresenter(DialogClass::I2cm);
        presenter->SetUp(sink);
        EXPECT_EQ(host->Sfr(0xF7), after);
    }
    // The sink is never reset in the loop, so these are the list positions SetUp shows, the same
    // after each opening.
    EXPECT_EQ(sink.index,
              (std::map<int, int>{{3248, 6}, {3249, 4}, {3250, 3}, {3251, 6}, {3252, 6}, {3253, 4}}));
}

TEST_F(DialogPresenters, SharedControlAndStatusBytes) {
    Open(PluginBuild::Esker, DialogClass::I2cm);
    sink.text[3230] = "0x01";
    presenter->EditLeft(sink, 3230);
    presenter->Refresh(sink);
    // Writing 0x01 to 0xF5 sets RUN and BUSY. Field 3158 is reused by the slave dialog for DA.
    EXPECT_TRUE(sink.Checked(3158)); // RUN
    EXPECT_TRUE(sink.Checked(3231)); // BUSY
    Open(PluginBuild::Esker, DialogClass::I2cs);
    sink.checked[3245] = true;
    presenter->Clicked(sink, 3245); // RREQ
    presenter->Refresh(sink);
    EXPECT_TRUE(sink.Checked(3158)); // DA
}

TEST_F(DialogPresenters, Timer2ModeTexts) {
    const std::pair<uint8_t, const char *> cases[] = {
        {0x00, "Timer/Counter disabled"},       {0x04, "Timer: 16 Bit auto-reload"},
        {0x05, "Timer: 16 Bit capture"},        {0x14, "Timer: Baud rate generator"},
        {0x06, "Counter: 16 Bit auto-reload"},  {0x07, "Counter: 16 Bit capture"},
        {0x26, "Counter: Baud rate generator"}, {0x33, "Timer/Counter disabled"},
    };
    Open(PluginBuild::Brenna, DialogClass::Timer2);
    for (auto [t2con, text] : cases) {
        host->SetSfr(0xC8, t2con);
        presenter->Refresh(sink);
        EXPECT_EQ(sink.text[3113], text) << int(t2con);
    }
}

TEST_F(DialogPresenters, ClockCountersAndRangeAndProcessor) {
    Open(PluginBuild::Esker, DialogClass::DClock);
    agsi::CycleCount = 0x123456789ULL;
    presenter->Refresh(sink);
    // 0x123456789 is 4886718345, shown in full beyond 32 bits.
    EXPECT_EQ(sink.text[3339], "4886718345");
    sink.text[3333] = "0xFFFF";
    presenter->EditLeft(sink, 3333);
    EXPECT_EQ(agsi::OffChipCodeRange.end, 0xFFFFu);
    // A range bound is shown in six hex digits.
    EXPECT_EQ(sink.text[3333], "0x00FFFF");
    sink.text[3332] = "0x1000000";
    presenter->EditLeft(sink, 3332);
    EXPECT_EQ(agsi::OffChipCodeRange.begin, 0u);
    // 0x1000000 does not fit 24 bits, so it is refused and begin stays 0.
    EXPECT_EQ(sink.text[3332], "0x000000");
    sink.checked[3335] = true;
    presenter->Clicked(sink, 3335);
    EXPECT_EQ(agsi::ProcessorSelect, 1);
    sink.checked[3334] = true;
    presenter->Clicked(sink, 3334);
    EXPECT_EQ(agsi::ProcessorSelect, 0);
}

TEST_F(DialogPresenters, ExternalInterruptRowsPerBuild) {
    // Row ids follow one pattern for input n: pin 3161 + n, flag 3168 + n, enable 3175 + n,
    // priority 3182 + n.
    const int rows36[] = {3171, 3178, 3185, 3164}; // INT3: flag, enable, priority, pin
    // Esker: the INT3 row follows channel 0 of the compare unit.
    Open(PluginBuild::Esker, DialogClass::ExtInt);
    for (int id : rows36)
        EXPECT_TRUE(sink.Enabled(id)) << id;
    // Setting CCEN to 0x02 on Esker disables INT3's row but not INT4's.
    host->SetSfr(0xCE, 0x02);
    presenter->Refresh(sink);
    for (int id : rows36)
        EXPECT_FALSE(sink.Enabled(id)) << id;
    EXPECT_TRUE(sink.Enabled(3172)); // INT4 stays
    // Brenna leaves the rows as they are.
    sink = RecordingSink{};
    Open(PluginBuild::Brenna, DialogClass::ExtInt);
    host->SetSfr(0xCE, 0x02);
    presenter->Refresh(sink);
    EXPECT_TRUE(sink.Enabled(3171));
    // Corrin: INT0 and INT1 fully usable; of INT2 to INT6 only the pins.
    for (PluginBuild build : {PluginBuild::Arvel, PluginBuild::Corrin}) {
        sink = RecordingSink{};
        Open(build, DialogClass::ExtInt);
        for (int input = 2; input <= 6; ++input) {
            EXPECT_TRUE(sink.Enabled(3161 + input));
            EXPECT_FALSE(sink.Enabled(3168 + input));
            EXPECT_FALSE(sink.Enabled(3175 + input));
            EXPECT_FALSE(sink.Enabled(3182 + input));
        }
        // These are INT0's flag and INT1's enable, both still usable.
        EXPECT_TRUE(sink.Enabled(3168));
        EXPECT_TRUE(sink.Enabled(3176));
    }
}

TEST_F(DialogPresenters, OptionHDisablesThePinControlsOfEveryDialogThatHasThem) {
    const std::pair<DialogClass, std::vector<int>> pins[] = {
        {DialogClass::Timer0, {3055, 3059}},
        {DialogClass::Timer1, {2001, 2033}},
        {DialogClass::Timer2CC, {3136, 3137, 3153, 3154, 3155, 3156}},
        {DialogClass::Spi, {3213}},
        {DialogClass::ExtInt, {3158, 3162, 3163, 3164, 3165, 3166, 3167}},
        {DialogClass::Ports, {3257, 3275, 3277, 3279, 3266, 3273, 3304, 3311, 3312, 3319, 3320, 3327}},
    };
    for (const auto &[dialog, ids] : pins) {
        for (const char *config : {"", "-h"}) {
            sink = RecordingSink{};
            Open(PluginBuild::Esker, dialog, config);
            for (int id : ids)
                EXPECT_EQ(sink.Enabled(id), *config == 0) << agsi::InfoOf(dialog).className << " " << id;
        }
    }
    sink = RecordingSink{};
    Open(PluginBuild::Brenna, DialogClass::Timer2, "-h");
    EXPECT_FALSE(sink.Enabled(3118));
    EXPECT_FALSE(sink.Enabled(3119));
}

TEST_F(DialogPresenters, APinRaisedAgainstALowLatchIsRefused) {
    Open(PluginBuild::Esker, DialogClass::Ports);
    // With the latch at 0x0F, pins 7 to 4 are held low, so raising pin 7 (3266) is refused. The
    // box reverts and no pin is written.
    host->ProgramWriteSfr(0x80, 0x0F); // P0 latch: pins 7..4 driven low
    presenter->Refresh(sink);
    host->writes.clear();
    sink.checked[3266] = true; // pin 7 of port 0
    presenter->Clicked(sink, 3266);
    EXPECT_FALSE(sink.Checked(3266));
    for (const auto &w : host->writes)
        EXPECT_FALSE(w.toVtr);
    sink.checked[3273] = false; // pin 0: the latch lets it be driven
    presenter->Clicked(sink, 3273);
    // Pin 0 may be lowered, so PORT0 bit 0 is cleared.
    EXPECT_EQ(host->Vtr("PORT0") & 0x01, 0u);
}

TEST_F(DialogPresenters, ARateOfZeroInEveryRateDisplay) {
    // With every SFR at 0xFF and a zero clock, each dialog is opened into one shared sink, so
    // every rate field ends up in it.
    for (int d = 0; d < static_cast<int>(DialogClass::Count); ++d) {
        Restart(PluginBuild::Brenna);
        host->externalClockRate = 0;
        for (uint32_t a = 0x80; a <= 0xFF; ++a)
            host->SetSfr(a, 0xFF);
        presenter = agsi::MakePresenter(static_cast<DialogClass>(d));
        presenter->SetUp(sink);
        presenter->Refresh(sink);
    }
    EXPECT_EQ(sink.text[3069], "0");
    EXPECT_EQ(sink.text[3207], "0");
    EXPECT_EQ(sink.text[3242], "-");
}

} // namespace

// WDCON is 0xD8. A refused entry ("0x300" is over a byte) must leave no own-write mark. The
// program's write to bit 0 is undone, while the dialog's "01h" sets it and clears the mark again.
TEST_F(DialogPresenters, TheWatchdogDialogsWdconWritePassesTheProtectionAndARefusedEntryLeavesNoMark) {
    Open(PluginBuild::Esker, DialogClass::Watchdog);
    sink.text[3082] = "0x300"; // refused: nothing written, so nothing may be marked
    presenter->EditLeft(sink, 3082);
    EXPECT_FALSE(agsi::WdconOwnWriteMarked());
    host->ProgramWriteSfr(0xD8, 0x01); // the program's unprotected write is undone
    EXPECT_EQ(host->ProgramReadSfr(0xD8) & 0x01, 0u);
    sink.text[3082] = "01h"; // the dialog's own write gets through
    presenter->EditLeft(sink, 3082);
    EXPECT_EQ(host->ProgramReadSfr(0xD8) & 0x01, 0x01u);
    EXPECT_FALSE(agsi::WdconOwnWriteMarked());
}

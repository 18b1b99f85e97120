// The settings dialog's logic over the demo project: the change test, OK's store and reload, the
// auto-refresh page applied in place, and a project file that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "app/main/AutoRefresh.h"
#include "app/main/MainState.h"
#include "app/main/SettingsModel.h"
#include "app/model/ProjectFile.h"
#include "app/model/constants.h"
#include "main_fixture.h"
#include "platform/ini_file.h"

namespace {

using main_test::ReadText;
using main_test::SourceDir;
using main_test::WriteText;
namespace fs = std::filesystem;

// Fixture that opens the scratch copy of the demo project before each test and closes it
// afterwards, recording shown messages and driving main-thread work through its own pump.
class Settings : public ::testing::Test {
  protected:
    // The project must be ready before any test runs; ASSERT_TRUE ends the test at once if opening
    // failed. Finish then drains the commands the open started, so each test begins with nothing
    // running.
    void SetUp() override {
        MainHooks.WindowBuilt.fill(true);
        OpenProjectFile(scratch_.project());
        ASSERT_TRUE(ProjectReady());
        Finish();
    }
    // Closing queues work of its own, so the pending tasks run before the global reset; the next
    // test then starts from clean globals.
    void TearDown() override {
        CloseProject();
        pump_.RunPending();
        ResetGlobalState();
    }
    // Runs one pump step at a time for as long as CommandRunning reports true, so it returns only
    // once no command is running.
    void Finish() {
        while (CommandRunning())
            pump_.RunOne();
    }
    // Linear search over CoreDescriptions: the index of the first core whose Name matches, or -1
    // when no core has that name.
    int CoreIndex(const std::string &name) {
        for (size_t i = 0; i < CoreDescriptions.size(); ++i)
            if (CoreDescriptions[i].Name == name) return int(i);
        return -1;
    }
    // On a miss it records a non-fatal failure naming the text and returns 0, so the test goes on
    // with the first item instead of indexing past the end.
    size_t Item(const std::vector<SettingsItem> &items, const std::string &text) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].Text == text) return i;
        ADD_FAILURE() << text;
        return 0;
    }

    // Texts of the messages shown during the test; later checks compare against these.
    platform::MessageRecorder messages_;
    platform::MainThreadPump pump_;
    main_test::ScratchProject scratch_;
};

// Open copies the demo project into the model: its file field, file type 4 and the run-to-main
// box. The loop then shows the box is offered for every type except 2 and 3.
TEST_F(Settings, OpeningShowsTheProject) {
    SettingsModel model;
    model.Open();
    EXPECT_EQ(model.FileField, "./demo.cdb");
    EXPECT_EQ(model.FileType, 4);
    // Offered for the types whose symbols name main: the demo runs to main.
    EXPECT_TRUE(model.RunToMain.Enabled);
    EXPECT_TRUE(model.RunToMain.Checked);
    for (int type : {0, 1, 2, 3, 4}) {
        model.ChooseFileType(type);
        EXPECT_EQ(model.RunToMain.Enabled, type != 2 && type != 3) << type;
    }
    EXPECT_EQ(model.CoreText(), "ARVEL");
    EXPECT_TRUE(model.Peripherals[Item(model.Peripherals, "UART0")].Checked);
    EXPECT_FALSE(model.Peripherals[Item(model.Peripherals, "UART1")].Checked);
    // A simulator project: the Flash and ROM pages are inert.
    EXPECT_FALSE(model.FlashEnable.Enabled || model.FlashEnable.Checked);
    EXPECT_FALSE(model.Rom.Enable.Enabled || model.Rom.Enable.Checked);
    EXPECT_FALSE(model.Flash.ReadId.Enabled);
    // MDU is off in the demo: its auto-refresh entry is disabled.
    EXPECT_FALSE(model.AutoRefreshEnabled[AR_MDU]);
    EXPECT_TRUE(model.AutoRefreshEnabled[AR_UART0]);
    // Dereferenced only because "Fenwick" is known; an unknown name such as "Ilsen" gives a value
    // that tests false.
    ArchitectureInfo info = *FindArchitectureInfo("Fenwick");
    EXPECT_STREQ(info.CodeSpace, "16MB");
    EXPECT_FALSE(FindArchitectureInfo("Ilsen"));
}

// Only the opening looks at the file field: an OMF project stored without a file offers no run to
// main until a type is chosen; emptying the field afterwards changes nothing.
TEST_F(Settings, RunTillMainAtTheOpeningLooksAtTheFileField) {
    // ProjectSettings is global, so it is saved here and restored after the loop for the other
    // cases and TearDown.
    const ProjectType opened = ProjectSettings;
    for (const char *path : {"", "./demo.omf"}) {
        ProjectSettings = opened;
        ProjectSettings.FileType = 0;
        ProjectSettings.FilePath = path;
        SettingsModel model;
        model.Open();
        // *path != 0 is true only for the non-empty path: "" leaves run to main disabled,
        // "./demo.omf" enables it.
        EXPECT_EQ(model.RunToMain.Enabled, *path != 0) << path;
        // The field is emptied before choosing a type, yet type 1 still enables run to main,
        // because only Open reads the field.
        model.FileField.clear();
        model.ChooseFileType(1);
        EXPECT_TRUE(model.RunToMain.Enabled) << path;
    }
    ProjectSettings = opened;
}

// A path of `size` characters that folds to the stored "./demo.cdb": ".\", "sub\..\" detours and
// doubled separators, then "demo.cdb".
std::string DetourPath(std::size_t size) {
    // Needs size of at least 10, the length of ".\demo.cdb"; a smaller size makes the insert count
    // wrap around.
    std::string path = ".\\";
    // Adds a 7-character detour while the path, one more detour and the 8-character "demo.cdb"
    // still fit. For size 20: ".\" (2) becomes 9 characters, since 2+7+8 = 17 fits but 9+7+8 = 24
    // does not.
    while (path.size() + 7 + 8 <= size)
        path += "sub\\..\\";
    // Continuing size 20: 20-8-9 = 3 backslashes go in after ".\", giving 12 characters, and 20
    // with "demo.cdb".
    path.insert(2, size - 8 - path.size(), '\\'); // doubled separators fill up to `size` exactly
    return path + "demo.cdb";
}

// Each case starts from the opened project, edits the stored settings before Open, edits the model
// after Open, then checks SettingsChanged.
TEST_F(Settings, ChangeTest) {
    struct Case {
        const char *what;
        std::function<void(SettingsModel &)> change;
        bool changed;
        // Defaults to leaving the stored project as it is.
        std::function<void(ProjectType &)> project = [](ProjectType &) {}; // the open project, first
    } const cases[] = {
        {"nothing", [](SettingsModel &) {}, false},
        {"an auto-refresh period", [](SettingsModel &m) { m.AutoRefresh[AR_SFR].Period = 9; }, false},
        {"the file type", [](SettingsModel &m) { m.ChooseFileType(3); }, true},
        {"the demo's run to main", [](SettingsModel &) {}, false,
         [](ProjectType &p) { p.RunToMainEnabled = 1; }},
        {"the demo's run to main switched off", [](SettingsModel &m) { m.RunToMain.Checked = false; }, true,
         [](ProjectType &p) { p.RunToMainEnabled = 1; }},
        {"run to main of a CDB program switched on", [](SettingsModel &m) { m.RunToMain.Checked = true; },
         true, [](ProjectType &p) { p.RunToMainEnabled = 0; }},
        {"a stored run to main that a HEX program is not offered", [](SettingsModel &) {}, true,
         [](ProjectType &p) {
             // A HEX program (type 2) is not offered run to main, so a stored run to main differs
             // from what the model holds and counts as a change.
             p.FileType = 2;
             p.RunToMainEnabled = 1;
         }},
        {"an OMF program as stored", [](SettingsModel &) {}, false, [](ProjectType &p) { p.FileType = 0; }},
        {"run to main of an OMF program", [](SettingsModel &m) { m.RunToMain.Checked = true; }, true,
         [](ProjectType &p) {
             p.FileType = 0;
             p.RunToMainEnabled = 0;
         }},
        {"the same file written otherwise", [](SettingsModel &m) { m.FileField = "demo.cdb"; }, false},
        {"the file's case", [](SettingsModel &m) { m.FileField = "./Demo.cdb"; }, true},
        {"an emptied file field", [](SettingsModel &m) { m.FileField.clear(); }, true},
        {"the same file by the longest path",
         [](SettingsModel &m) { m.FileField = DetourPath(PATH_MAX - 1); }, false},
        // The loader takes a path too long for the system as no file, whatever it would fold to.
        {"a path too long to name a file", [](SettingsModel &m) { m.FileField = DetourPath(PATH_MAX); },
         true},
        {"a stored path too long to name a file, unchanged", [](SettingsModel &) {}, false,
         [](ProjectType &p) { p.FilePath = DetourPath(PATH_MAX); }},
        {"the core", [this](SettingsModel &m) { m.ChooseCore(CoreIndex("GARRET")); }, true},
        {"a peripheral", [this](SettingsModel &m) { m.CheckPeripheral(Item(m.Peripherals, "UART1"), true); },
         true},
        {"flash switched on", [](SettingsModel &m) { m.FlashEnable.Checked = true; }, true},
    };
    // Snapshot of the global settings; each case starts from it, and it is restored after the last
    // case.
    const ProjectType opened = ProjectSettings;
    for (const Case &c : cases) {
        ProjectSettings = opened;
        c.project(ProjectSettings);
        SettingsModel model;
        model.Open();
        c.change(model);
        EXPECT_EQ(model.SettingsChanged(), c.changed) << c.what;
    }
    ProjectSettings = opened;
}

// With target type 1 and Flash enabled, the Flash page is live, and the stored erase-sector option
// shows as "Erase Flash" checked.
TEST_F(Settings, FlashAndRomComparisons) {
    ProjectSettings.TargetType = 1;
    ProjectSettings.FlashEnable = 1;
    ProjectSettings.FlashOptions[FO_ERASE_SECTOR] = 1;
    SettingsModel model;
    model.Open();
    EXPECT_TRUE(model.Flash.EraseFlash.Checked);
    EXPECT_FALSE(model.SettingsChanged());
    model.Flash.EraseFlash.Checked = false; // an erase option stays set while "Erase Flash" is off
    EXPECT_TRUE(model.SettingsChanged());

    // Invalid ROM areas switch ROM off during the test.
    SettingsModel rom;
    rom.Open();
    rom.Rom.Enable.Checked = true;
    EXPECT_FALSE(rom.SettingsChanged());
    EXPECT_FALSE(rom.Rom.Enable.Checked);
    rom.Rom.Enable.Checked = true;
    rom.Rom.Areas[0] = 0x100000;
    rom.Rom.Areas[1] = 0x10000;
    EXPECT_TRUE(rom.SettingsChanged());
    EXPECT_TRUE(rom.Rom.Enable.Checked);
}

// TIMER2 and TIMER2CC exclude each other: checking one unchecks the other, in either order.
TEST_F(Settings, TimersTwoExcludeEachOther) {
    SettingsModel model;
    model.Open();
    const size_t timer2 = Item(model.Peripherals, "TIMER2"), cc = Item(model.Peripherals, "TIMER2CC");
    model.CheckPeripheral(timer2, true);
    model.CheckPeripheral(cc, true);
    EXPECT_FALSE(model.Peripherals[timer2].Checked);
    model.CheckPeripheral(timer2, true);
    EXPECT_FALSE(model.Peripherals[cc].Checked);
}

// The notes use CRLF line ends: the peripheral's title, a blank line, then one four-space-indented
// line per related register.
TEST_F(Settings, PeripheralNotesNameTheRelatedRegisters) {
    const int core = CoreIndex("ARVEL");
    const std::string notes = PeripheralNotes(core, PI_TIMER0);
    EXPECT_EQ(notes,
              "Timer/counter 0\r\n\r\nRelated Special Function Registers:\r\n    TL0 - Timer 0 low byte\r\n"
              "    TH0 - Timer 0 high byte\r\n    TMOD - Timer 0 and 1 mode\r\n    TCON - Timer 0 and 1 "
              "control\r\n");
}

// Only the auto-refresh page differs, so Ok applies it without calling the question callback and
// requests no reload.
TEST_F(Settings, AnAutoRefreshChangeAloneAppliesInPlace) {
    SettingsModel model;
    model.Open();
    model.AutoRefresh[AR_SFR] = {true, 7};
    model.AutoRefresh[AR_MDU] = {true, 3}; // disabled: stored as off
    // Set just before Ok to show that Ok writes the disabled MDU entry back as off.
    AutoRefreshMdu.Enabled = true;
    int asked = 0;
    // The comma expression counts the call and still answers true.
    EXPECT_EQ(model.Ok([&] { return ++asked, true; }), OkResult::Released);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(SettingsReloadRequest);
    EXPECT_TRUE(AutoRefreshSfr.Enabled);
    EXPECT_EQ(AutoRefreshSfr.Period, 7);
    EXPECT_FALSE(AutoRefreshMdu.Enabled);
}

// The auto-refresh page lives in memory only: the reload keeps what the user changed on it.
TEST_F(Settings, YesStoresReopensWithTheNewCoreAndAppliesTheAutoRefreshPage) {
    // Set beforehand so the check after the reload shows the model's {false, 9} replacing it.
    AutoRefreshIdm = {true, 4};
    SettingsModel model;
    model.Open();
    model.ChooseCore(CoreIndex("GARRET"));
    model.AutoRefresh[AR_IDM] = {false, 9};
    // A core change is a real change: the callback's yes stores the project file and sets
    // SettingsReloadRequest.
    EXPECT_EQ(model.Ok([] { return true; }), OkResult::Released);
    EXPECT_TRUE(SettingsReloadRequest);
    EXPECT_EQ(ProjectSettings.ProjectFile, scratch_.project());
    platform::IniFile ini(scratch_.project());
    EXPECT_EQ(ini.ReadString("GENERAL", "CPUNAME", ""), "GARRET");
    EXPECT_EQ(ini.ReadString("GENERAL", "ARCHITECTURE", ""), "Garret");
    EXPECT_EQ(ini.ReadString("PROGRAM", "FILE_PATH", ""), ".\\demo.cdb");
    EXPECT_EQ(ini.ReadString("PROGRAM", "FILE_TYPE", ""), "CDB");
    EXPECT_EQ(ini.ReadString("FEATURES", "DPTRAS", ""), "FALSE");
    // Closing the dialog carries out the requested reload; Finish waits for it before the project
    // is checked.
    SettingsClosed();
    Finish();
    EXPECT_TRUE(ProjectReady());
    EXPECT_EQ(ProjectSettings.CpuName, "GARRET");
    EXPECT_FALSE(SettingsReloadRequest);
    EXPECT_FALSE(AutoRefreshIdm.Enabled);
    EXPECT_EQ(AutoRefreshIdm.Period, 9);
}

// The program path as stored: relative to the project's folder, "\\" between folders, ".\\" in front
// unless it starts with "." already, in the file's own case.
TEST_F(Settings, StoredProgramPaths) {
    // Each field is stored through StoreProjectFile and read back from the project file. Absolute
    // paths inside the project folder become ".\" paths; one in its parent becomes "..\".
    const struct {
        std::string field, stored;
    } cases[] = {
        {"demo.cdb", ".\\demo.cdb"},
        {"./Sub/Prog.hex", ".\\Sub\\Prog.hex"},
        {".\\sub\\..\\demo.cdb", ".\\demo.cdb"},
        {"../up/prog.hex", "..\\up\\prog.hex"},
        {(scratch_.dir() / "my prog.hex").string(), ".\\my prog.hex"},
        {(scratch_.dir().parent_path() / "other.hex").string(), "..\\other.hex"},
    };
    for (const auto &c : cases) {
        SettingsModel model;
        model.Open();
        model.FileField = c.field;
        ASSERT_TRUE(model.StoreProjectFile()) << c.field;
        EXPECT_EQ(platform::IniFile(scratch_.project()).ReadString("PROGRAM", "FILE_PATH", ""), c.stored)
            << c.field;
    }
}

// OK on a program path too long to name a file: stored as written, and the reopened project is refused
// with the missing program file's message.
TEST_F(Settings, APathTooLongToNameAFileReopensToTheMissingFileMessage) {
    // The path is one character past PATH_MAX, so the loader cannot take it as a file.
    SettingsModel model;
    model.Open();
    model.FileField = DetourPath(PATH_MAX);
    EXPECT_EQ(model.Ok([] { return true; }), OkResult::Released);
    EXPECT_EQ(platform::IniFile(scratch_.project()).ReadString("PROGRAM", "FILE_PATH", ""), model.FileField);
    // Cleared so that only the reopen's messages are compared.
    messages_.Clear();
    SettingsClosed();
    Finish();
    EXPECT_FALSE(ProjectReady());
    EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"The program file do not exists."});
}

// A callback answering false still releases the dialog, but it writes nothing, applies no
// auto-refresh change and leaves the project open.
TEST_F(Settings, NoStoresNothing) {
    const std::string before = ReadText(scratch_.project());
    SettingsModel model;
    model.Open();
    model.ChooseFileType(2);
    model.AutoRefresh[AR_SFR] = {true, 7};
    EXPECT_EQ(model.Ok([] { return false; }), OkResult::Released);
    EXPECT_EQ(ReadText(scratch_.project()), before);
    EXPECT_FALSE(AutoRefreshSfr.Enabled);
    EXPECT_TRUE(ProjectReady());
}

TEST_F(Settings, AReadOnlyProjectFileKeepsTheProjectOpenAndTheDialogUp) {
    // Running as root lets the write go through despite the mode, so the test cannot be made to
    // fail the write.
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    const std::string before = ReadText(scratch_.project());
    SettingsModel model;
    model.Open();
    // Made read-only after Open, so only Ok's store meets the locked file.
    chmod(scratch_.project().c_str(), 0444);
    model.ChooseFileType(2);
    EXPECT_EQ(model.Ok([] { return true; }), OkResult::Refused);
    // Write access comes back before the checks, so TearDown and later tests can write the project
    // file.
    chmod(scratch_.project().c_str(), 0644);
    EXPECT_EQ(messages_.Texts().back(), "Unable to write to " + scratch_.project());
    EXPECT_EQ(ReadText(scratch_.project()), before);
    EXPECT_TRUE(ProjectReady());
    EXPECT_FALSE(SettingsReloadRequest);
}

TEST_F(Settings, CancelUndoesTheDeviceChoice) {
    // Two devices, so that index 1 is a valid choice.
    FlashDevices.resize(2);
    CurrentFlashDevice = 0;
    SettingsModel model;
    model.Open();
    model.FlashEnable.Checked = true;
    model.Flash.Device = 1;
    // The device choice takes effect at once, before OK; Cancel must put back the device that was
    // current at Open.
    FlashDeviceChoice(model.Flash, PanelOwner::Settings);
    EXPECT_EQ(CurrentFlashDevice, 1);
    model.Cancel();
    EXPECT_EQ(CurrentFlashDevice, 0);
}

} // namespace

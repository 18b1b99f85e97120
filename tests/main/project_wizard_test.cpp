// The new-project wizard's logic: the page flow, the page checks with their messages, the bank
// fields, and CreateProject over an existing file and an unwritable folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/main/ProjectWizard.h"
#include "app/model/CoreIni.h"
#include "app/model/constants.h"
#include "main_fixture.h"
#include "platform/ini_file.h"

namespace {

using main_test::ReadText;
using main_test::ScratchProject;
using main_test::SourceDir;
using main_test::WriteText;
namespace fs = std::filesystem;

// Walks the wizard from its current page and returns the names of the pages it reached, separated
// by spaces. A refusal ends the walk with " refused: " and the refusal's text, so a refused Name
// page reads "Introduction Type Architecture Bank Name refused: ...".
std::string Walk(WizardModel &model) {
    std::string pages = WizardPageName(model.Page());
    while (!model.Finished()) {
        const WizardPage page = model.Page();
        // The refusing page is not left, so the name of the page after it never appears.
        if (auto refusal = model.Next()) return pages + " refused: " + refusal->Text;
        if (model.Finished()) break;
        pages += std::string(" ") + WizardPageName(model.Page());
        // A Next that neither refuses, finishes nor moves would loop forever, so the walk stops
        // there.
        if (model.Page() == page) break;
    }
    return pages;
}

// Each test starts from the core descriptions in data/INI and the flash devices in data/FLASH;
// loading the devices must return an empty result.
class Wizard : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ReadCoreIniFolder(SourceDir() / "data/INI"));
        ASSERT_TRUE(board::LoadFlashDevices(FlashDevices, SourceDir() / "data/FLASH").empty());
    }
    // Answers that pass every check.
    void Answer(WizardModel &model) {
        (void)model;
        // The answers go into the shared WizardSettings, not the model. FileType 2 is what the
        // replacement test reads back as FILE_TYPE=HEX.
        WizardSettings.ProjectName = "twin";
        WizardSettings.Directory = scratch_.dir().string();
        WizardSettings.CodeFileName = "demo.ihx";
        WizardSettings.FileType = 2;
    }
    // Each test gets a fresh folder to write projects into, and a recorder that captures the
    // platform messages for the test's lifetime.
    ScratchProject scratch_;
    platform::MessageRecorder messages_;
};

// Target 0 skips Communication, Chain and Rom. A board shows the Flash page only with FlashUpload
// 1 and QlbInterface 0.
TEST_F(Wizard, FlowVisitsThePagesOfEachProjectKind) {
    struct Case {
        uint8_t target, qlb, flashUpload;
        const char *pages;
    } const cases[] = {
        {0, 0, 1, "Introduction Type Architecture Bank Name Source"},
        {1, 0, 1, "Introduction Type Communication Chain Architecture Bank Rom Name Source Flash"},
        {1, 0, 0, "Introduction Type Communication Chain Architecture Bank Rom Name Source"},
        {1, 1, 1, "Introduction Type Communication Chain Architecture Bank Rom Name Source"},
    };
    for (const Case &c : cases) {
        // The previous case's finished walk may have left twin.vexo, so it is removed; each walk
        // then finishes without meeting an existing project file.
        fs::remove(scratch_.dir() / "twin.vexo");
        WizardModel model;
        Answer(model);
        WizardSettings.TargetType = c.target;
        WizardSettings.QlbInterface = c.qlb;
        WizardSettings.FlashUpload = c.flashUpload;
        EXPECT_EQ(Walk(model), c.pages);
        EXPECT_TRUE(model.Finished());
    }
}

TEST_F(Wizard, BackReturnsAlongTheFlow) {
    WizardModel model;
    Answer(model);
    WizardSettings.TargetType = 1;
    // From Introduction on a board, four accepted Nexts pass Type, Communication and Chain and
    // land on Architecture.
    for (int i = 0; i < 4; ++i)
        ASSERT_FALSE(model.Next());
    ASSERT_EQ(model.Page(), WP_ARCH);
    model.Back();
    EXPECT_EQ(model.Page(), WP_CHAIN);
    // Back follows the current TargetType rather than the pages visited. As a simulator, Back from
    // Architecture skips to Type, and Back from Name goes to Bank because there is no Rom page.
    WizardSettings.TargetType = 0;
    model.OpenPage(WP_ARCH);
    model.Back();
    EXPECT_EQ(model.Page(), WP_TYPE);
    model.OpenPage(WP_NAME);
    model.Back();
    EXPECT_EQ(model.Page(), WP_BANK);
}

TEST_F(Wizard, FinishReadsFinishOnlyWhereNoPageFollows) {
    WizardModel model;
    WizardSettings.TargetType = 1;
    // NextIsFinish reads WizardSettings, so the same page can answer differently once the settings
    // change.
    EXPECT_FALSE(NextIsFinish(WP_SOURCE)); // the Flash page follows
    EXPECT_TRUE(NextIsFinish(WP_FLASH));
    WizardSettings.QlbInterface = 1;
    EXPECT_TRUE(NextIsFinish(WP_SOURCE));
    EXPECT_FALSE(NextIsFinish(WP_NAME));
}

// Each refusal's caption names what failed. An empty name in a missing folder gives the combined
// caption; blank names, separators, "..", and a tab fail on the name; a good name in a missing
// folder fails on the directory.
TEST_F(Wizard, NameChecks) {
    struct Case {
        const char *name;
        bool folder;
        const char *caption; // "" passes
    } const cases[] = {
        {"", false, "Project name and directory Error"},
        {"", true, "Project name Error"},
        {"   ", true, "Project name Error"},
        {"a/b", true, "Project name Error"},
        {"a\\b", true, "Project name Error"},
        {"..", true, "Project name Error"},
        {"x\ty", true, "Project name Error"},
        {"good", false, "Project directory Error"},
        {"good", true, ""},
    };
    for (const Case &c : cases) {
        WizardModel model;
        WizardSettings.ProjectName = c.name;
        // The folder case false points at a subfolder of the scratch folder that is never made.
        WizardSettings.Directory = c.folder ? scratch_.dir().string() : (scratch_.dir() / "missing").string();
        model.OpenPage(WP_NAME);
        const auto refusal = model.Next();
        EXPECT_EQ(refusal ? refusal->Caption : "", c.caption) << '"' << c.name << '"';
        // A refused Next stays on Name and an accepted one moves on to Source.
        EXPECT_EQ(model.Page(), *c.caption ? WP_NAME : WP_SOURCE);
    }
    WizardModel model;
    WizardSettings.ProjectName = "";
    model.OpenPage(WP_NAME);
    EXPECT_EQ(model.Next()->Text, "Please specify a Vexo Project name and working directory.");
}

TEST_F(Wizard, SourceAndMemoryChecks) {
    WizardModel model;
    model.OpenPage(WP_SOURCE);
    // The default project is a simulator, which must use a code file, and no file name is given
    // here.
    EXPECT_EQ(WizardSettings.UseCodeFile, 1); // a simulator needs its program
    const auto refusal = model.Next();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Caption, "Program source file Error");
    EXPECT_EQ(refusal->Text, "Please specify code source file.");

    WizardSettings.TargetType = 1;
    model.OpenPage(WP_ROM);
    model.Rom.Enable.Checked = true;
    // The refused and the accepted declarations differ only in Areas[2], which goes from 0x4000 to
    // 0x8000. An accepted Rom page moves on to Name.
    model.Rom.Areas[0] = 0;
    model.Rom.Areas[1] = 0x8000;
    model.Rom.Areas[2] = 0x4000;
    model.Rom.Areas[3] = 0x10;
    const auto rom = model.Next();
    ASSERT_TRUE(rom);
    EXPECT_EQ(rom->Caption, "Off-chip memory error");
    EXPECT_EQ(rom->Text, "Please check memory space declaration.");
    EXPECT_EQ(model.Page(), WP_ROM);
    model.Rom.Areas[2] = 0x8000;
    EXPECT_FALSE(model.Next());
    EXPECT_EQ(model.Page(), WP_NAME);
}

TEST_F(Wizard, DownloadOnlyHardwareMayGoWithoutAProgram) {
    WizardModel model;
    WizardSettings.TargetType = 1;
    // A board that neither uploads nor flash-uploads needs no program until an enabled ROM area is
    // marked for comparing.
    WizardSettings.Upload = WizardSettings.FlashUpload = 0;
    EXPECT_TRUE(CodeFileOptional());
    WizardSettings.RomEnable = 1;
    WizardSettings.RomCompare[1] = 1;
    EXPECT_FALSE(CodeFileOptional()); // a ROM area to compare needs the program
    // CodeSizeMaximum follows ArchitectureName: 16384 for "Fenwick" and 64 for "Arvel".
    WizardSettings.ArchitectureName = "Fenwick";
    EXPECT_EQ(CodeSizeMaximum(), 16384);
    WizardSettings.ArchitectureName = "Arvel";
    EXPECT_EQ(CodeSizeMaximum(), 64);
}

TEST_F(Wizard, BankFields) {
    // The switch field keeps 0 to 255.
    const struct {
        const char *text;
        int kept;
    } cases[] = {{"0x1FF", 7},   {"abc", 7}, {"-1", 7},      {"256", 7},
                 {"0x13", 0x13}, {"0", 0},   {"0xFF", 0xFF}, {"$A0", 0xA0}};
    // LeaveBankField returns the parsed value, or the value it was given (7) when the text is not
    // a number or falls outside 0 to 255. For example, "0x1FF" is 511, so it gives 7. Both the
    // "0x" and "$" prefixes read as hex.
    for (const auto &c : cases)
        EXPECT_EQ(LeaveBankField(c.text, 7), c.kept) << c.text;
    WizardModel model;
    WizardSettings.BankCount = 8;
    RebuildBanks();
    WizardSettings.BankSelectValues[3] = 0x13;
    // The switch prints as two hex digits. Bank 7, untouched after RebuildBanks for 8 banks, reads
    // 0x00.
    EXPECT_EQ(BankItem(3), "BANK 3  switch : 0x13");
    EXPECT_EQ(BankItem(7), "BANK 7  switch : 0x00");
}

TEST_F(Wizard, KeptFieldsOutliveAWizard) {
    {
        WizardModel model;
        WizardSettings.ClkFreq = 635;
        WizardSettings.RomEnable = 1;
        WizardSettings.ProjectName = "gone";
        WizardSettings.FlashDeviceIndex = 2;
    }
    WizardModel next;
    // ClkFreq and RomEnable are kept for the next wizard. By the time the next model exists,
    // ProjectName is back to "" and FlashDeviceIndex to -1.
    EXPECT_EQ(WizardSettings.ClkFreq, 635);
    EXPECT_EQ(WizardSettings.RomEnable, 1);
    EXPECT_EQ(WizardSettings.ProjectName, "");
    EXPECT_EQ(WizardSettings.FlashDeviceIndex, -1);
}

// An existing file is updated in place after the question: the wizard's keys replace theirs and
// every other key stays, in the wizard's own sections too.
TEST_F(Wizard, ReplacingAProjectAsksAndUpdatesTheFileInPlace) {
    const fs::path file = scratch_.dir() / "twin.vexo";
    // The existing file mixes keys the wizard writes with keys it does not, across several
    // sections.
    WriteText(file, "[GENERAL]\nNAME=OLD\n[PERIPHERALS]\nTIMER2CC=TRUE\n[FLASH]\nENABLE=TRUE\nDEVICE=X\n"
                    "[PROGRAM]\nSTACK=0x30\n[OpenWindows]\nSFR=1\n[UART0_TERMINAL]\nBAUD=5\n");
    const std::string before = ReadText(file);
    {
        WizardModel model;
        Answer(model);
        // Declining the replacement ends the walk with the "already exists" refusal, leaves the
        // file byte for byte, and asks for no reopen.
        model.ConfirmReplace = [](const WizardMessage &) { return false; };
        const std::string pages = Walk(model);
        EXPECT_NE(pages.find("refused: " + WizardProjectFile() + " already exists."), std::string::npos)
            << pages;
        EXPECT_EQ(ReadText(file), before);
        EXPECT_FALSE(ReopenProjectRequest);
    }
    WizardModel model;
    Answer(model);
    // After accepting, the wizard's keys take its values, including the name written as "TWIN" and
    // ENABLE written as FALSE. Keys it does not write, such as DEVICE and STACK, keep theirs.
    model.ConfirmReplace = [](const WizardMessage &) { return true; };
    Walk(model);
    ASSERT_TRUE(model.Finished());
    platform::IniFile ini(file);
    EXPECT_EQ(ini.ReadString("PERIPHERALS", "TIMER2CC", ""), "TRUE");
    EXPECT_EQ(ini.ReadString("FLASH", "DEVICE", ""), "X");
    EXPECT_EQ(ini.ReadString("FLASH", "ENABLE", ""), "FALSE");
    EXPECT_EQ(ini.ReadString("PROGRAM", "STACK", ""), "0x30");
    EXPECT_EQ(ini.ReadString("PROGRAM", "FILE_TYPE", ""), "HEX");
    EXPECT_EQ(ini.ReadString("GENERAL", "NAME", ""), "TWIN");
    EXPECT_EQ(ini.ReadString("OpenWindows", "SFR", ""), "1");
    EXPECT_EQ(ini.ReadString("UART0_TERMINAL", "BAUD", ""), "5");
    EXPECT_EQ(ProjectSettings.ProjectFile, file.string());
    EXPECT_TRUE(ReopenProjectRequest);
}

// The open project is closed before the file is written; a write that fails leaves no file behind
// and the wizard on its page. A folder in place of the project file, and a folder nobody may write
// into, fail for root too; a read-only folder fails for other users.
TEST_F(Wizard, AFailedWriteHasClosedTheOpenProjectAndLeavesNoFile) {
    const fs::path locked = scratch_.dir() / "locked";
    fs::create_directory(locked);
    // Mode 0555 lets the folder be read and entered but not written.
    chmod(locked.c_str(), 0555);
    fs::create_directory(scratch_.dir() / "taken");
    // A folder already named twin.vexo leaves no way to write the project file there.
    fs::create_directory(scratch_.dir() / "taken" / "twin.vexo");
    const struct {
        fs::path folder;
        bool rootToo;
    } cases[] = {{scratch_.dir() / "taken", true}, {"/proc", true}, {locked, false}};
    platform::MainThreadPump pump;
    MainHooks.WindowBuilt.fill(true);
    for (const auto &c : cases) {
        // Root ignores the missing write permission, so the locked folder is tested only for other
        // users.
        if (!c.rootToo && geteuid() == 0) continue;
        // A project is opened and its command pumped to the end before each walk, so the test can
        // see that the failed write closed it.
        OpenProjectFile(scratch_.project());
        while (CommandRunning())
            pump.RunOne();
        ASSERT_TRUE(ProjectReady());
        WizardModel model;
        Answer(model);
        model.ConfirmReplace = [](const WizardMessage &) { return true; };
        WizardSettings.Directory = c.folder.string();
        const std::string pages = Walk(model);
        const fs::path file = c.folder / "twin.vexo";
        EXPECT_NE(pages.find("refused: Unable to write to " + file.string()), std::string::npos) << pages;
        // The failed write refuses the finishing Next on Source, so the wizard stays there.
        EXPECT_EQ(model.Page(), WP_SOURCE) << c.folder;
        EXPECT_FALSE(ProjectReady()) << c.folder;
        EXPECT_EQ(ProjectSettings.ProjectFile, "") << c.folder;
        EXPECT_FALSE(ReopenProjectRequest) << c.folder;
        EXPECT_FALSE(fs::is_regular_file(file)) << c.folder;
        // /proc is not listed, because only the wizard's own leftovers matter and none can be made
        // there.
        if (c.folder == "/proc") continue;
        // Only the project file's own path may remain, which in "taken" is the folder put there.
        // Any other entry was left by the failed write.
        for (const auto &entry : fs::directory_iterator(c.folder))
            if (entry.path() != file) ADD_FAILURE() << "left behind: " << entry.path();
    }
    // Write permission is given back so that the scratch folder can be removed.
    chmod(locked.c_str(), 0755);
}

// The probe connects with the wizard's link choices; the open project's record comes back whole.
TEST_F(Wizard, AutodetectProbesWithTheWizardsChoicesAndRestoresTheProjectSettings) {
    ProcessorsType ilsen;
    ilsen.Name = "Probe core";
    ilsen.Architecture = "Ilsen";
    // The added core of the Ilsen architecture is removed again at the end of the test.
    CoreDescriptions.push_back(ilsen);
    const auto coreNamed = [](const std::string &name) {
        for (size_t i = 0; i < CoreDescriptions.size(); ++i)
            if (CoreDescriptions[i].Name == name) return int32_t(i);
        return int32_t(-1);
    };
    const struct {
        const char *core;
        uint8_t architecture;
    } cases[] = {
        {"ARVEL", ARCH_ARVEL},     {"Probe core", ARCH_ARVEL}, // Ilsen
        {"FENWICK", ARCH_FENWICK}, {"GARRET", ARCH_FENWICK},   {"HOLLIN", ARCH_FENWICK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.core);
        // ProjectSettings stands for the open project, whose values differ from every wizard
        // choice.
        ProjectSettings = ProjectType{};
        ProjectSettings.ProjectFile = "/open/project.vexo";
        ProjectSettings.Architecture = ARCH_HOLLIN;
        ProjectSettings.CpuInterface = CI_KEWT;
        ProjectSettings.DrPrefix = 7;
        ProjectSettings.ClkFreq = 12;
        ProjectSettings.FlashDevice = "SST39SF010A";
        ProjectSettings.FlashOptions[6] = 1;
        WizardModel model;
        WizardSettings.CoreIndex = coreNamed(c.core);
        ASSERT_GE(WizardSettings.CoreIndex, 0);
        WizardSettings.CpuInterface = CI_JTAG;
        WizardSettings.DrPrefix = 1;
        WizardSettings.IrPrefix = 2;
        WizardSettings.DrPostfix = 3;
        WizardSettings.IrPostfix = 4;
        WizardSettings.ClkFreq = 635;

        // BeforeAutodetect copies the wizard's link choices and the core's architecture into
        // ProjectSettings and keeps the record it replaced.
        model.BeforeAutodetect();
        EXPECT_EQ(ProjectSettings.CpuInterface, CI_JTAG);
        EXPECT_EQ(ProjectSettings.DrPrefix, 1);
        EXPECT_EQ(ProjectSettings.IrPrefix, 2);
        EXPECT_EQ(ProjectSettings.DrPostfix, 3);
        EXPECT_EQ(ProjectSettings.IrPostfix, 4);
        EXPECT_EQ(ProjectSettings.ClkFreq, 635);
        EXPECT_EQ(ProjectSettings.Architecture, c.architecture);
        // What the probe may change goes too.
        ProjectSettings.QlbVersion = "3.05";
        ProjectSettings.QlbConnected = 1;

        // AfterAutodetect puts the kept record back whole. Fields the probe changed return to
        // their kept values, such as QlbVersion to "", and IrPostfix to the 0 of the reset record.
        model.AfterAutodetect();
        EXPECT_EQ(ProjectSettings.ProjectFile, "/open/project.vexo");
        EXPECT_EQ(ProjectSettings.Architecture, ARCH_HOLLIN);
        EXPECT_EQ(ProjectSettings.CpuInterface, CI_KEWT);
        EXPECT_EQ(ProjectSettings.DrPrefix, 7);
        EXPECT_EQ(ProjectSettings.IrPostfix, 0);
        EXPECT_EQ(ProjectSettings.ClkFreq, 12);
        EXPECT_EQ(ProjectSettings.QlbVersion, "");
        EXPECT_EQ(ProjectSettings.QlbConnected, 0);
        EXPECT_EQ(ProjectSettings.FlashDevice, "SST39SF010A");
        EXPECT_EQ(ProjectSettings.FlashOptions[6], 1);
        // Nothing saved, nothing restored.
        ProjectSettings.ClkFreq = 40;
        // A second AfterAutodetect without a BeforeAutodetect has no record to restore, so ClkFreq
        // stays 40.
        model.AfterAutodetect();
        EXPECT_EQ(ProjectSettings.ClkFreq, 40);
    }
    CoreDescriptions.pop_back();
}

// After the device editor saved: its device is the stored choice and the page's unsaved edits are gone.
TEST_F(Wizard, FlashPageStartsAgainFromTheStoredAnswersAfterTheEditorSaved) {
    ASSERT_GE(FlashDevices.size(), 2u);
    WizardModel model;
    WizardSettings.TargetType = 1;
    WizardSettings.FlashDeviceIndex = 0;
    model.OpenPage(WP_FLASH);
    model.Flash.ReadId.Checked = false;
    model.Flash.Program.Checked = false;
    model.Flash.Areas[0] = 0x1234;
    // The test stands in for the editor here: it has saved device 1 and made it current.
    CurrentFlashDevice = 1; // the editor saved device 1 and made it current
    // The Flash page is rebuilt from the stored answers with the current device. The unchecked
    // boxes come back checked, Areas[0] returns to 0, and the wizard stays on Flash.
    model.FlashDevicesReloaded();
    EXPECT_EQ(WizardSettings.FlashDeviceIndex, 1);
    EXPECT_EQ(model.Flash.Device, 1);
    EXPECT_TRUE(model.Flash.ReadId.Checked);
    EXPECT_TRUE(model.Flash.Program.Checked);
    EXPECT_EQ(model.Flash.Areas[0], 0u);
    EXPECT_EQ(model.Page(), WP_FLASH);
}

} // namespace

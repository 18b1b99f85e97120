// wizardrun: the project files the wizard writes for the edge cases (golden files), its refusals with
// the page and message, the answers no control could hold, and the demo project's wizard-made twin
// running in simrun to the demo's state.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/platform/temp_folder.h"
#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Here is this file's folder, and Data is the data folder three levels above it.
const fs::path Here = fs::path(__FILE__).parent_path();
const fs::path Data = Here.parent_path().parent_path().parent_path() / "data";

// Replaces every match. The search resumes after the inserted text, so a to that contains from
// cannot loop. For example, Replace("@DIR@/@DIR@", "@DIR@", "/t") gives "/t//t".
std::string Replace(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class Wizardrun : public ::testing::Test {
  protected:
    // The demo program and debug files are copied for the answers that name demo.ihx, and "sub"
    // exists for the updir case.
    void SetUp() override {
        fs::copy_file(Data / "demo/demo.ihx", dir() / "demo.ihx");
        fs::copy_file(Data / "demo/demo.cdb", dir() / "demo.cdb");
        fs::create_directory(dir() / "sub");
    }
    const fs::path &dir() const { return folder_.path(); }
    // Runs wizardrun on the answers (with @DIR@ standing for the scratch folder).
    testing_support::CommandRun Run(const std::string &answers, const std::string &options = "") {
        const fs::path file = dir() / "answers.ini";
        WriteFile(file, Replace(answers, "@DIR@", dir().string()));
        // Standard error is discarded, so Output holds only standard output. flashDir_ is read on
        // each call, so a test can change it before running.
        return testing_support::RunCommand(std::string(WIZARDRUN_EXE) + " --core-dir " +
                                           (Data / "INI").string() + " --flash-dir " + flashDir_.string() +
                                           " " + options + " " + file.string() + " 2>/dev/null");
    }
    // Reads an answers file from the cases folder next to this file.
    std::string Case(const std::string &name) { return ReadFile(Here / "cases" / (name + ".ini")); }

    TempFolder folder_;
    fs::path flashDir_ = Data / "FLASH";
};

// Output must be exactly the project line. The written file is compared with its golden copy after
// the scratch path is turned back into @DIR@. The golden copy is found by file name alone, so
// "sub/up.vexo" is compared with golden/up.vexo.
TEST_F(Wizardrun, GoldenProjectFiles) {
    const struct {
        const char *answers, *project;
    } cases[] = {{"simulator", "twin.vexo"}, {"com1", "serial.vexo"}, {"usb_flash", "Flashy.vexo"},
                 {"banks8", "banked.vexo"},  {"fenwick", "big.vexo"}, {"updir", "sub/up.vexo"}};
    for (const auto &c : cases) {
        const auto run = Run(Case(c.answers));
        const fs::path project = dir() / c.project;
        EXPECT_EQ(run.Status, 0) << c.answers << ": " << run.Output;
        EXPECT_EQ(run.Output, "project=" + project.string() + "\n");
        const std::string golden = ReadFile(Here / "golden" / fs::path(c.project).filename());
        EXPECT_EQ(Replace(ReadFile(project), dir().string(), "@DIR@"), golden) << c.answers;
    }
}

TEST_F(Wizardrun, RefusalsNameThePageAndTheMessage) {
    // Every case builds on a core and a code file. name ends in "ProjectName=", so each case
    // supplies the name being tested.
    const std::string base = "[WIZARD]\nCpu=ARVEL\nCodeFileName=demo.ihx\nFileType=2\n";
    const std::string name = "Directory=@DIR@\nProjectName=";
    const struct {
        std::string answers;
        const char *output;
    } cases[] = {
        {base + "Directory=@DIR@/missing\n",
         "page=Name\nerror=Project name and directory Error: Please specify a Vexo Project name and working "
         "directory.\n"},
        {base + name + "\n", "page=Name\nerror=Project name Error: Please specify a Vexo Project name.\n"},
        {base + name + "a/b\n", "page=Name\nerror=Project name Error: Please specify a Vexo Project name.\n"},
        {base + name + "..\n", "page=Name\nerror=Project name Error: Please specify a Vexo Project name.\n"},
        {base + name + "x\ty\n",
         "page=Name\nerror=Project name Error: Please specify a Vexo Project name.\n"},
        {base + "ProjectName=p\nDirectory=@DIR@/missing\n",
         "page=Name\nerror=Project directory Error: Please specify a Vexo Project working directory.\n"},
        {base + name + "p\nCodeBanking=1\nBankSelectSfr=0x7F\n",
         "page=Bank\nerror=Code banking Error: The bank-select register of the project is not an SFR address "
         "(0x80 to 0xFF).\n"},
        {"[WIZARD]\nCpu=ARVEL\n" + name + "p\n",
         "page=Source\nerror=Program source file Error: Please specify code source file.\n"},
        {base + name + "p\nTargetType=1\nRomEnable=1\nRomAreaStarts=0,0x4000\nRomAreaSizes=0x8000,0x10\n",
         "page=Rom\nerror=Off-chip memory error: Please check memory space declaration.\n"},
        {base + name +
             "p\nTargetType=1\nFlashDevice=SST39SF010A\nSpecifyAreas=1\nFlashAreaStarts=0,0x4000\n"
             "FlashAreaSizes=0x8000,0x1000\n",
         "page=Flash\nerror=Off-chip memory error: Please check memory space declaration.\n"},
    };
    // Every refusal ends with exit status 1 and exactly the page line and the error line.
    for (const auto &c : cases) {
        const auto run = Run(c.answers);
        EXPECT_EQ(run.Status, 1) << c.answers;
        EXPECT_EQ(run.Output, c.output) << c.answers;
    }
}

TEST_F(Wizardrun, AnswersNoControlCouldHold) {
    // The first of two equal keys wins: the bad answer goes first.
    const std::string base = "ProjectName=p\nDirectory=@DIR@\nCodeFileName=demo.ihx\nCpu=ARVEL\n";
    for (const char *bad :
         {"BankSelectValues=0x1FF", "BankSelectValues=abc", "CodeBanking=1\nBankSelectSfr=0x100",
          "CodeSize=65", "ClkFreq=636", "FlashAreaStarts=0x1000000", "FlashAreaSizes=-1", "BankCount=3",
          "Cpu=NOSUCH", "FlashDevice=NOSUCH", "TargetType=2", "Colour=blue", "RunToMain=yes",
          "RomAreaSizes=1,2,3"}) {
        // The bad answer comes before the base answers. Each one must end with status 2 and leave
        // no p.vexo behind.
        const auto run = Run("[WIZARD]\n" + std::string(bad) + "\n" + base);
        EXPECT_EQ(run.Status, 2) << bad << ": " << run.Output;
        EXPECT_FALSE(fs::exists(dir() / "p.vexo")) << bad;
    }
    // Running with no arguments, and running with an unknown option, both count as usage errors.
    EXPECT_EQ(testing_support::RunCommand(std::string(WIZARDRUN_EXE) + " 2>/dev/null").Status, 2);
    EXPECT_EQ(Run("[WIZARD]\n" + base, "--bogus").Status, 2);
}

TEST_F(Wizardrun, NoCoreDescriptionStopsOnTheArchitecturePage) {
    // An empty folder of core descriptions. Cpu is taken out of the answers, since no core could
    // match it.
    fs::create_directory(dir() / "nocores");
    const fs::path answers = dir() / "a.ini";
    WriteFile(answers, Replace(Replace(Case("simulator"), "Cpu=ARVEL\n", ""), "@DIR@", dir().string()));
    const auto run =
        testing_support::RunCommand(std::string(WIZARDRUN_EXE) + " --core-dir " +
                                    (dir() / "nocores").string() + " " + answers.string() + " 2>/dev/null");
    EXPECT_EQ(run.Status, 1);
    // The first 18 characters are "page=Architecture" plus its newline.
    EXPECT_EQ(run.Output.substr(0, 18), "page=Architecture\n");
}

TEST_F(Wizardrun, ManyFlashDevicesAndAnEmptyFolder) {
    const std::string device = ReadFile(Data / "FLASH/AM29F010.INI");
    flashDir_ = dir() / "flash";
    fs::create_directory(flashDir_);
    std::string answers = Case("usb_flash");
    // The new flash folder is still empty, so the usb_flash answers name a device that does not
    // exist, which means status 2.
    EXPECT_EQ(Run(answers).Status, 2); // no device of that name
    // 200 copies of one device file, named DEV0 to DEV199. Picking the last one shows that every
    // file is loaded and searched by name.
    for (int i = 0; i < 200; ++i)
        WriteFile(flashDir_ / ("D" + std::to_string(i) + ".INI"),
                  Replace(device, "NAME=AM29F010", "NAME=DEV" + std::to_string(i)));
    answers = Replace(answers, "FlashDevice=AM29F010", "FlashDevice=DEV199");
    const auto run = Run(answers);
    ASSERT_EQ(run.Status, 0) << run.Output;
    EXPECT_NE(ReadFile(dir() / "Flashy.vexo").find("DEVICE=DEV199"), std::string::npos);
}

TEST_F(Wizardrun, ReplacingAnExistingProject) {
    // A project file already exists, holding keys the wizard does not write.
    WriteFile(dir() / "twin.vexo", "[PERIPHERALS]\r\nTIMER2CC=TRUE\r\n[OpenWindows]\r\nSFR=1\r\n");
    // Without --replace, the question about replacing the file is reported as a refusal on the
    // Source page with status 1.
    const auto refused = Run(Case("simulator"));
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Output, "page=Source\nerror=Confirm: " + (dir() / "twin.vexo").string() +
                                  " already exists.\r\nDo you want to replace it?\n");
    const auto replaced = Run(Case("simulator"), "--replace");
    EXPECT_EQ(replaced.Status, 0);
    const std::string text = ReadFile(dir() / "twin.vexo");
    EXPECT_NE(text.find("TIMER2CC=TRUE"), std::string::npos) << "keys the wizard does not write stay";
    EXPECT_NE(text.find("[OpenWindows]\r\nSFR=1"), std::string::npos);
}

// The twin differs from the demo only where the wizard decides otherwise: every peripheral and feature
// of the core is on, and the wait-state features make the core's clock count differ. The program
// reaches the same state.
TEST_F(Wizardrun, TheDemosTwinRunsToTheDemosState) {
    ASSERT_EQ(Run(Case("simulator")).Status, 0);
    fs::copy_file(Data / "demo/demo.vexo", dir() / "demo.vexo");
    const auto simrun = [&](const char *project) {
        return testing_support::RunCommand(std::string(SIMRUN_EXE) + " --core-dir " +
                                           (Data / "INI").string() + " --project " +
                                           (dir() / project).string() + " --max-steps 20000 2>&1");
    };
    const auto demo = simrun("demo.vexo"), twin = simrun("twin.vexo");
    EXPECT_EQ(twin.Status, demo.Status);
    EXPECT_FALSE(demo.Output.empty());
    // The core clock count lines are removed before comparing, since the twin's wait-state
    // features make that count differ. Everything else in the output must match.
    const std::regex coreClock("CoreClkPeriods=[0-9]+\n");
    EXPECT_EQ(std::regex_replace(twin.Output, coreClock, ""), std::regex_replace(demo.Output, coreClock, ""));
}

} // namespace

// Relative file names of the debug information (module sources, the linker's map, the program's own
// source names) come from the project's folders only: files of the same names in the folder vexo was
// started in are another program's. And where the PC is in a module whose source is missing, or in
// code without a line, no line is pointed at.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/debuginfo/DebugInfo.h"
#include "app/debuginfo/ReadCdb.h"
#include "app/debuginfo/SourceLines.h"
#include "app/debuginfo/SourceText.h"
#include "app/debuginfo/SourceView.h"
#include "app/debuginfo/TextUtil.h"
#include "app/main/ProgramFiles.h"
#include "app/model/vars.h"
#include "test_support.h"
#include "tests/support/work_folder.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path &path, const std::string &text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The project in <scratch>/a/proj, vexo started in <scratch>/b/start; both hold files of the same names.
class SourceFolders : public DebugInfoTest {
  protected:
    void SetUp() override {
        DebugInfoTest::SetUp();
        project = dir_ / "a" / "proj";
        start = dir_ / "b" / "start";
        fs::create_directories(project);
        fs::create_directories(start);
        ProjectSettings.ProjectFile = (project / "multi.vexo").string();
    }
    // The two-module program beside the project file, without the files named in `leaveOut`.
    void CopyProgram(const std::vector<std::string> &leaveOut = {}) {
        for (const char *name : {"main.c", "Util.c", "Util.h", "main.cdb", "main.ihx"})
            if (std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end())
                fs::copy_file(FixturePath(std::string("multi/") + name), project / name);
    }
    // Decoys in the start folder: another Util.c and main.c, and a map that places the frame pointer.
    void Decoys() {
        Write(start / "Util.c", "/* another program's Util.c */\n");
        Write(start / "main.c", "/* another program's main.c */\n");
        Write(start / "main.map", "  0000001A  _bp\n  0000001B  _bpx\n");
        Write(start / "m.rst", "000003   81 _flag::\n");
    }
    void Load() {
        const std::vector<std::uint8_t> image = ReadIhxImage((project / "main.ihx").string());
        CodeMemory.resize(image.size());
        std::copy(image.begin(), image.end(), CodeMemory.begin());
        LegacySymbolMode = true;
        EXPECT_TRUE(ShowReadReport(ReadCdbFile((project / "main.cdb").string())));
    }
    fs::path project, start;
};

TEST_F(SourceFolders, ARelativeNameIsFoundInTheFoldersGivenOnly) {
    Decoys();
    Write(project / "Util.c", "u\n");
    Write(project / "sub" / "m.c", "m\n");
    Write(dir_ / "a" / "x.c", "x\n");
    Write(dir_ / "b" / "x.c", "decoy x\n");
    Write(start / "only.c", "decoy\n");
    const testing_support::ScopedWorkFolder startedIn(start);
    const std::string p = project.string();
    struct Case {
        std::string written, folder1, folder2;
        fs::path expected; // "" none
    };
    for (const Case &c : std::vector<Case>{
             {"Util.c", p, "", project / "Util.c"},
             {"util.C", "", p, project / "Util.c"},  // any case
             {"..\\x.c", p, "", dir_ / "a" / "x.c"}, // against the project, not the start folder
             {"../x.c", p, "", dir_ / "a" / "x.c"},
             {"sub\\m.c", p, "", project / "sub" / "m.c"},    // as written under the folder
             {"C:\\work\\Util.c", p, "", project / "Util.c"}, // built elsewhere: by its name
             {(project / "Util.c").string(), "", "", project / "Util.c"},
             {"only.c", p, "", ""}, // in the start folder only
             {"main.c", p, "", ""},
             {"Util.c", "", "", ""}, // no folder to look in
             {std::string(5000, 'a') + ".c", p, "", ""},
         }) {
        SCOPED_TRACE(c.written.substr(0, 40));
        const std::string found = FindSourceFile(c.written, c.folder1, c.folder2);
        if (c.expected.empty())
            EXPECT_EQ(found, "");
        else
            EXPECT_EQ(fs::path(found).lexically_normal(), c.expected.lexically_normal());
    }
}

// Started in a folder holding another Util.c, main.c and main.map: the program's modules, map and
// Source menu are the project's.
TEST_F(SourceFolders, TheReaderTakesTheProjectsFilesNotTheStartFolders) {
    Decoys();
    CopyProgram();
    const testing_support::ScopedWorkFolder startedIn(start);
    Load();
    ASSERT_EQ(ModuleTable.size(), 2u);
    EXPECT_EQ(ModuleTable[0].SourceFile, (project / "main.c").string());
    EXPECT_EQ(ModuleTable[1].SourceFile, (project / "Util.c").string());
    EXPECT_EQ(ReentrantStackInfo.IbpAddress, 0u); // the project has no map: the decoy's is not read
    EXPECT_EQ(ReentrantStackInfo.PbpAddress, 0u);
    const std::vector<SourceMenuEntry> menu = SourceMenuEntries();
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[1].Path, (project / "Util.c").string());
    EXPECT_EQ(ModuleSourcePath(1), (project / "Util.c").string());
}

TEST_F(SourceFolders, AModuleMissingFromTheProjectIsNotTakenFromTheStartFolder) {
    Decoys();
    CopyProgram({"Util.c"});
    const testing_support::ScopedWorkFolder startedIn(start);
    Load();
    ASSERT_EQ(ModuleTable.size(), 1u); // Util's records attach to main
    EXPECT_EQ(MissingSourceLines.count(0x8D), 1u);
    // A module stored by its bare name (as the OMF readers keep an unfound one) is no file in the
    // start folder either.
    ModuleTable[0].SourceFile = "Util.c";
    EXPECT_EQ(ModuleSourcePath(0), "");
    EXPECT_TRUE(SourceMenuEntries().empty());
    EXPECT_FALSE(LoadSourceText(ModuleSourcePath(0)).Found);
}

// A symbol file of many modules whose sources are missing, or named in another case, beside the
// project's folder: the read lists the project's folder and the symbol file's once each, through the
// listings the program's loader hands it, however many modules look their sources up there.
TEST_F(SourceFolders, EachFolderIsListedOnceHoweverManyModulesLookThere) {
    const fs::path out = dir_ / "a" / "out";
    fs::create_directories(out);
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "sources missing" : "sources in another case");
        std::string records;
        for (int m = 0; m < 64; ++m) {
            const std::string name = "mod" + std::to_string(m);
            if (!missing) Write(project / ("MOD" + std::to_string(m) + ".C"), "x\n");
            records += "M:" + name + "\nL:C$" + name + ".c$1$0$0:" + std::to_string(m) + "\n";
        }
        Write(out / "p.cdb", records);
        ClearReaderTables();
        CodeMemory.resize(0x100);
        platform::FolderListings listings;
        EXPECT_TRUE(ShowReadReport(ReadCdbFile((out / "p.cdb").string(), &listings)));
        EXPECT_EQ(ModuleTable.size(), missing ? 0u : 64u);
        EXPECT_EQ(listings.ListedFolders(), (std::vector<fs::path>{out, project}));
    }
}

// Util.c missing when the program is read: a PC in util_add (its first address, or inside it) is on
// no line of main.c; the box comes once per entry into the module; a PC in code without a line shows
// no arrow, and the line of main.c the PC was on before is not left marked.
TEST_F(SourceFolders, APcInAModuleLeftOutPointsAtNoLineAndAsksOncePerEntry) {
    CopyProgram({"Util.c"});
    Load();
    ShownModule = 0; // main.c on show
    std::vector<std::string> reported;
    const auto show = [](int module) { return module == 0; };
    const auto report = [&](const std::string &file) { reported.push_back(file); };
    struct Step {
        std::uint32_t pc;
        std::uint32_t line; // the arrow's line in main.c, 0 none
        std::size_t reports;
    };
    for (const Step &s : std::vector<Step>{{0x0064, 10, 0}, // the call in main
                                           {0x0087, 0, 1},  // util_add's first address
                                           {0x008D, 0, 1},  // Util.c line 10: asked no more
                                           {0x008E, 0, 1},  // inside that line
                                           {0x0086, 13, 1}, // main's last line
                                           {0x008D, 0, 2},  // a new entry asks again
                                           {0x0000, 0, 2}}) // after Reset CPU: start-up code
    {
        SCOPED_TRACE(s.pc);
        UpdateActiveLine(s.pc, show, report);
        EXPECT_EQ(ActiveLineShown() ? ActiveLine : 0u, s.line);
        EXPECT_EQ(reported.size(), s.reports);
        EXPECT_EQ(ShownModule, 0);
        const std::vector<LineBack> backs = LineBackgrounds(14);
        for (std::uint32_t line = 1; line < backs.size(); ++line)
            EXPECT_EQ(backs[line] == LineBack::Active, line == s.line) << line;
    }
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0], "Util.c");
}

} // namespace

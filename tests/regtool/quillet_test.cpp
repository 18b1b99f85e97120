/*
 * Tests the TOOLS.INI editor, which installs (mode i) or removes (mode d) one entry in [UV2] under
 * a CDBn key and two entries in [C51] under TDRVn keys. Most tests call RunQuillet in process
 * through Quillet, which collects the status and both output streams. The golden cases pin the
 * exact bytes written, and install is also checked to copy the old text to TOOLS.BAK, to change
 * nothing when run twice and to be undone by remove. Other tests cover arguments, missing,
 * read-only, linked and special files, a full disk under an ordinary user, and the built program
 * started with posix_spawn.
 */
#include "regtool/quillet.h"
#include "tests/platform/file_limits.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn so that the child gets this process's environment.
extern char **environ;

namespace regtool {
namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// The entries as the tool writes them.
#define CDB "UV2\\TVN.CDB(\"Trelvane\")"
// The three entry values install writes; string-literal concatenation splices them into the
// expected texts.
#define DRV "BIN\\TVN_Vexo.DLL (\"Vexo 8051 Target Driver\")"
#define USB "BIN\\TVN_Vexo_USB.DLL (\"Vexo 8051 USB Target Driver\")"

// What one run produced: its exit status and the text written to its output and error streams.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the tool in this process, with string streams in place of standard output and standard
// error.
Outcome Quillet(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunQuillet(args, out, err);
    return {status, out.str(), err.str()};
}

// A [C51] section whose TDRV0 to TDRV99 all hold foreign values, so install finds no free driver
// key.
std::string AllTaken() {
    std::string text = "[C51]\r\n";
    for (int i = 0; i < 100; ++i)
        text += "TDRV" + std::to_string(i) + "=BIN\\OTHER" + std::to_string(i) + ".DLL (\"x\")\r\n";
    return text;
}

// One golden case: the file before, the mode letter, the exact file expected afterwards, and the
// exit status, 0 unless given.
struct GoldenCase {
    const char *name;
    std::string before;
    char mode;
    std::string after;
    int status = 0;
};

// Install rules the cases pin: a key whose value holds an entry's match text is rewritten in place
// and its later copies are deleted; a new entry takes the lowest free number, where a key is free
// when absent or when its value starts with 0; new keys go after the section's last line, comments
// included; missing sections are added at the end; line ends, byte-order mark, comments and blank
// lines stay; only a value's first 255 characters are searched.
std::vector<GoldenCase> GoldenCases() {
    const std::string keil = "[UV2]\r\n"
                             "ORGANIZATION=\"Someone\"\r\n"
                             "CDB0=UV2\\KEIL.CDB (\"Keil\")\r\n"
                             "\r\n"
                             "[C51]\r\n"
                             "PATH=\"C:\\Keil\\C51\\\"\r\n"
                             "TDRV0=BIN\\MON51.DLL (\"Keil Monitor-51 Driver\")\r\n"
                             "TDRV1=BIN\\ISD51.DLL (\"Keil ISD51 In-System Debugger\")\r\n"
                             "TDRV2=BIN\\MON390.DLL (\"MON390: Dallas Contiguous Mode\")\r\n";
    // Limits the later cases show: remove looks at keys 0 to 99 only (TDRV100 stays), a commented
    // line is no key, and a value starting with 0 never matches; with all 100 driver keys taken,
    // install exits with 1 yet still writes the [UV2] entry.
    return {
        {"three keys taken: the drivers go to TDRV3 and TDRV4", keil, 'i',
         "[UV2]\r\n"
         "ORGANIZATION=\"Someone\"\r\n"
         "CDB0=UV2\\KEIL.CDB (\"Keil\")\r\n"
         "CDB1=" CDB "\r\n"
         "\r\n"
         "[C51]\r\n"
         "PATH=\"C:\\Keil\\C51\\\"\r\n"
         "TDRV0=BIN\\MON51.DLL (\"Keil Monitor-51 Driver\")\r\n"
         "TDRV1=BIN\\ISD51.DLL (\"Keil ISD51 In-System Debugger\")\r\n"
         "TDRV2=BIN\\MON390.DLL (\"MON390: Dallas Contiguous Mode\")\r\n"
         "TDRV3=" DRV "\r\n"
         "TDRV4=" USB "\r\n"},
        {"own key rewritten, first free key before an old entry, the old entry deleted",
         "[C51]\r\n"
         "TDRV0=BIN\\A.DLL (\"A\")\r\n"
         "TDRV1=BIN\\OLD.DLL (\"Vexo 8051 Target Driver\")\r\n"
         "TDRV2=BIN\\B.DLL (\"B\")\r\n"
         "TDRV4=BIN\\C.DLL (\"C\")\r\n"
         "TDRV5=BIN\\OLD_USB.DLL (\"Vexo 8051 USB Target Driver\")\r\n"
         "; kept\r\n"
         "[UV2]\r\n"
         "CDB0=" CDB "\r\n",
         'i',
         "[C51]\r\n"
         "TDRV0=BIN\\A.DLL (\"A\")\r\n"
         "TDRV1=" DRV "\r\n"
         "TDRV2=BIN\\B.DLL (\"B\")\r\n"
         "TDRV4=BIN\\C.DLL (\"C\")\r\n"
         "; kept\r\n"
         "TDRV3=" USB "\r\n"
         "[UV2]\r\n"
         "CDB0=" CDB "\r\n"},
        {"later copies of an entry are deleted",
         "[C51]\nTDRV0=" DRV "\nTDRV7=x (\"Vexo 8051 Target Driver\")\ntdrv9 = " DRV "\n[UV2]\nCDB0=" CDB
         "\n",
         'i', "[C51]\nTDRV0=" DRV "\nTDRV1=" USB "\n[UV2]\nCDB0=" CDB "\n"},
        {"a value beginning with 0 counts as free; an empty value does not",
         "[C51]\r\nTDRV0=\r\nTDRV1=0ld driver\r\n[UV2]\r\nCDB0=0\r\n", 'i',
         "[C51]\r\nTDRV0=\r\nTDRV1=" DRV "\r\nTDRV2=" USB "\r\n[UV2]\r\nCDB0=" CDB "\r\n"},
        {"missing sections are added at the end, LF and no final line end kept", "[Other]\nA=1", 'i',
         "[Other]\nA=1\n[UV2]\nCDB0=" CDB "\n[C51]\nTDRV0=" DRV "\nTDRV1=" USB},
        {"byte-order mark, comments and blank lines kept",
         "\xEF\xBB\xBF; TOOLS\r\n\r\n[C51]\r\n;TDRV0=" DRV "\r\n\r\n[UV2]\r\n\r\n", 'i',
         "\xEF\xBB\xBF; TOOLS\r\n\r\n[C51]\r\n;TDRV0=" DRV "\r\nTDRV0=" DRV "\r\nTDRV1=" USB
         "\r\n\r\n[UV2]\r\nCDB0=" CDB "\r\n\r\n"},
        {"only the first 255 characters of a value are seen",
         "[C51]\r\nTDRV0=" + std::string(250, 'x') + "Vexo 8051 Target Driver\r\n[UV2]\r\nCDB0=" CDB "\r\n",
         'i',
         "[C51]\r\nTDRV0=" + std::string(250, 'x') +
             "Vexo 8051 Target Driver\r\nTDRV1=" DRV "\r\nTDRV2=" USB "\r\n[UV2]\r\nCDB0=" CDB "\r\n"},
        {"all 100 keys taken: the database still goes in", AllTaken(), 'i',
         AllTaken() + "[UV2]\r\nCDB0=" CDB "\r\n", 1},
        {"remove deletes every key holding a match text, wherever it stands",
         "[C51]\r\nTDRV0=BIN\\A.DLL (\"A\")\r\nTDRV3=" USB
         "\r\n  tdrv42 = old (\"Vexo 8051 Target Driver\")\r\n"
         "TDRV99=" DRV "\r\nTDRV100=" DRV "\r\n;TDRV5=" DRV
         "\r\nTDRV6=0 Vexo 8051 Target Driver\r\n\r\n[UV2]\r\n"
         "CDB0=UV2\\KEIL.CDB (\"Keil\")\r\nCDB1=other Trelvane\r\n",
         'd',
         "[C51]\r\nTDRV0=BIN\\A.DLL (\"A\")\r\nTDRV100=" DRV "\r\n;TDRV5=" DRV
         "\r\nTDRV6=0 Vexo 8051 Target Driver\r\n\r\n"
         "[UV2]\r\nCDB0=UV2\\KEIL.CDB (\"Keil\")\r\n"},
        {"remove on a file without entries changes nothing", keil, 'd', keil},
    };
}

// Each test gets a fresh folder; Apply passes the mode letter and the folder path as the tool's
// two arguments.
class QuilletFolder : public testing::Test {
  protected:
    fs::path ini() const { return folder / "TOOLS.INI"; }
    fs::path bak() const { return folder / "TOOLS.BAK"; }
    Outcome Apply(char mode) { return Quillet({std::string(1, mode), folder.path().string()}); }

    TempFolder folder;
};

// The folder is shared by all cases, each one overwriting TOOLS.INI first; after install the
// backup must hold exactly the text before. Standard error is checked only for cases expected to
// succeed, since the all-taken case reports there.
TEST_F(QuilletFolder, EditsExactlyAsTheRulesSay) {
    for (const GoldenCase &c : GoldenCases()) {
        WriteFile(ini(), c.before);
        const Outcome run = Apply(c.mode);
        EXPECT_EQ(ReadFile(ini()), c.after) << c.name;
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        if (c.status == 0) {
            EXPECT_EQ(run.err, "") << c.name;
        }
        if (c.mode == 'i') {
            EXPECT_EQ(ReadFile(bak()), c.before) << c.name;
        }
    }
}

// The second install finds its own entries and rewrites them unchanged, so the file stays the same
// while the backup now holds the first result.
TEST_F(QuilletFolder, InstallTwiceChangesNothingTheSecondTime) {
    for (const GoldenCase &c : GoldenCases()) {
        WriteFile(ini(), c.before);
        Apply('i');
        const std::string once = ReadFile(ini());
        Apply('i');
        EXPECT_EQ(ReadFile(ini()), once) << c.name;
        EXPECT_EQ(ReadFile(bak()), once) << c.name;
    }
}

// Remove undoes install apart from two rules: foreign or old entries that install replaced are
// gone for good, and sections that install added stay behind empty.
TEST_F(QuilletFolder, InstallThenRemoveLeavesOnlyWhatTheRulesChange) {
    // Reuses the input text of the first golden case.
    const std::string keil = GoldenCases()[0].before;
    struct Case {
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {keil, keil},
        {"\xEF\xBB\xBF;x\n[UV2]\n\n[C51]\nTDRV0=a\n\n;end",
         "\xEF\xBB\xBF;x\n[UV2]\n\n[C51]\nTDRV0=a\n\n;end"},
        // Old entries go for good; sections that install added stay, empty.
        {"[C51]\r\nTDRV4=" USB "\r\nTDRV5=" DRV "\r\n", "[C51]\r\n[UV2]\r\n"},
        {"[Other]\nA=1", "[Other]\nA=1\n[UV2]\n[C51]"},
        // A foreign value beginning with "0" was taken over by install.
        {"[UV2]\nCDB0=0 old\n[C51]\n", "[UV2]\n[C51]\n"},
    };
    for (const Case &c : cases) {
        WriteFile(ini(), c.before);
        Apply('i');
        Apply('d');
        EXPECT_EQ(ReadFile(ini()), c.after) << c.before;
    }
}

// Only a first argument starting with lower-case i or d selects a mode, so whole words and extra
// arguments work, while I, D, x, an empty letter or a missing folder do nothing; every row exits
// with 0.
TEST_F(QuilletFolder, ModesAndArguments) {
    const std::string text = "[C51]\r\nTDRV0=" DRV "\r\n";
    struct Case {
        std::vector<std::string> args;
        bool changes;
    };
    const Case cases[] = {
        {{"I", "."}, false},
        {{"x", "."}, false},
        {{"", "."}, false},
        {{"i"}, false},
        {{}, false},
        {{"D", "."}, false},
        {{"install", "."}, true},
        {{"delete", "."}, true},
        {{"i", ".", "extra"}, true},
    };
    for (const Case &c : cases) {
        WriteFile(ini(), text);
        fs::remove(bak());
        std::vector<std::string> args = c.args;
        // The folder is given with a trailing slash, so a path ending in / must still lead to
        // TOOLS.INI.
        if (args.size() >= 2) args[1] = folder.path().string() + "/";
        const Outcome run = Quillet(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(ReadFile(ini()) != text, c.changes) << (args.empty() ? "" : args[0]);
        // A backup appears only when install ran and changed the file; delete never makes one.
        EXPECT_EQ(fs::exists(bak()), c.changes && c.args[0][0] == 'i');
    }
}

// A missing TOOLS.INI, or a missing folder, fails at the attribute step: the message goes to
// standard output, the status is 1 and neither file is created.
TEST_F(QuilletFolder, MissingFileGivesTheAttributesMessage) {
    for (char mode : {'i', 'd'}) {
        const Outcome run = Apply(mode);
        EXPECT_EQ(run.out, "Invalid change attributes TOOLS.INI file\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(fs::exists(ini()));
        EXPECT_FALSE(fs::exists(bak()));
    }
    EXPECT_EQ(Quillet({"i", (folder / "no such folder").string()}).out,
              "Invalid change attributes TOOLS.INI file\n");
}

// A folder in the backup's place makes the copy fail before any edit, so TOOLS.INI keeps its text.
TEST_F(QuilletFolder, BackupThatCannotBeWrittenLeavesTheFileAlone) {
    WriteFile(ini(), "[C51]\r\n");
    fs::create_directory(bak());
    const Outcome run = Apply('i');
    EXPECT_EQ(run.out, "Invalid copy TOOLS.INI file\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFile(ini()), "[C51]\r\n");

    // A folder named TOOLS.INI passes the attribute step and fails the copy.
    fs::remove(bak());
    fs::remove(ini());
    fs::create_directory(ini());
    EXPECT_EQ(Apply('i').out, "Invalid copy TOOLS.INI file\n");
}

TEST_F(QuilletFolder, FolderThatTakesNoNewFile) {
    // Root passes the 0555 folder mode, so the failing half of this test could not fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    WriteFile(ini(), "[C51]\r\n");
    // Without write permission on the folder no TOOLS.BAK can be created, so the copy step fails
    // and the file is left alone.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    EXPECT_EQ(Apply('i').out, "Invalid copy TOOLS.INI file\n");
    EXPECT_EQ(ReadFile(ini()), "[C51]\r\n");

    // With a backup to overwrite, both files are rewritten in place.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    // Made while the folder is still writable, so that afterwards install only has to open files
    // that already exist.
    WriteFile(bak(), "");
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    const Outcome run = Apply('i');
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(bak()), "[C51]\r\n");
    EXPECT_EQ(ReadFile(ini()), "[C51]\r\nTDRV0=" DRV "\r\nTDRV1=" USB "\r\n[UV2]\r\nCDB0=" CDB "\r\n");
}

// Both files start read-only; install must add write permission to edit TOOLS.INI and still
// overwrite the read-only backup.
TEST_F(QuilletFolder, ReadOnlyFileIsMadeWritableAndEdited) {
    WriteFile(ini(), "[C51]\r\n");
    ASSERT_EQ(::chmod(ini().c_str(), 0444), 0);
    WriteFile(bak(), "old backup");
    ASSERT_EQ(::chmod(bak().c_str(), 0444), 0);

    EXPECT_EQ(Apply('i').status, 0);
    EXPECT_EQ(ReadFile(ini()), "[C51]\r\nTDRV0=" DRV "\r\nTDRV1=" USB "\r\n[UV2]\r\nCDB0=" CDB "\r\n");
    EXPECT_EQ(ReadFile(bak()), "[C51]\r\n");
    // Root may write it as it is, so its mode stays; anyone else gets write permission.
    EXPECT_EQ(fs::status(ini()).permissions(), fs::perms(::geteuid() == 0 ? 0444 : 0644));

    // 0440 becomes 0640 for a non-root user: only owner write is added, the group and other bits
    // stay as they were.
    ASSERT_EQ(::chmod(ini().c_str(), 0440), 0);
    EXPECT_EQ(Apply('d').status, 0);
    EXPECT_EQ(ReadFile(ini()), "[C51]\r\n[UV2]\r\n");
    EXPECT_EQ(fs::status(ini()).permissions(), fs::perms(::geteuid() == 0 ? 0440 : 0640));
    EXPECT_EQ(ReadFile(bak()), "[C51]\r\n"); // remove makes no backup
}

// Runs `step` in a child process as an ordinary user (nobody, when we are root, owning the folder), so
// that a read-only file really is read-only to it. Returns the step's result, -1 when it did not finish.
int RunAsOrdinaryUser(const fs::path &folder, const std::function<int()> &step) {
    constexpr uid_t kNobody = 65534;
    // As root, every entry and then the folder itself go to that user first; lchown changes links
    // themselves, not their targets, and any failure returns -1 before forking.
    if (::geteuid() == 0)
        for (const auto &entry : fs::recursive_directory_iterator(folder))
            if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return -1;
    if (::geteuid() == 0 && ::chown(folder.c_str(), kNobody, kNobody) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group is dropped before the user, since after setuid the child could no longer
        // change it; exit status 100 marks that this step failed.
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
        ::_exit(step());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (::geteuid() == 0) {
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // A child ended by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs as an ordinary user so that 0444 really denies writes: the tool has to add write
// permission, fail to write, and put 0444 back while the file keeps its text.
TEST_F(QuilletFolder, FullDiskKeepsTheFileAndPutsItsModeBack) {
    // Room for the backup (the same size) but not for the file grown by the entries.
    std::string text = "[C51]\r\n";
    while (text.size() < 900)
        text += "; a line of comment that the disk has room for once\r\n";
    WriteFile(ini(), text);
    ASSERT_EQ(::chmod(ini().c_str(), 0444), 0);

    const int status = RunAsOrdinaryUser(folder.path(), [this] {
        const testing_support::FullDisk full(1024);
        const Outcome run = Apply('i');
        // 99 marks a run that failed without reporting the write, so the outer check for 1 proves
        // that the write step is what failed.
        return run.err.find("Quillet: cannot write") == std::string::npos ? 99 : run.status;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadFile(ini()), text);
    EXPECT_EQ(fs::status(ini()).permissions(), fs::perms(0444));
    EXPECT_EQ(ReadFile(bak()), text);
}

TEST_F(QuilletFolder, SpecialFilesKeepTheirModeAndNothingBlocks) {
    // A folder named TOOLS.INI passes the attribute step untouched and fails the copy; a FIFO the same.
    fs::create_directory(ini());
    ASSERT_EQ(::chmod(ini().c_str(), 0555), 0);
    const testing_support::HangGuard guard;
    EXPECT_EQ(Apply('i').out, "Invalid copy TOOLS.INI file\n");
    // Remove fails on the folder as well, and neither mode changes its 0555 permissions.
    EXPECT_EQ(Apply('d').status, 1);
    EXPECT_EQ(fs::status(ini()).permissions(), fs::perms(0555));
    ASSERT_EQ(::chmod(ini().c_str(), 0755), 0);
    fs::remove(ini());

    // Install fails before any backup is written; remove reports the FIFO as not a regular file
    // and leaves it a FIFO with mode 0444.
    ASSERT_EQ(::mkfifo(ini().c_str(), 0444), 0);
    EXPECT_EQ(Apply('i').out, "Invalid copy TOOLS.INI file\n");
    EXPECT_FALSE(fs::exists(bak()));
    const Outcome remove = Apply('d');
    EXPECT_EQ(remove.status, 1);
    EXPECT_NE(remove.err.find("Not a regular file"), std::string::npos) << remove.err;
    EXPECT_TRUE(fs::is_fifo(ini()));
    EXPECT_EQ(fs::status(ini()).permissions(), fs::perms(0444));
}

// Both names are found without regard to case and their existing spellings are kept, so no
// upper-case files appear beside them.
TEST_F(QuilletFolder, NamesAreFoundWithoutRegardToCase) {
    WriteFile(folder / "tools.ini", "[C51]\n");
    WriteFile(folder / "Tools.Bak", "old");
    EXPECT_EQ(Apply('i').status, 0);
    EXPECT_EQ(ReadFile(folder / "tools.ini"), "[C51]\nTDRV0=" DRV "\nTDRV1=" USB "\n[UV2]\nCDB0=" CDB "\n");
    EXPECT_EQ(ReadFile(folder / "Tools.Bak"), "[C51]\n");
    EXPECT_FALSE(fs::exists(ini()));
    EXPECT_FALSE(fs::exists(bak()));
}

TEST_F(QuilletFolder, SymbolicLinkStaysALink) {
    fs::create_directory(folder / "real");
    WriteFile(folder / "real" / "keil.ini", "[UV2]\r\n");
    fs::create_symlink("real/keil.ini", ini());
    // A backup that links elsewhere is replaced; the file it names keeps its text and its mode.
    WriteFile(folder / "real" / "other", "other");
    ASSERT_EQ(::chmod((folder / "real" / "other").c_str(), 0444), 0);
    fs::create_symlink("real/other", bak());
    // Run as an ordinary user so that the 0444 target really is read-only to the tool.
    EXPECT_EQ(RunAsOrdinaryUser(folder.path(), [this] { return Apply('i').status; }), 0);
    EXPECT_TRUE(fs::is_symlink(ini()));
    EXPECT_EQ(ReadFile(folder / "real" / "keil.ini"),
              "[UV2]\r\nCDB0=" CDB "\r\n[C51]\r\nTDRV0=" DRV "\r\nTDRV1=" USB "\r\n");
    // The linked backup was replaced by a regular file, not written through, so its old target
    // keeps its text and mode.
    EXPECT_FALSE(fs::is_symlink(bak()));
    EXPECT_EQ(ReadFile(bak()), "[UV2]\r\n");
    EXPECT_EQ(ReadFile(folder / "real" / "other"), "other");
    EXPECT_EQ(fs::status(folder / "real" / "other").permissions(), fs::perms(0444));
}

// With no driver key free, both driver entries are named on standard error, while the [UV2] entry,
// which did fit, is not.
TEST_F(QuilletFolder, NoFreeKeyNamesTheEntryOnStandardError) {
    WriteFile(ini(), AllTaken());
    const Outcome run = Apply('i');
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(DRV), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(USB), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(CDB), std::string::npos) << run.err;
}

// The real program, started without a shell.
int RunProgram(const std::vector<std::string> &args, const fs::path &output) {
    // QUILLET_EXE is the built program's path and also serves as argv[0]; the list ends with the
    // null pointer that exec requires.
    std::vector<char *> argv{const_cast<char *>(QUILLET_EXE)};
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to `output`, truncated at each run, so every call's message
    // can be read back on its own.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, QUILLET_EXE, &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder with blanks arrives as one argument because no shell splits it; the exit status follows
// RunQuillet's: 1 for a missing file, 0 for an unknown mode or no arguments.
TEST(QuilletProgram, FolderWithBlanksAndExitStatus) {
    TempFolder folder;
    const fs::path keil = folder / "Program Files" / "Keil uV";
    fs::create_directories(keil);
    WriteFile(keil / "TOOLS.INI", "[C51]\r\n");
    const fs::path output = folder / "out.txt";

    EXPECT_EQ(RunProgram({"i", keil.string()}, output), 0);
    EXPECT_EQ(ReadFile(output), "");
    EXPECT_EQ(ReadFile(keil / "TOOLS.INI"),
              "[C51]\r\nTDRV0=" DRV "\r\nTDRV1=" USB "\r\n[UV2]\r\nCDB0=" CDB "\r\n");
    EXPECT_EQ(RunProgram({"d", keil.string()}, output), 0);
    EXPECT_EQ(ReadFile(keil / "TOOLS.INI"), "[C51]\r\n[UV2]\r\n");

    // The message for a missing file goes to standard output, so it lands in `output`.
    EXPECT_EQ(RunProgram({"d", (folder / "nowhere").string()}, output), 1);
    EXPECT_EQ(ReadFile(output), "Invalid change attributes TOOLS.INI file\n");
    EXPECT_EQ(RunProgram({"I", (folder / "nowhere").string()}, output), 0);
    EXPECT_EQ(RunProgram({}, output), 0);
    EXPECT_EQ(ReadFile(output), "");
}

} // namespace
} // namespace regtool

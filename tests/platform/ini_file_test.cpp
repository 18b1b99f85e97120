/*
 * Tests the IniFile reader and writer. The checks cover a byte-for-byte text round trip,
 * profile-style lookups with case-insensitive names where the first duplicate wins, and numeric
 * and boolean conversions. They also check edits that change only the lines written or deleted,
 * saves to disk, and large or hostile input. Most tests build an IniFile from text with FromText,
 * then compare Text(), read results or Modified(). The disk tests work in a TempFolder and check
 * the file's bytes, mode and inode links, readers still holding the old file, and leftover files.
 * The colliding names come from FnvCollidingNames in colliding_names.h.
 */
#include "platform/ini_file.h"
#include "platform/ini_values.h"
#include "tests/platform/colliding_names.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Each sample has to come back from Text() unchanged. The samples cover every line-end kind, a
// UTF-8 byte-order mark, a missing final line end, malformed lines and embedded NUL bytes.
TEST(IniFileText, EveryByteSequenceComesBackUnchanged) {
    const char *files[] = {
        "",
        "[S]\r\nA=1\r\n",
        "[S]\nA=1\n",
        "[S]\rA=1\r",
        "[S]\nA=1\r\nB=2\r\n\n",
        "\xEF\xBB\xBF[S]\r\nA=1\r\n",
        "[S]\r\nA=1",
        "\r\n\r\n  ; comment\r\n[ S ]  trailing\r\n  A  =  1  \r\n=x\r\nno key\r\n[broken\r\n",
        std::string_view("[S]\r\nA=\0x\r\n\0", 13).data(),
    };
    for (const char *text : files)
        EXPECT_EQ(IniFile::FromText(text).Text(), text);

    // Random bytes, weighted towards the characters that matter to the parser.
    std::mt19937 random(12345);
    // The characters the parser reacts to, plus the three bytes of the UTF-8 byte-order mark, so
    // random text often forms headers, keys, comments and line ends.
    const std::string alphabet = "[]=;\r\n \t\"'ab\xEF\xBB\xBF";
    for (int round = 0; round < 50; ++round) {
        std::string bytes;
        for (int i = 0; i < 2000; ++i)
            bytes += (random() % 4) ? alphabet[random() % alphabet.size()] : static_cast<char>(random());
        EXPECT_EQ(IniFile::FromText(bytes).Text(), bytes);
    }
}

// One sample for both read tests. It has a comment and a key before any section, keys and sections
// that differ only in case, quoted values, blanks around names and values, lines with no '=' or no
// key, and an unclosed header.
constexpr std::string_view kReadFile = "; comment=not a key\r\n"
                                       "before=any section\r\n"
                                       "[General]\r\n"
                                       "Name = Value with blanks  \r\n"
                                       "name=the first one wins\r\n"
                                       "Quoted=\"  in quotes  \"\r\n"
                                       "Single='x'\r\n"
                                       "Half=\"x\r\n"
                                       "Empty=\r\n"
                                       ";Commented=1\r\n"
                                       "  Indented\t=\tyes\r\n"
                                       "NoEquals line\r\n"
                                       "=no key\r\n"
                                       "Key=a=b\r\n"
                                       "[general]\r\n"
                                       "Later=in a second section of the same name\r\n"
                                       "[ Spaced Section ]\n"
                                       "k=v\n"
                                       "[Broken\n"
                                       "x=still in the spaced section\n";

TEST(IniFileRead, ProfileSemantics) {
    // The rows below show lookup rules. An unbalanced quote is kept as text. "Later" is
    // unreachable because the first [General] wins over [general]. "x" stays in the spaced section
    // because "[Broken" opens none. A key before any header is found under no section.
    const IniFile ini = IniFile::FromText(kReadFile);
    struct Case {
        const char *section;
        const char *key;
        const char *expected;
    };
    const Case cases[] = {
        {"General", "Name", "Value with blanks"},
        {"GENERAL", "NAME", "Value with blanks"},
        {"general", "Quoted", "  in quotes  "},
        {"General", "Single", "x"},
        {"General", "Half", "\"x"},
        {"General", "Empty", ""}, // present and empty is not missing
        {"General", "Commented", "<default>"},
        {"General", ";Commented", "<default>"},
        {"General", "Indented", "yes"},
        {"General", "NoEquals line", "<default>"},
        {"General", "", "<default>"},
        {"General", "Key", "a=b"},
        {"General", "Later", "<default>"},
        {"Spaced Section", "K", "v"},
        {"spaced section", "x", "still in the spaced section"},
        {"", "before", "<default>"},
        {"Missing", "Name", "<default>"},
    };
    // "<default>" marks every lookup that must find nothing, so present-but-empty can be told
    // apart from missing.
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;

    EXPECT_TRUE(ini.ValueExists("general", "EMPTY"));
    // Later exists only in the second section named general, which no lookup reaches.
    EXPECT_FALSE(ini.ValueExists("General", "Later"));
    EXPECT_TRUE(ini.SectionExists("SPACED SECTION"));
    // A header without its closing ']' opens no section.
    EXPECT_FALSE(ini.SectionExists("Broken"));
}

TEST(IniFileRead, EnumeratesInFileOrderEachNameOnce) {
    const IniFile ini = IniFile::FromText(kReadFile);
    // Keys come in file order with the first spelling ("Name", not "name"). Comments, lines
    // without '=', and the empty key are left out, and so is the second [general]'s "Later".
    EXPECT_EQ(ini.ReadSection("GENERAL"),
              (std::vector<std::string>{"Name", "Quoted", "Single", "Half", "Empty", "Indented", "Key"}));
    // Sections are listed once each, under the spelling of their first header.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"General", "Spaced Section"}));
    const auto values = ini.ReadSectionValues("spaced section");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], (std::pair<std::string, std::string>{"k", "v"}));
    // The pair after the unclosed "[Broken" line is still the spaced section's second entry.
    EXPECT_EQ(values[1].second, "still in the spaced section");
    EXPECT_TRUE(ini.ReadSection("Missing").empty());
}

TEST(IniFileRead, NumbersAndBooleans) {
    const IniFile ini =
        IniFile::FromText("[N]\nhex=0x10\ndollar=$20\nneg=-5\njunk=12a\nempty=\nbig=2147483648\n"
                          "one=1\nzero=0\ntwo=2\ntrue=TRUE\n");
    // Both "0x" and "$" mark hexadecimal: 0x10 gives 16 and $20 gives 32.
    EXPECT_EQ(ini.ReadInteger("N", "hex", 7), 16);
    EXPECT_EQ(ini.ReadInteger("N", "dollar", 7), 32);
    EXPECT_EQ(ini.ReadInteger("N", "neg", 7), -5);
    EXPECT_EQ(ini.ReadInteger("N", "junk", 7), 7);
    EXPECT_EQ(ini.ReadInteger("N", "empty", 7), 7);
    // 2147483648 is one past the largest 32-bit int, so the default comes back instead of a
    // wrapped value.
    EXPECT_EQ(ini.ReadInteger("N", "big", 7), 7);
    EXPECT_EQ(ini.ReadInteger("N", "missing", 7), 7);

    // ReadNumber takes its default as text and parses it like a stored value, so "$2" gives 2.
    EXPECT_EQ(ini.ReadNumber("N", "hex", "1"), 16);
    EXPECT_EQ(ini.ReadNumber("N", "missing", "$2"), 2);
    // Unlike ReadInteger, ReadNumber throws when a present value is not an integer, and the
    // message quotes the text.
    try {
        ini.ReadNumber("N", "junk", "1");
        FAIL() << "no exception";
    } catch (const InvalidIntegerError &e) {
        EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
    }
    // An empty value throws here, whereas ReadInteger gave the default for it.
    EXPECT_THROW(ini.ReadNumber("N", "empty", "1"), InvalidIntegerError);

    EXPECT_TRUE(ini.ReadBool("N", "one", false));
    EXPECT_FALSE(ini.ReadBool("N", "zero", true));
    // Any nonzero integer counts as true; 2 gives true just like 1.
    EXPECT_TRUE(ini.ReadBool("N", "two", false));
    EXPECT_FALSE(ini.ReadBool("N", "true", false)); // "TRUE" is no integer: the default
    EXPECT_TRUE(ini.ReadBool("N", "missing", true));
}

// One edit row: the starting text, the change made to it, and the exact text expected afterwards.
struct EditCase {
    const char *name;
    const char *before;
    std::function<void(IniFile &)> edit;
    const char *after;
};

TEST(IniFileWrite, ChangesOnlyTheLinesWrittenOrDeleted) {
    // Rows to note: a new key goes after the section's last non-blank line, ahead of its trailing
    // blank lines. New lines use the most common line end, so "\n" (two of them) beats "\r\n"
    // (one) in the mixed row. An empty file gets "\r\n". Each CR and LF in a written value becomes
    // a blank, giving "x  [Evil]".
    const EditCase cases[] = {
        {"replace in place, key spelling kept", "[S]\r\nA=1\r\nB=2\r\n",
         [](IniFile &i) { i.WriteString("s", "a", "9"); }, "[S]\r\nA=9\r\nB=2\r\n"},
        {"replace a line with blanks", "[S]\r\n  A = 1 ; x\r\nB=2\r\n",
         [](IniFile &i) { i.WriteString("S", "A", "9"); }, "[S]\r\nA=9\r\nB=2\r\n"},
        {"same value leaves the line alone", "[S]\r\n A = 1 \r\n",
         [](IniFile &i) { i.WriteString("S", "A", "1"); }, "[S]\r\n A = 1 \r\n"},
        {"new key after the last non-blank line", "[S]\nA=1\n\n\n[T]\nX=1\n",
         [](IniFile &i) { i.WriteString("S", "B", "2"); }, "[S]\nA=1\nB=2\n\n\n[T]\nX=1\n"},
        {"a comment counts as non-blank", "[S]\r\nA=1\r\n; note\r\n\r\n[T]\r\n",
         [](IniFile &i) { i.WriteString("S", "B", "2"); }, "[S]\r\nA=1\r\n; note\r\nB=2\r\n\r\n[T]\r\n"},
        {"new key in an empty section", "[S]\r\n[T]\r\n", [](IniFile &i) { i.WriteString("S", "B", "2"); },
         "[S]\r\nB=2\r\n[T]\r\n"},
        {"new section at the end", "[S]\r\nA=1\r\n", [](IniFile &i) { i.WriteString("T", "K", "v"); },
         "[S]\r\nA=1\r\n[T]\r\nK=v\r\n"},
        {"new section, no final line end", "[S]\nA=1", [](IniFile &i) { i.WriteString("T", "K", "v"); },
         "[S]\nA=1\n[T]\nK=v"},
        {"new key, no final line end", "[S]\r\nA=1", [](IniFile &i) { i.WriteString("S", "B", "2"); },
         "[S]\r\nA=1\r\nB=2"},
        {"empty file", "", [](IniFile &i) { i.WriteString("T", "K", "v"); }, "[T]\r\nK=v\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[S]\r\nA=1\r\n",
         [](IniFile &i) { i.WriteString("S", "A", "2"); }, "\xEF\xBB\xBF[S]\r\nA=2\r\n"},
        {"mixed line ends: the most used one for new lines", "[S]\nA=1\r\nB=2\n",
         [](IniFile &i) { i.WriteString("S", "C", "3"); }, "[S]\nA=1\r\nB=2\nC=3\n"},
        {"lone CR line ends", "[S]\rA=1\r", [](IniFile &i) { i.WriteString("S", "B", "2"); },
         "[S]\rA=1\rB=2\r"},
        {"duplicate key: the first is written", "[S]\r\nA=1\r\na=2\r\n",
         [](IniFile &i) { i.WriteString("S", "A", "9"); }, "[S]\r\nA=9\r\na=2\r\n"},
        {"duplicate section: the first is written", "[S]\r\nA=1\r\n[T]\r\n[s]\r\nB=1\r\n",
         [](IniFile &i) { i.WriteString("S", "B", "5"); }, "[S]\r\nA=1\r\nB=5\r\n[T]\r\n[s]\r\nB=1\r\n"},
        {"line breaks in a value cannot open a section", "[S]\r\n",
         [](IniFile &i) { i.WriteString("S", "A", "x\r\n[Evil]"); }, "[S]\r\nA=x  [Evil]\r\n"},
        {"integer, bool and TRUE/FALSE", "[S]\n",
         [](IniFile &i) {
             i.WriteInteger("S", "I", -5);
             i.WriteBool("S", "B", true);
             // WriteBool writes 1 and WriteTrueFalse writes the word FALSE.
             i.WriteTrueFalse("S", "T", false);
         },
         "[S]\nI=-5\nB=1\nT=FALSE\n"},
        {"delete a key", "[S]\r\nA=1\r\nB=2\r\nC=3\r\n", [](IniFile &i) { i.DeleteKey("s", "b"); },
         "[S]\r\nA=1\r\nC=3\r\n"},
        {"delete the first of duplicate keys", "[S]\r\nb=1\r\nB=2\r\n",
         [](IniFile &i) { i.DeleteKey("S", "B"); }, "[S]\r\nB=2\r\n"},
        {"delete the last line, no final line end", "[S]\r\nA=1\r\nB=2",
         [](IniFile &i) { i.DeleteKey("S", "B"); }, "[S]\r\nA=1"},
        {"delete a missing key", "[S]\r\nA=1\r\n", [](IniFile &i) { i.DeleteKey("S", "X"); },
         "[S]\r\nA=1\r\n"},
        {"a comment is no key", "[S]\r\n;A=1\r\n", [](IniFile &i) { i.DeleteKey("S", ";A"); },
         "[S]\r\n;A=1\r\n"},
        {"erase a section with its blank lines",
         "[A]\r\nx=1\r\n; about B\r\n[B]\r\ny=2\r\n; in B\r\n\r\n[C]\r\nz=3\r\n",
         [](IniFile &i) { i.EraseSection("b"); }, "[A]\r\nx=1\r\n; about B\r\n[C]\r\nz=3\r\n"},
        {"erase the last section, no final line end", "[A]\nx=1\n[B]\ny=2",
         [](IniFile &i) { i.EraseSection("B"); }, "[A]\nx=1"},
        {"erase a missing section", "[A]\nx=1\n", [](IniFile &i) { i.EraseSection("B"); }, "[A]\nx=1\n"},
        {"add then delete gives the file back", "[S]\r\nA=1",
         [](IniFile &i) {
             i.WriteString("S", "B", "2");
             i.WriteString("T", "C", "3");
             i.EraseSection("T");
             i.DeleteKey("S", "B");
         },
         "[S]\r\nA=1"},
        {"written keys read back; a later section is found again", "[S]\r\n",
         [](IniFile &i) {
             // T does not exist yet, so it is added at the end; the later write through "t" has to
             // find that new section again.
             i.WriteString("T", "A", "1");
             i.WriteString("S", "A", "2");
             // Reads happen before the write, giving "2" + "1" = "21" as the value of b in T.
             i.WriteString("t", "b", i.ReadString("S", "A", "?") + i.ReadString("T", "A", "?"));
         },
         "[S]\r\nA=2\r\n[T]\r\nA=1\r\nb=21\r\n"},
    };
    for (const EditCase &c : cases) {
        IniFile ini = IniFile::FromText(c.before);
        c.edit(ini);
        EXPECT_EQ(ini.Text(), c.after) << c.name;
        // Rows whose text ends up unchanged skip the Modified check.
        if (std::string_view(c.before) != c.after) {
            EXPECT_TRUE(ini.Modified()) << c.name;
        }
    }
    // Writing the value a key already holds, or deleting what is not there, changes nothing at all.
    IniFile ini = IniFile::FromText("[S]\r\nA = 1\r\n");
    // The stored " 1 " trims to "1", so this write is a no-op. The missing key and missing section
    // make the next two calls no-ops as well.
    ini.WriteString("S", "A", "1");
    ini.DeleteKey("S", "B");
    ini.EraseSection("T");
    EXPECT_FALSE(ini.Modified());
}

// Fixture for the tests that touch the disk; each test gets its own TempFolder.
class IniFileOnDisk : public testing::Test {
  protected:
    TempFolder folder;
};

TEST_F(IniFileOnDisk, UpdateReplacesTheFileAtomicallyKeepingItsMode) {
    const auto path = folder / "a.ini";
    WriteFile(path, "[S]\r\nA=1\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // This stream is opened before the update, so afterwards it shows what a reader holding the
    // old file sees.
    std::ifstream openedBefore(path, std::ios::binary);

    IniFile ini(path);
    ini.WriteString("S", "A", "2");
    // WriteError gives the reason when UpdateFile fails.
    ASSERT_TRUE(ini.UpdateFile()) << ini.WriteError();
    // A successful save clears Modified.
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ReadFile(path), "[S]\r\nA=2\r\n");

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // 07777 keeps the permission and special bits and drops the file-type bits of st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A reader that had the file open still reads the whole old text: the new one came in by rename.
    std::ostringstream old;
    old << openedBefore.rdbuf();
    EXPECT_EQ(old.str(), "[S]\r\nA=1\r\n");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(IniFileOnDisk, WritesThroughASymbolicLink) {
    std::filesystem::create_directory(folder / "real");
    WriteFile(folder / "real" / "a.ini", "[S]\nA=1\n");
    // The link target is relative, so it resolves from the link's own folder.
    std::filesystem::create_symlink("real/a.ini", folder / "link.ini");

    IniFile ini(folder / "link.ini");
    ini.WriteString("S", "A", "2");
    ASSERT_TRUE(ini.UpdateFile()) << ini.WriteError();
    // The link is still a link after the save; the new text went to its target.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.ini"));
    EXPECT_EQ(ReadFile(folder / "real" / "a.ini"), "[S]\nA=2\n");
}

TEST_F(IniFileOnDisk, MissingFileIsCreatedOnlyByAWrite) {
    const auto path = folder / "new.ini";
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "A", "d"), "d");
    // Nothing has been written, so UpdateFile succeeds without creating the file.
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(std::filesystem::exists(path));
    ini.WriteString("S", "A", "1");
    ASSERT_TRUE(ini.UpdateFile());
    // A file created from nothing gets "\r\n" line ends, as in the empty-file edit row.
    EXPECT_EQ(ReadFile(path), "[S]\r\nA=1\r\n");
}

// A file with a UTF-16 byte-order mark is read as text, as the profile functions read it; a write
// keeps its encoding and byte order, and characters beyond ASCII come through both ways.
TEST_F(IniFileOnDisk, Utf16FilesAreReadAndWrittenInUtf16) {
    // Encodes UTF-16 code units after a byte-order mark; big-endian puts the high byte of each
    // unit first, little-endian the low byte.
    const auto encode = [](std::u16string_view text, bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t unit : text) {
            const char high = char(unit >> 8), low = char(unit & 0xFF);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return bytes;
    };
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const auto path = folder / "u16.ini";
        // The character beyond U+FFFF is stored as a surrogate pair in the u"" literal, so
        // decoding has to join two units.
        WriteFile(path, encode(u"[S]\r\nA=\u00e9t\u00e9 \U0001F600\r\n", bigEndian));
        IniFile ini(path);
        // Values read back as UTF-8, and the section and key names match without regard to case.
        EXPECT_EQ(ini.ReadString("s", "a", ""), "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");
        ini.WriteString("S", "B", "2");
        ASSERT_TRUE(ini.UpdateFile());
        // The added line keeps the file's "\r\n" line end, its byte order and its byte-order mark.
        EXPECT_EQ(ReadFile(path), encode(u"[S]\r\nA=\u00e9t\u00e9 \U0001F600\r\nB=2\r\n", bigEndian));
    }
    // An odd last byte and a lone surrogate are no reason to refuse the file.
    const auto path = folder / "odd.ini";
    // The length is given explicitly because the bytes contain NULs that would cut a plain literal
    // short.
    WriteFile(path, std::string("\xFF\xFE[\0S\0]\0\n\0K\0=\0\x00\xD8\n\0x", 19));
    IniFile ini(path);
    EXPECT_TRUE(ini.LoadError().empty());
    EXPECT_EQ(ini.ReadString("S", "K", ""), "\xEF\xBF\xBD");
}

TEST_F(IniFileOnDisk, ReadOnlyFileIsRefusedAndKept) {
    // Root can write files that have no write permission, so the refusal cannot be staged.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    const auto path = folder / "ro.ini";
    WriteFile(path, "[S]\nA=1\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    IniFile ini(path);
    ini.WriteString("S", "A", "2");
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_FALSE(ini.WriteError().empty());
    // The refused save leaves the old text on disk.
    EXPECT_EQ(ReadFile(path), "[S]\nA=1\n");
}

TEST_F(IniFileOnDisk, FileInAReadOnlyFolderIsRewrittenInPlace) {
    // Root ignores folder modes, so the locked folder would not force the fall-back.
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    std::filesystem::create_directory(folder / "locked");
    const auto path = folder / "locked" / "a.ini";
    WriteFile(path, "[S]\nA=1\n");
    // 0555 lets no new entry be made in the folder, so a save through a new file there cannot
    // succeed; the file itself stays writable.
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0555), 0);
    IniFile ini(path);
    ini.WriteString("S", "A", "2");
    EXPECT_TRUE(ini.UpdateFile()) << ini.WriteError();
    EXPECT_EQ(ReadFile(path), "[S]\nA=2\n");
}

TEST_F(IniFileOnDisk, UnreadableFilesAreNeverOverwritten) {
    // A folder in place of the file, and a file beyond the size limit (sparse, so the test stays small).
    std::filesystem::create_directory(folder / "dir.ini");
    const auto big = folder / "big.ini";
    WriteFile(big, "[S]\nA=1\n");
    // One byte over kMaxFileSize; resize_file extends the file with a hole instead of written
    // data.
    std::filesystem::resize_file(big, IniFile::kMaxFileSize + 1);

    for (const auto &path : {folder / "dir.ini", big}) {
        // Default-constructed so that Load's own return value and LoadError can be checked.
        IniFile ini;
        EXPECT_FALSE(ini.Load(path)) << path;
        EXPECT_FALSE(ini.LoadError().empty());
        EXPECT_EQ(ini.ReadString("S", "A", "d"), "d");
        ini.WriteString("S", "A", "2");
        // After a failed load the save is refused, so neither path is overwritten by a file
        // holding only the new key.
        EXPECT_FALSE(ini.UpdateFile());
    }
    // The size is unchanged, so the oversized file was not rewritten.
    EXPECT_EQ(std::filesystem::file_size(big), IniFile::kMaxFileSize + 1);
}

TEST(IniFileHostile, LargeAndStrangeInputStaysBounded) {
    // One long line, many sections, many keys in one section, bytes of every value.
    std::string text(1 << 20, 'x');
    text += "\n";
    for (int i = 0; i < 20000; ++i)
        text += "[S" + std::to_string(i) + "]\n";
    text += "[Big]\n";
    for (int i = 0; i < 100000; ++i)
        text += "K" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    for (int c = 0; c < 256; ++c)
        text += std::string(1, static_cast<char>(c)) + "=v\n";

    IniFile ini = IniFile::FromText(text);
    // The count is 20,000 "[S<i>]" sections plus [Big]; the 256 lines with one-byte names add no
    // section.
    EXPECT_EQ(ini.ReadSections().size(), 20001u);
    EXPECT_EQ(ini.ReadString("big", "k99999", ""), "99999");
    // Each of the 300 rounds adds a key, deletes K<i> and then reads K<i+1>, so lookups must stay
    // correct after every single edit.
    for (int i = 0; i < 300; ++i) { // the pattern of the registration tool: reads and writes interleaved
        ini.WriteString("Big", "New" + std::to_string(i), "v");
        ini.DeleteKey("Big", "K" + std::to_string(i));
        EXPECT_EQ(ini.ReadString("Big", "K" + std::to_string(i + 1), ""), std::to_string(i + 1));
    }
    EXPECT_EQ(ini.ReadString("BIG", "New299", ""), "v");
}

// Names that all fell into one probe run of the old unkeyed index (see ini_bench for what they cost): as
// sections and as keys, in any case, each is found with its own value, written, deleted and enumerated.
TEST(IniFileHostile, NamesCollidingUnderAnUnkeyedHashAreEachFound) {
    // The assert makes a short supply of generated names fail here instead of in the lookups
    // below.
    const std::vector<std::string> names = testing_support::FnvCollidingNames(2000);
    ASSERT_EQ(names.size(), 2000u);
    std::string sections, keys = "[One]\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
        sections += "[" + names[i] + "]\nK=" + std::to_string(i) + "\n";
        keys += names[i] + "=" + std::to_string(i) + "\n";
    }
    // A repeat of names[7] with another value; the checks below must still read 7 from its first
    // section.
    sections += "[" + names[7] + "]\nK=second\n"; // the first section of a name wins
    IniFile bySection = IniFile::FromText(sections), byKey = IniFile::FromText(keys);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string upper = names[i];
        // Upper-case lookups exercise case-insensitive matching on names that all collided in the
        // old index.
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(bySection.ReadInteger(upper, "K", -1), static_cast<int>(i));
        EXPECT_EQ(byKey.ReadInteger("one", upper, -1), static_cast<int>(i));
    }
    EXPECT_EQ(bySection.ReadSections().size(), names.size());
    // Keys come back in file order with their original spelling, so the list equals the generated
    // names.
    EXPECT_EQ(byKey.ReadSection("One"), names);
    // Even indices are removed, so the loop below expects exactly the odd ones to remain.
    for (std::size_t i = 0; i < names.size(); i += 2) {
        byKey.DeleteKey("One", names[i]);
        bySection.EraseSection(names[i]);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(byKey.ValueExists("One", names[i]), i % 2 == 1) << i;
        EXPECT_EQ(bySection.SectionExists(names[i]), i % 2 == 1) << i;
    }
    // names[7] is odd, so it survives; its first section still wins over the later "second".
    EXPECT_EQ(bySection.ReadString(names[7], "K", ""), "7");
}

} // namespace
} // namespace platform

// The shared record layer: the bounded cursor, the OMF framing and the CDB field splitting.
#include <fstream>
#include <iterator>

#include "OmfWriter.h"
#include "app/debuginfo/ByteCursor.h"
#include "app/debuginfo/CdbText.h"
#include "app/debuginfo/OmfRecords.h"
#include "test_support.h"

namespace records_test {

namespace {

// Unit tests for the record layer that the readers share: ByteCursor's bounded little-endian
// reads, OmfRecordWalker's framing of OMF records and their checksums, TranslatorPath's extraction
// of the quoted source path, and the CDB text helpers SplitAt, LeadingNumber and HexNumber.
// FileBytes loads an SDCC fixture whole, so the walker can be checked against real object files as
// well as against OmfWriter output. Most tests are table-driven and check both the returned values
// and the truncated flags that mark a read past the end.
std::vector<std::uint8_t> FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A read that needs more bytes than remain yields 0, or an empty name, and sets the truncated
// flag, which stays set.
TEST(ByteCursor, ReadsLittleEndianAndStopsAtTheEnd) {
    const std::vector<std::uint8_t> bytes{0x34, 0x12, 0x56, 0x34, 0x12, 0x03, 'a', 'b'};
    ByteCursor c(bytes);
    EXPECT_EQ(c.le16(), 0x1234);
    EXPECT_EQ(c.le24(), 0x123456u);
    EXPECT_FALSE(c.truncated());
    EXPECT_EQ(c.name(), ""); // length 3, only 2 characters left
    EXPECT_TRUE(c.truncated());
    // The failed name read consumed the remaining bytes, leaving the cursor at its end.
    EXPECT_TRUE(c.atEnd());
    EXPECT_EQ(c.le32(), 0u);
}

// take(n) gives a sub-cursor over the next n bytes. Overrunning the sub-cursor marks only the
// sub-cursor, while asking the parent for more than it holds returns what is left and marks the
// parent.
TEST(ByteCursor, TakeBoundsASubCursor) {
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    ByteCursor c(bytes);
    ByteCursor sub = c.take(2);
    EXPECT_EQ(sub.size(), 2u);
    EXPECT_EQ(sub.u8(), 1);
    EXPECT_EQ(sub.u8(), 2);
    EXPECT_EQ(sub.u8(), 0);
    EXPECT_TRUE(sub.truncated());
    EXPECT_FALSE(c.truncated());
    ByteCursor rest = c.take(5);
    EXPECT_EQ(rest.size(), 1u);
    EXPECT_TRUE(c.truncated());
}

// A record is a type byte, a header of three bytes in total, and Length further bytes whose last
// is a checksum. All 3 + Length bytes must sum to 0 modulo 256, and Content excludes the checksum.
TEST(OmfRecords, SdccObjectFilesFrameIntoValidRecords) {
    for (const char *name : {"single/single.omf", "multi/main.omf"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> file = FileBytes(FixturePath(name));
        OmfRecordWalker walker(file);
        OmfRecord r;
        std::size_t records = 0;
        std::uint8_t last = 0;
        while (walker.next(r)) {
            std::uint8_t sum = 0;
            for (std::size_t i = r.Start; i < r.Start + 3 + r.Length; ++i)
                sum = std::uint8_t(sum + file[i]);
            EXPECT_EQ(sum, 0) << "record at " << r.Start;
            EXPECT_EQ(r.Content.size(), r.Length - 1u);
            ++records;
            last = r.Type;
        }
        EXPECT_FALSE(walker.truncated());
        // A clean walk stops exactly at the end of the file, with no truncation.
        EXPECT_EQ(walker.pos(), file.size());
        EXPECT_GT(records, 10u);
        EXPECT_EQ(file[0], 0x02); // module header first
        EXPECT_EQ(last, 0x04);    // module end last
    }
}

TEST(OmfRecords, WriterRecordsCarryValidChecksums) {
    OmfWriter w;
    w.translatorPath("C51", "C:\\X\\MAIN.C").moduleHeader("MAIN").content(0x100, {1, 2, 3}).moduleEnd("MAIN");
    OmfRecordWalker walker(w.bytes());
    OmfRecord r;
    std::vector<std::uint8_t> types;
    while (walker.next(r)) {
        std::uint8_t sum = 0;
        for (std::size_t i = r.Start; i < r.Start + 3 + r.Length; ++i)
            sum = std::uint8_t(sum + w.bytes()[i]);
        EXPECT_EQ(sum, 0);
        types.push_back(r.Type);
    }
    // Records come back in the order they were written.
    EXPECT_EQ(types, (std::vector<std::uint8_t>{0x70, 0x02, 0x06, 0x04}));
}

TEST(OmfRecords, RecordPastTheEndStopsTheWalk) {
    // Each case has either an incomplete three-byte header or a length that runs past the end of
    // the bytes.
    const std::vector<std::uint8_t> cases[] = {
        {0x70}, {0x70, 0x05}, {0x70, 0x05, 0x00, 1, 2}, {0x02, 0xFF, 0xFF}};
    for (const auto &bytes : cases) {
        OmfRecordWalker walker(bytes);
        OmfRecord r;
        EXPECT_FALSE(walker.next(r));
        EXPECT_TRUE(walker.truncated());
    }
    const std::vector<std::uint8_t> empty{0x70, 0x00, 0x00}; // L = 0: no content, no checksum
    OmfRecordWalker walker(empty);
    OmfRecord r;
    EXPECT_TRUE(walker.next(r));
    EXPECT_EQ(r.Content.size(), 0u);
    // After the zero-length record the walk ends at the end of the bytes, which is not counted as
    // truncation.
    EXPECT_FALSE(walker.next(r));
    EXPECT_FALSE(walker.truncated());
}

TEST(OmfRecords, TranslatorPathTable) {
    struct Case {
        std::vector<std::uint8_t> content;
        std::string path;
    } cases[] = {
        {{0, 1, 'C', '5', '1', ' ', '"', 'a', '.', 'c', '"', 'x'}, "a.c"},
        {{0, 1, 'A', '5', '1', ' ', '"', 'b', '.', 'a'}, "b.a"}, // no closing quote: to the end
        {{0, 0, 9, 9, 'C', '5', '1', ' ', '"', 'c', '"'}, "c"},  // second byte 0: two bytes later
        {{0, 1, 'X', '5', '1', ' ', '"', 'a', '"'}, ""},         // not a C51 or A51 record
        {{0, 1, 'C', '5', '1', ' ', '"', '"'}, ""},
        {{}, ""},
    };
    // Only C51 and A51 translators yield a path, which is taken from after the opening quote up to
    // the closing quote or the end.
    for (const auto &c : cases)
        EXPECT_EQ(TranslatorPath(c.content), c.path);
}

TEST(CdbText, SplitAtTable) {
    struct Case {
        std::string text;
        char sep;
        std::string head, rest;
    } cases[] = {
        {"main$0_0$0", '$', "main", "0_0$0"},
        {"SC:U", '}', "SC:", "SC:U"}, // missing: head without its last character, text unchanged
        {"SC:U", ':', "SC", "U"},
        {"ab:", ':', "ab", "ab:"}, // separator as last character counts as missing
        {"", '$', "", ""},
        {"$x", '$', "", "x"},
    };
    // SplitAt returns the text before the separator and advances the view past it.
    for (const auto &c : cases) {
        std::string_view text = c.text;
        EXPECT_EQ(SplitAt(text, c.sep), c.head) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(CdbText, NumberTable) {
    struct Case {
        std::string text;
        bool ok;
        std::uint32_t value;
    } cases[] = {{"12", true, 12}, {"1_0", true, 1}, {"3d", true, 3},
                 {"", false, 0},   {"x1", false, 0}, {"99999999999999", true, 0xFFFFFFFFu}};
    for (const auto &c : cases) {
        std::uint32_t v = 0;
        // LeadingNumber reads the leading decimal digits, stops at the first non-digit, fails when
        // there is none, and saturates at 0xFFFFFFFF.
        EXPECT_EQ(LeadingNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    std::uint32_t v = 0;
    EXPECT_TRUE(HexNumber("1B", v));
    EXPECT_EQ(v, 0x1Bu);
    EXPECT_TRUE(HexNumber("8c8a", v));
    EXPECT_EQ(v, 0x8C8Au);
    EXPECT_FALSE(HexNumber("", v));
    EXPECT_FALSE(HexNumber("1G", v));
    // HexNumber needs one to eight hex digits and no other characters, so a nine-digit string
    // fails.
    EXPECT_FALSE(HexNumber("123456789", v));
}

} // namespace

} // namespace records_test

// Numbers typed into the dialogs and how they are shown back.
#include "agsi/dialogs.h"
#include "agsi/numberentry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace numberentry_test {

namespace {

using agsi::NumberEntry;

// The largest values accepted for a byte, a word and a three-byte field, passed as
// ReadNumberEntry's limit.
constexpr uint32_t Byte = 0xFF, Word = 0xFFFF, TriByte = 0xFFFFFF;

// One expected reading; value is compared only when status is Valid, so the 0 in the other rows is
// never checked.
struct Case {
    std::string text;
    uint32_t limit;
    NumberEntry::Status status;
    uint32_t value;
};

TEST(ReadNumberEntry, ReadsEveryNotation) {
    // Garbage yields Invalid, while a readable number above the limit yields OutOfRange, even when
    // its digits would run past 32 bits.
    const Case cases[] = {
        // 18 in every notation
        {"00010010b", Byte, NumberEntry::Valid, 18},
        {"00010010B", Byte, NumberEntry::Valid, 18},
        {"22o", Byte, NumberEntry::Valid, 18},
        {"22O", Byte, NumberEntry::Valid, 18},
        {"18", Byte, NumberEntry::Valid, 18},
        {"0x12", Byte, NumberEntry::Valid, 18},
        {"0X12", Byte, NumberEntry::Valid, 18},
        {"12h", Byte, NumberEntry::Valid, 18},
        {"12H", Byte, NumberEntry::Valid, 18},
        // Whatever stands before an x in second place counts as the 0 of "0x".
        {"1x12", Byte, NumberEntry::Valid, 0x12},
        {"xx12", Byte, NumberEntry::Valid, 0x12},
        {"0b", Byte, NumberEntry::Valid, 0},
        {"0", Byte, NumberEntry::Valid, 0},
        {"0o", Byte, NumberEntry::Valid, 0},
        {"0xff", Byte, NumberEntry::Valid, 0xFF},
        {"0FFh", Byte, NumberEntry::Valid, 0xFF},
        {"0xb", Byte, NumberEntry::Valid, 0xB},
        // A letter inside passes the character check; the number is read up to it.
        {"1o7o", Byte, NumberEntry::Valid, 1},
        {"12xh", Byte, NumberEntry::Valid, 0x12},
        {"0x1x2", Byte, NumberEntry::Valid, 1},
        // Garbage
        {"", Byte, NumberEntry::Invalid, 0},
        {"b", Byte, NumberEntry::Invalid, 0},
        {"x12", Byte, NumberEntry::Invalid, 0},
        {"12H3", Byte, NumberEntry::Invalid, 0},
        {"1A", Byte, NumberEntry::Invalid, 0},
        {"0x", Byte, NumberEntry::Invalid, 0},
        {"h", Byte, NumberEntry::Invalid, 0},
        {"o", Byte, NumberEntry::Invalid, 0},
        {"12b", Byte, NumberEntry::Invalid, 0},
        {"18o", Byte, NumberEntry::Invalid, 0},
        {"0xg", Byte, NumberEntry::Invalid, 0},
        {" 12", Byte, NumberEntry::Invalid, 0},
        {"-1", Byte, NumberEntry::Invalid, 0},
        {"+1", Byte, NumberEntry::Invalid, 0},
        {"1.5", Byte, NumberEntry::Invalid, 0},
        {std::string("1\0"
                     "2",
                     3),
         Byte, NumberEntry::Invalid, 0},
        {"\xc3\xa9", Byte, NumberEntry::Invalid, 0},
        // Limits
        {"255", Byte, NumberEntry::Valid, 255},
        {"256", Byte, NumberEntry::OutOfRange, 0},
        {"0x100", Byte, NumberEntry::OutOfRange, 0},
        {"111111111b", Byte, NumberEntry::OutOfRange, 0},
        {"0xFFFF", Word, NumberEntry::Valid, 0xFFFF},
        {"65536", Word, NumberEntry::OutOfRange, 0},
        {"0xFFFFFF", TriByte, NumberEntry::Valid, 0xFFFFFF},
        {"0x1000000", TriByte, NumberEntry::OutOfRange, 0},
        // Far beyond 32 bits: out of range, never wrapped round into range.
        {"12345678901", TriByte, NumberEntry::OutOfRange, 0},
        {"4294967296", TriByte, NumberEntry::OutOfRange, 0},
        {"0x100000000", TriByte, NumberEntry::OutOfRange, 0},
        {"777777777777o", TriByte, NumberEntry::OutOfRange, 0},
        {std::string(40, '1') + "b", TriByte, NumberEntry::OutOfRange, 0},
        {"00000000000000000000000000000000000007", Byte, NumberEntry::Valid, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        // The limit decides OutOfRange: 255 is Valid under Byte and 256 is not, and 0xFFFF is
        // Valid under Word while 65536 is not.
        const NumberEntry e = agsi::ReadNumberEntry(c.text, c.limit);
        EXPECT_EQ(e.status, c.status);
        if (c.status == NumberEntry::Valid) {
            EXPECT_EQ(e.value, c.value);
        }
    }
}

TEST(ReadNumberEntry, ReadsOnlyTheFirst99Characters) {
    // The b beyond character 99 is not seen: this is the decimal number 1...
    std::string text = std::string(98, '0') + "1b";
    // 98 zeros and a 1 fill the 99 characters that are read; the b is the hundredth character and
    // is ignored, leaving decimal 1.
    EXPECT_EQ(agsi::ReadNumberEntry(text, Byte).status, NumberEntry::Valid);
    EXPECT_EQ(agsi::ReadNumberEntry(text, Byte).value, 1u);
    // ...and here the h that would make it hexadecimal lies beyond the limit.
    text = std::string(99, '1') + "h";
    // Read as 99 decimal ones, the number is far beyond 0xFF, so the result is OutOfRange rather
    // than a wrapped value.
    EXPECT_EQ(agsi::ReadNumberEntry(text, Byte).status, NumberEntry::OutOfRange);
    // A text of 100000 sevens is still OutOfRange under TriByte and does not wrap back into range.
    EXPECT_EQ(agsi::ReadNumberEntry(std::string(100000, '7'), TriByte).status, NumberEntry::OutOfRange);
}

// Each value is shown with 0x, upper-case digits and leading zeros to 2, 4 or 6 digits for byte,
// word and three-byte values.
TEST(Format, ShowsUpperCaseHexWithItsWidth) {
    EXPECT_EQ(agsi::FormatByte(0x0A), "0x0A");
    EXPECT_EQ(agsi::FormatByte(0xFF), "0xFF");
    EXPECT_EQ(agsi::FormatWord(0x12), "0x0012");
    EXPECT_EQ(agsi::FormatWord(0xBEEF), "0xBEEF");
    EXPECT_EQ(agsi::FormatTriByte(0x1234), "0x001234");
    EXPECT_EQ(agsi::FormatTriByte(0xFFFFFF), "0xFFFFFF");
}

// The dialogs' entry helpers: the value shown back normalised, or a box and the previous value again.
struct Field : agsi::EditField {
    std::string text;
    // Text and SetText work on this string, so a test sets what the user typed and reads back what
    // the helper wrote into the field.
    std::string Text() const override { return text; }
    void SetText(const std::string &t) override { text = t; }
};

// Each message box the helpers raise is recorded as caption|text, and Beeps counts the beep calls.
std::vector<std::string> Boxes;
int Beeps = 0;
// The first toolkit member is left null; the second is the beep and the third shows a box with
// caption and text, both recorded above.
const agsi::DialogToolkit RecordingToolkit = {
    nullptr, [] { ++Beeps; },
    [](const char *caption, const char *text) { Boxes.push_back(std::string(caption) + "|" + text); }};

class EntryHelpers : public ::testing::Test {
  protected:
    // The recording toolkit is installed before each test and removed after it, so a later test
    // that installs none sees no toolkit.
    void SetUp() override {
        Boxes.clear();
        Beeps = 0;
        agsi::InstallDialogToolkit(&RecordingToolkit);
    }
    void TearDown() override { agsi::InstallDialogToolkit(nullptr); }
};

TEST_F(EntryHelpers, ShowTheValueBackOrRestoreThePreviousOne) {
    // Per case: the parse helper, the typed text, the previous value, the expected return, the
    // field's text afterwards, and the expected box caption, or null when the entry is accepted.
    const struct {
        int32_t (*parse)(agsi::EditField &, uint32_t);
        const char *typed;
        uint32_t previous;
        int32_t result;
        const char *shown;
        const char *box;
    } cases[] = {
        {agsi::ParseByteEntry, "18", 0x34, 18, "0x12", nullptr},
        {agsi::ParseByteEntry, "00010010b", 0x34, 18, "0x12", nullptr},
        {agsi::ParseByteEntry, "256", 0x34, -1, "0x34", "Out of range"},
        {agsi::ParseByteEntry, "zz", 0x34, -1, "0x34", "Invalid number"},
        {agsi::ParseByteEntry, "", 0x05, -1, "0x05", "Invalid number"},
        {agsi::ParseWordEntry, "0xFFFF", 0, 0xFFFF, "0xFFFF", nullptr},
        {agsi::ParseWordEntry, "1234h", 0, 0x1234, "0x1234", nullptr},
        {agsi::ParseWordEntry, "65536", 0xABC, -1, "0x0ABC", "Out of range"},
        {agsi::ParseTriByteEntry, "16", 0, 16, "0x000010", nullptr},
        {agsi::ParseTriByteEntry, "0x1000000", 0x123, -1, "0x000123", "Out of range"},
        {agsi::ParseTriByteEntry, "99999999999999999999999", 0, -1, "0x000000", "Out of range"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Boxes and Beeps are cleared for every case, because the fixture clears them only once
        // per test.
        Boxes.clear();
        Beeps = 0;
        Field field;
        field.text = c.typed;
        // A helper returns the value on success and -1 on failure: "256" with previous 0x34
        // returns -1 and puts "0x34" back, while "18" returns 18 and shows "0x12".
        EXPECT_EQ(c.parse(field, c.previous), c.result);
        EXPECT_EQ(field.text, c.shown);
        // A rejected entry raises exactly one box and one beep; only the caption before the '|' is
        // compared here.
        if (c.box) {
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].substr(0, Boxes[0].find('|')), c.box);
            EXPECT_EQ(Beeps, 1);
        } else {
            EXPECT_TRUE(Boxes.empty());
            EXPECT_EQ(Beeps, 0);
        }
    }
}

TEST_F(EntryHelpers, UseTheSystemsOwnMessageTexts) {
    Field field;
    // x12 is read as invalid and 300 exceeds a byte, giving one box of each kind, in that order.
    field.text = "x12";
    agsi::ParseByteEntry(field, 0);
    field.text = "300";
    agsi::ParseByteEntry(field, 0);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0],
              "Invalid number|You have entered an invalid number!\nThe previous value will be "
              "restored.\nExamples:\n"
              "Binary number: 00010010b\nBinary number: 00010010B\nOctal number: 22o\nOctal number: 22O\n"
              "Decimal number: 18\nHex number: 0x12\nHex number: 0X12\nHex number: 12h\nHex number: 12H\n");
    // The out-of-range text carries no examples, only the message and a trailing newline.
    EXPECT_EQ(Boxes[1], "Out of range|You have entered a number that is out of range!\n");
}

TEST(EntryHelpersWithoutToolkit, RestoreSilently) {
    // With no toolkit installed there is nowhere to show a box or beep, yet the helper still
    // returns -1 and restores the previous value, formatted.
    agsi::InstallDialogToolkit(nullptr);
    Field field;
    field.text = "garbage";
    EXPECT_EQ(agsi::ParseByteEntry(field, 7), -1);
    EXPECT_EQ(field.text, "0x07");
}

} // namespace

} // namespace numberentry_test

// The Value and Type texts of the watch windows.
#include <cstring>

#include "app/debuginfo/WatchText.h"
#include "app/model/vars.h"
#include "test_support.h"

namespace {

// Copies the float's four bytes into an integer with memcpy, so each case can be written either as
// a float literal or as a raw bit pattern.
std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// A value that rounds up to the next power of ten moves into the exponent (9.9999999 becomes
// 1.000000E+1). The sign bit alone prints as plain zero. The smallest bit pattern is printed as a
// number rather than flushed to zero.
TEST(WatchText, FloatsInTheWatchForm) {
    struct Case {
        std::uint32_t bits;
        const char *text;
    } cases[] = {
        {Bits(1.5f), "1.500000E+0"},
        {Bits(0.001f), "1.000000E-3"},
        {Bits(0.0f), "0.000000E+0"},
        {0x80000000u, "0.000000E+0"},
        {Bits(-2.5e12f), "-2.500000E+12"},
        {Bits(9.9999999f), "1.000000E+1"},
        {0x7F800000u, "INF"},
        {0xFF800000u, "-INF"},
        {0x7FC00000u, "NAN"},
        {0xFFC00001u, "-NAN"},
        {0x00000001u, "1.401298E-45"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WatchFloatText(c.bits), c.text) << std::hex << c.bits;
    // The second argument replaces the decimal point, here with a comma.
    EXPECT_EQ(WatchFloatText(Bits(1.5f), ','), "1,500000E+0");
}

// Integers and characters follow the display format, but a bit always reads TRUE or FALSE whatever
// the format, and any nonzero value such as 0xFFFF is TRUE.
TEST(WatchText, DefaultWindowValues) {
    struct Case {
        std::uint8_t code;
        WatchValue value;
        std::uint8_t format;
        const char *text;
    } cases[] = {
        {T_UCHAR, {WV_BYTE, 0x41}, AS_DEFAULT, "65 'A'"},
        {T_UCHAR, {WV_BYTE, 0x41}, AS_HEX, "0x41 'A'"},
        {T_UCHAR, {WV_BYTE, 0x41}, AS_BIN, "01000001B 'A'"},
        {T_SCHAR, {WV_BYTE, 0xFF}, AS_DEFAULT, "-1 '\xFF'"}, // Latin-1 characters show themselves
        {T_UCHAR, {WV_BYTE, 0xE9}, AS_HEX, "0xE9 '\xE9'"},
        {T_UCHAR, {WV_BYTE, 0x85}, AS_DEFAULT, "133 '.'"}, // Latin-1's control characters do not
        {T_UCHAR, {WV_BYTE, 0x0A}, AS_DEFAULT, "10 '.'"},  // control characters show as "."
        {T_UCHAR, {WV_BYTE, 0x00}, AS_DEFAULT, "0 '.'"},
        {T_SINT, {WV_WORD, 0x8000}, AS_DEFAULT, "-32768"},
        {T_UINT, {WV_WORD, 0x8000}, AS_BIN, "1000000000000000B"},
        {T_SLONG, {WV_LONG, 0xFFFFFFFE}, AS_DEFAULT, "-2"},
        {T_ULONG, {WV_LONG, 0xFFFFFFFE}, AS_HEX, "0xFFFFFFFE"},
        {T_VOID, {WV_LONG, 7}, AS_DEFAULT, "7"},
        {T_BIT, {WV_BOOLEAN, 0xFFFF}, AS_HEX, "TRUE"},
        {T_BIT, {WV_BOOLEAN, 0}, AS_DEFAULT, "FALSE"},
        {T_UINT, {}, AS_DEFAULT, "?"}, // nothing could be read
    };
    for (const Case &c : cases) {
        WatchType row;
        row.TypeCode = c.code;
        row.Value = c.value;
        row.DisplayFormat = c.format;
        // The type code and format are streamed on failure so that the failing case can be
        // identified.
        EXPECT_EQ(WatchValueText(row), c.text) << int(c.code) << "/" << int(c.format);
    }
}

// Tests that fill the global debug tables run under the DebugInfoTest fixture.
class WatchTypes : public DebugInfoTest {};

TEST_F(WatchTypes, TypeTextsAndBrokenTables) {
    // In each pointer entry, the first field is the pointer's size in bytes and the third is the
    // index of the type pointed to. Entry 2 points to itself.
    DebugPointerTypes = {{2, T_POINTERS, 1, MS_XDATA},
                         {1, T_SINT, 0, MS_DATA},
                         {3, T_POINTERS, 2, MS_GENERIC},
                         {5, T_UCHAR, 0, MS_GENERIC}};
    // Array entries give an element count, an element type and its index. Entries 2 and 3 both
    // lead back to entry 2, which forms a loop.
    DebugArrayTypes = {{4, T_ARRAYS, 1}, {8, T_UCHAR, 0}, {2, T_ARRAYS, 2}, {2, T_ARRAYS, 2}};
    // A structure with an empty name is shown as the bare word "struct".
    DebugStructTypes = {{6, "point", 0}, {2, "", 0}};
    DebugMemberLists = {{0, {}}};
    // Entry 0 points to entry 1 (signed int) and adds its own star, giving two stars in all.
    EXPECT_EQ(WatchTypeText(T_POINTERS, 0), "**signed int");
    // Entry 0 counts 4 elements of entry 1, which has 8 unsigned chars, so the dimensions come out
    // outermost first.
    EXPECT_EQ(WatchTypeText(T_ARRAYS, 0), "[4][8]unsigned char");
    EXPECT_EQ(WatchTypeText(T_STRUCTURE, 0), "point");
    EXPECT_EQ(WatchTypeText(T_STRUCTURE, 1), "struct");
    EXPECT_EQ(WatchTypeText(T_ULONG, 0), "unsigned long int");
    EXPECT_EQ(WatchTypeText(T_VOID, 0), "void");
    // An index past the end of a table gives "?" instead of reading out of bounds.
    EXPECT_EQ(WatchTypeText(T_ARRAYS, 99), "?");
    // A pointer to itself and an array of itself end after the depth limit.
    EXPECT_EQ(WatchTypeText(T_POINTERS, 2).substr(0, 4), "****");
    EXPECT_EQ(WatchTypeText(T_POINTERS, 2).substr(WatchTypeText(T_POINTERS, 2).size() - 3), "...");
    EXPECT_NE(WatchTypeText(T_ARRAYS, 3).find("..."), std::string::npos);

    WatchType row;
    row.TypeCode = T_POINTERS;
    row.TypeIndex = 3; // a pointer of 5 bytes
    row.Value = {WV_LONG, 1};
    // Entry 3 declares 5 bytes, a size the value text does not show, so it falls back to "?".
    EXPECT_EQ(WatchValueText(row), "?");
    row.TypeIndex = 1;
    // A 1-byte pointer prints two hex digits, and the 2-byte pointer below prints four.
    EXPECT_EQ(WatchValueText(row), "0x01");
    row.TypeIndex = 0;
    row.Value = {WV_LONG, 0xABCD};
    EXPECT_EQ(WatchValueText(row), "0xABCD");
    row.TypeCode = T_STRUCTURE;
    row.TypeIndex = 7;
    EXPECT_EQ(WatchValueText(row), "?");
    // A structure index outside the table can be neither shown nor unfolded.
    EXPECT_FALSE(WatchTypeUnfolds(T_STRUCTURE, 7));
}

// A bit row's Address text is a bit address (the byte that holds the bit and the bit number) whatever
// its space; its Memory text names the row's own space.
TEST_F(WatchTypes, BitRowsShowABitAddressAndTheirOwnSpace) {
    // The bit-address and memory texts below are expected under this architecture setting.
    ProjectSettings.Architecture = ARCH_GARRET;
    struct Case {
        std::uint32_t address;
        std::uint8_t space;
        const char *addressText;
        const char *memory;
    } cases[] = {
        {0x09, MS_BIT, "0x21.1", "BIT"},           {0x8C, MS_BIT, "0x88.4", "BIT (SFR)"},
        {0x09, MS_DATA, "0x21.1", "DATA"},         {0x8C, MS_DATA, "0x88.4", "DATA (SFR)"},
        {0x09, MS_IDATA, "0x21.1", "IDATA"},       {0x09, MS_XDATA, "0x21.1", "XDATA"},
        {0x09, MS_PDATA, "0x21.1", "PDATA"},       {0x09, MS_HDATA, "0x21.1", "HDATA"},
        {0x09, MS_BDATA, "0x21.1", "CODE"},        {0x09, MS_CODE, "0x21.1", "CODE"},
        {0x09, MS_XDATA_STACK, "0x21.1", "XDATA"}, {0x09, MS_IDATA_STACK, "0x21.1", "IDATA"},
    };
    for (const Case &c : cases) {
        WatchType row;
        row.Name = "flag";
        row.TypeCode = T_BIT;
        row.Address = c.address;
        row.Space = c.space;
        row.Value = {WV_BOOLEAN, 1};
        // One call produces the Address, Memory, Value and Type cells for the row together.
        const WatchCells cells = WatchDebugCells(row);
        // Bit 9 lies in byte 0x20 + 9/8 = 0x21, as bit 9 % 8 = 1. Bit 0x8C lies in the SFR byte
        // 0x8C & 0xF8 = 0x88, as bit 4.
        EXPECT_EQ(cells.Address, c.addressText) << std::hex << c.address << " in space " << int(c.space);
        EXPECT_EQ(cells.Memory, c.memory) << std::hex << c.address << " in space " << int(c.space);
        EXPECT_EQ(cells.Value, "TRUE");
        EXPECT_EQ(cells.Type, "bit");
    }
    // A byte at the same place takes its address from its space.
    WatchType byte;
    byte.TypeCode = T_UCHAR;
    byte.Address = 0x21;
    byte.Space = MS_DATA;
    // The same row with a byte type shows the plain address 0x21, with no bit number.
    EXPECT_EQ(WatchDebugCells(byte).Address, "0x21");
    EXPECT_EQ(WatchDebugCells(byte).Memory, "DATA");
}

} // namespace

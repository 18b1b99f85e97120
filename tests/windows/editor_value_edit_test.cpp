// The value edit: read-only until a double-click, emphasised while edited, and on leaving either
// the typed number within the range or the value shown when editing began.
#include <gtest/gtest.h>

#include "app/windows/ValueEdit.h"

namespace {

// After Show(0x5A) and a double-click, leaving accepts decimal, or hex with a 0x, $ or X prefix, a
// leading space or a "+". A trailing space, a sign, an empty or bare prefix, an exponent or
// anything above max brings back 0x5A. Leave returns true either way, and the text pads to the
// digit count: 0x5A with six digits gives "0x00005A".
TEST(ValueEdit, LeavingTakesANumberInRangeOrBringsBackTheSavedValue) {
    struct Case {
        const char *typed;
        uint32_t max;
        int digits;
        const char *shown;
    } cases[] = {
        {"300", 0xFF, 2, "0x5A"},
        {"-1", 0xFF, 2, "0x5A"},
        {" 12", 0xFF, 2, "0x0C"},
        {"12 ", 0xFF, 2, "0x5A"},
        {"", 0xFF, 2, "0x5A"},
        {"0x", 0xFF, 2, "0x5A"},
        {"0x7", 0xFF, 2, "0x07"},
        {"$1f", 0xFF, 2, "0x1F"},
        {"X1F", 0xFF, 2, "0x1F"},
        {"255", 0xFF, 2, "0xFF"},
        {"256", 0xFF, 2, "0x5A"},
        {"+0", 0xFF, 2, "0x00"},
        {"1e3", 0xFF, 2, "0x5A"},
        {"70000", 0xFFFF, 4, "0x005A"},
        {"65535", 0xFFFF, 4, "0xFFFF"},
        {"99999999", 0xFFFFFF, 6, "0x00005A"},
        {"$FFFFFF", 0xFFFFFF, 6, "0xFFFFFF"},
        {"0x1000000", 0xFFFFFF, 6, "0x00005A"},
    };
    for (const Case &c : cases) {
        ValueEdit edit(c.max, c.digits, 8);
        edit.Show(0x5A);
        ASSERT_TRUE(edit.DoubleClick());
        edit.Type(c.typed);
        EXPECT_TRUE(edit.Leave());
        EXPECT_EQ(edit.Text(), c.shown) << '"' << c.typed << '"';
        // The stored number must equal the parse of the shown text, so the value and the display
        // cannot drift apart.
        EXPECT_EQ(edit.Value(), ValueInRange(edit.Text(), c.max).value()) << c.typed;
    }
}

// The edit opens read-only showing 0x00. Typing is ignored, and Leave returns false when no edit
// began. A disabled edit refuses the double-click, and a second double-click during an edit
// returns false, keeping the value saved by the first.
TEST(ValueEdit, ReadOnlyUntilADoubleClickAndEmphasisedOnlyWhileEdited) {
    ValueEdit edit(0xFF, 2, 4);
    EXPECT_EQ(edit.Text(), "0x00");
    edit.Type("12");
    EXPECT_EQ(edit.Text(), "0x00") << "a read-only edit takes no text";
    EXPECT_FALSE(edit.Leave());

    edit.SetEnabled(false);
    EXPECT_FALSE(edit.DoubleClick()) << "a disabled edit stays read-only";
    EXPECT_TRUE(edit.IsReadOnly());

    edit.SetEnabled(true);
    ASSERT_TRUE(edit.DoubleClick());
    EXPECT_FALSE(edit.IsReadOnly());
    EXPECT_TRUE(edit.IsEmphasised());
    EXPECT_FALSE(edit.DoubleClick()) << "a second double-click keeps the saved value";
    edit.Type("0x10");
    EXPECT_TRUE(edit.Leave());
    EXPECT_TRUE(edit.IsReadOnly());
    EXPECT_FALSE(edit.IsEmphasised());
    EXPECT_EQ(edit.Value(), 0x10u);
}

// StartEditable makes the edit editable without emphasis, and the value it falls back to is the
// one shown then, 0x33. Bad text such as "abc" restores it, and leaving makes the edit read-only.
TEST(ValueEdit, AnEditThatStartsEditableFallsBackToItsOwnOpeningValue) {
    ValueEdit edit(0xFF, 2, 4);
    edit.Show(0x33);
    edit.StartEditable();
    EXPECT_FALSE(edit.IsEmphasised());
    edit.Type("abc");
    EXPECT_TRUE(edit.Leave());
    EXPECT_EQ(edit.Text(), "0x33");
    EXPECT_TRUE(edit.IsReadOnly()) << "once left it is read-only like the others";
}

} // namespace

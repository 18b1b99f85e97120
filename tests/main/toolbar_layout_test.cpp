// The saved tool-bar layout over a scratch settings store: what a start reads, what the
// one-second check writes, and where a restore puts the tool bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <span>
#include <string>

#include "app/main/ToolbarLayout.h"
#include "app/model/vars.h"
#include "platform/settings.h"
#include "tests/main/main_fixture.h"

namespace {

// Renders each layout as "Top,Left,Visible " in list order, so one string comparison checks all
// ten entries and a failure prints them readably; for example, {2, 11, 0} becomes "2,11,0 ".
std::string Text(std::span<const ToolBarLayoutType, ToolBarCount> layouts) {
    std::string text;
    for (const ToolBarLayoutType &layout : layouts)
        text += std::to_string(layout.Top) + "," + std::to_string(layout.Left) + "," +
                std::to_string(layout.Visible) + " ";
    return text;
}

class ToolbarLayoutTest : public ::testing::Test {
  protected:
    // Each call builds a new Settings object over the same file in the scratch directory, so the
    // helpers and the test bodies all work on one store.
    platform::Settings store() const { return platform::Settings(scratch_.dir() / "settings.ini"); }

    // Every value the store holds under the ten keys.
    int StoredValues() const {
        // Counts values rather than keys, because a first start creates the ten keys with no
        // values in them; 30 means every bar has all three values.
        int n = 0;
        const platform::Settings settings = store();
        for (int i = 0; i < ToolBarCount; ++i)
            for (const char *name : {"Top", "Left", "Visible"})
                n += settings.ValueExists(ToolBarKey(i), name) ? 1 : 0;
        return n;
    }

    // Ten tool bars in one row at distinct places, every third one hidden.
    static ToolBarLayoutList Places() {
        ToolBarLayoutList places{};
        for (int i = 0; i < ToolBarCount; ++i)
            places[i] = {2 + 30 * (i % 2), 11 + 90 * i, uint8_t(i % 3 != 0)};
        return places;
    }

    // Writes all thirty values straight into the store without going through CheckToolbarLayout,
    // so a test can start from a complete stored layout.
    void StoreComplete(const ToolBarLayoutList &places) {
        platform::Settings settings = store();
        for (int i = 0; i < ToolBarCount; ++i) {
            settings.WriteInteger(ToolBarKey(i), "Top", places[i].Top);
            settings.WriteInteger(ToolBarKey(i), "Left", places[i].Left);
            settings.WriteInteger(ToolBarKey(i), "Visible", places[i].Visible);
        }
    }

    main_test::ScratchProject scratch_;
};

TEST_F(ToolbarLayoutTest, FirstStartCreatesTheKeysAndTheFirstCheckWritesAllThirty) {
    platform::Settings settings = store();
    // With nothing stored, the load reports failure, creates the keys and leaves ToolBarLayouts
    // all zero.
    EXPECT_FALSE(LoadToolbarLayout(settings));
    for (int i = 0; i < ToolBarCount; ++i) {
        EXPECT_TRUE(settings.KeyExists(ToolBarKey(i))) << i;
    }
    EXPECT_EQ(Text(ToolBarLayouts), Text(ToolBarLayoutList{}));
    EXPECT_EQ(StoredValues(), 0);

    // A true result means the check wrote; the reload that follows shows the written layout reads
    // back whole.
    EXPECT_TRUE(CheckToolbarLayout(settings, Places()));
    EXPECT_EQ(StoredValues(), 30);
    EXPECT_EQ(Text(ToolBarLayouts), Text(Places()));
    EXPECT_TRUE(LoadToolbarLayout(settings));
    EXPECT_EQ(Text(ToolBarLayouts), Text(Places()));
}

TEST_F(ToolbarLayoutTest, ACheckWithoutChangeWritesNothing) {
    StoreComplete(Places());
    platform::Settings settings = store();
    ASSERT_TRUE(LoadToolbarLayout(settings));
    // Compares the whole file text, so even rewriting the same values would fail this test.
    const std::string before = main_test::ReadText(settings.FileName());
    EXPECT_FALSE(CheckToolbarLayout(settings, Places()));
    EXPECT_EQ(main_test::ReadText(settings.FileName()), before);
}

TEST_F(ToolbarLayoutTest, OneChangedToolBarRewritesTheWholeLayout) {
    StoreComplete(Places());
    platform::Settings settings = store();
    ASSERT_TRUE(LoadToolbarLayout(settings));
    // Bar 2 is left untouched in the list passed below, yet its stored Left is expected back. This
    // shows that one change rewrites all values, not only bar 8's.
    settings.WriteInteger(ToolBarKey(2), "Left", 7777); // changed behind the program's back
    ToolBarLayoutList current = Places();
    current[8].Visible = false; // the user hid UartToolBar
    EXPECT_TRUE(CheckToolbarLayout(settings, current));
    EXPECT_EQ(settings.ReadInteger(ToolBarKey(8), "Visible"), 0);
    EXPECT_EQ(settings.ReadInteger(ToolBarKey(2), "Left"), current[2].Left);
}

// A value that is missing or no 32-bit number: the start restores nothing, the other values land,
// and the next check writes the complete layout again.
TEST_F(ToolbarLayoutTest, AnIncompleteLayoutIsTakenAsFarAsItGoesAndRewrittenByTheNextCheck) {
    struct Case {
        const char *Name;
        int Bar;
        const char *Value;
        const char *Text; // nullptr: deleted
    };
    // Each case spoils exactly one of the thirty values: a missing value, a number beyond 32 bits,
    // text that is not a number, and an empty string.
    const Case cases[] = {
        {"Left of Bar05 deleted", 5, "Left", nullptr},
        {"Top of 10^10", 3, "Top", "10000000000"},
        {"Visible of yes", 8, "Visible", "yes"},
        {"empty Top", 0, "Top", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears the global layouts so that values left over from the previous case cannot pass as
        // loaded.
        std::fill(std::begin(ToolBarLayouts), std::end(ToolBarLayouts), ToolBarLayoutType{});
        StoreComplete(Places());
        platform::Settings settings = store();
        if (c.Text == nullptr)
            settings.DeleteValue(ToolBarKey(c.Bar), c.Value);
        else
            settings.WriteString(ToolBarKey(c.Bar), c.Value, c.Text);

        EXPECT_FALSE(LoadToolbarLayout(settings));
        ToolBarLayoutList expected = Places();
        ToolBarLayoutType &broken = expected[c.Bar];
        const std::string value = c.Value;
        // Only the spoiled field is expected as zero; for "Top of 10^10", bar 3 is expected as {0,
        // 281, 0}.
        if (value == "Top") broken.Top = 0;
        if (value == "Left") broken.Left = 0;
        if (value == "Visible") broken.Visible = 0;
        EXPECT_EQ(Text(ToolBarLayouts), Text(expected)); // the 29 others landed

        EXPECT_TRUE(CheckToolbarLayout(settings, Places()));
        // Back at 30, so the rewrite also restores a deleted value.
        EXPECT_EQ(StoredValues(), 30);
        EXPECT_TRUE(LoadToolbarLayout(settings));
        EXPECT_EQ(Text(ToolBarLayouts), Text(Places()));
    }
}

TEST_F(ToolbarLayoutTest, VisibleReadsAnyNonZeroNumberAsShown) {
    StoreComplete(Places());
    platform::Settings settings = store();
    // Stored as text, so the load must parse these values rather than just compare them with 1.
    settings.WriteString(ToolBarKey(0), "Visible", "7");
    settings.WriteString(ToolBarKey(1), "Visible", "-1");
    ASSERT_TRUE(LoadToolbarLayout(settings));
    EXPECT_TRUE(ToolBarLayouts[0].Visible);
    EXPECT_TRUE(ToolBarLayouts[1].Visible);
}

TEST_F(ToolbarLayoutTest, RestoreOrderGroupsEqualTopsIntoRowsSortedByLeft) {
    ToolBarLayoutList layouts{};
    // Row at Top 40: Mdu (Left 300), Ports (Left 5); row at Top 2: the rest, Program leftmost.
    for (int i = 0; i < ToolBarCount; ++i)
        layouts[i] = {2, 100 + 10 * i, 1};
    // Bars 0 and 1 share Top 40, and the others sit at Top 2. The order therefore runs bar 2 (Left
    // -20), bars 3 to 9 (Left 130 to 190), then bar 1 (Left 5) and bar 0 (Left 300).
    layouts[0] = {40, 300, 1};
    layouts[1] = {40, 5, 0};
    layouts[2] = {2, -20, 1};
    const std::vector<ToolBarPlacement> order = ToolBarPlacementOrder(layouts);
    ASSERT_EQ(order.size(), 10u);
    std::vector<int> indexes, rowStarts;
    for (int k = 0; k < 10; ++k) {
        indexes.push_back(order[k].Index);
        if (order[k].NewRow) rowStarts.push_back(k);
    }
    EXPECT_EQ(indexes, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 1, 0}));
    // Only the first entry of the second row is flagged; the first row's start at position 0 is
    // not.
    EXPECT_EQ(rowStarts, std::vector<int>{8});
    // Visibility travels with each bar, so hidden bar 1 lands at position 8 still hidden.
    EXPECT_FALSE(order[8].Visible);
    EXPECT_TRUE(order[9].Visible);
}

} // namespace

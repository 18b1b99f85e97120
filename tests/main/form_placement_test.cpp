// The saved place of a debug window in the project file: what is written is read back, and
// whatever a section holds ends as a place inside the area.
#include <gtest/gtest.h>

#include <string>

#include "app/main/FormPlacement.h"
#include "platform/ini_file.h"
#include "tests/main/main_fixture.h"

namespace {

// This is the placement a read falls back to for values that are missing or unreadable.
const FormPlacementType Own{0, 0, 280, 500, FS_NORMAL};

TEST(FormPlacementTest, WrittenPlacementReadsBackAndLeavesTheRestOfTheFileAlone) {
    const main_test::ScratchProject scratch;
    const std::string before = main_test::ReadText(scratch.project());
    const FormPlacementType placed{40, 25, 300, 420, FS_MINIMIZED};
    ASSERT_TRUE(SaveFormPlacement(scratch.project(), "TTraceForm", placed));
    EXPECT_EQ(LoadFormPlacement(scratch.project(), "TTraceForm", Own), placed);
    EXPECT_EQ(LoadFormPlacement(scratch.project(), "TSfrForm", Own), std::nullopt);
    const std::string after = main_test::ReadText(scratch.project());
    // Saving leaves the earlier text as an unchanged prefix and adds the new section after it.
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_NE(after.find("[TTraceForm]"), std::string::npos);

    // Saving to a missing file fails without creating it, and an empty path fails both ways.
    EXPECT_FALSE(SaveFormPlacement(scratch.dir() / "gone.vexo", "TTraceForm", placed));
    EXPECT_FALSE(std::filesystem::exists(scratch.dir() / "gone.vexo"));
    EXPECT_FALSE(SaveFormPlacement("", "TTraceForm", placed));
    EXPECT_EQ(LoadFormPlacement("", "TTraceForm", Own), std::nullopt);
}

// Hostile sections in an area of 800 x 600: the result is always a window inside the area.
TEST(FormPlacementTest, AnySectionEndsInsideTheArea) {
    struct Case {
        const char *Section;
        FormPlacementType Expected;
    };
    // Left 790 with width 300 in an 800-wide area is moved to 800 - 300 = 500. Oversized widths
    // shrink to 800, unreadable values fall back to Own, unknown states become normal, and a 1 by
    // 1 size grows to the minimum.
    const Case cases[] = {
        {"Left=10\nTop=20\nWidth=300\nHeight=400\nState=0\n", {10, 20, 300, 400, FS_NORMAL}},
        {"Left=-5000\nTop=-1\nWidth=300\nHeight=400\n", {0, 0, 300, 400, FS_NORMAL}},
        {"Left=790\nTop=590\nWidth=300\nHeight=400\n", {500, 200, 300, 400, FS_NORMAL}},
        {"Left=2147483647\nTop=10000000000\nWidth=2147483647\nHeight=-2147483648\n",
         {0, 0, 800, 60, FS_NORMAL}},
        {"Left=abc\nTop=\nWidth=yes\nHeight=0x\nState=7\n", {0, 0, 280, 500, FS_NORMAL}},
        {"Width=1\nHeight=1\nState=-1\n", {0, 0, MinFormWidth, MinFormHeight, FS_NORMAL}},
        {"State=2\n", {0, 0, 280, 500, FS_MAXIMIZED}},
        {"", {0, 0, 280, 500, FS_NORMAL}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Section);
        const platform::IniFile ini = platform::IniFile::FromText(std::string("[TTraceForm]\n") + c.Section);
        // The lower-case name still finds the [TTraceForm] section, so section lookup ignores
        // case.
        const std::optional<FormPlacementType> read = ReadFormPlacement(ini, "ttraceform", Own);
        ASSERT_TRUE(read);
        const FormPlacementType placed = ClampFormPlacement(*read, 800, 600);
        EXPECT_EQ(placed, c.Expected);
    }
}

TEST(FormPlacementTest, AnAreaSmallerThanTheWindowKeepsItsTopLeftCornerVisible) {
    // An area smaller than the window shrinks the window to the area at the origin. A zero area
    // leaves the minimum size at the origin.
    EXPECT_EQ(ClampFormPlacement({50, 50, 280, 500, FS_NORMAL}, 200, 300),
              (FormPlacementType{0, 0, 200, 300}));
    EXPECT_EQ(ClampFormPlacement({50, 50, 280, 500, FS_NORMAL}, 0, 0),
              (FormPlacementType{0, 0, MinFormWidth, MinFormHeight}));
}

} // namespace

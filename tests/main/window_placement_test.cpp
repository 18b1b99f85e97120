// Where windows without a saved place open, and where a centred window ends on a small screen.
#include <gtest/gtest.h>

#include "app/main/FormPlacement.h"

namespace {

// A window the area placed at (left, top) at its own size ends wholly inside the area.
TEST(WindowPlacementTest, AWindowWithoutASavedPlaceIsFittedIntoTheArea) {
    struct Case {
        FormPlacementType Own;
        std::int32_t AreaWidth, AreaHeight;
        FormPlacementType Expected;
    };
    const Case cases[] = {
        {{20, 20, 300, 200}, 1300, 800, {20, 20, 300, 200}},     // fits: stays as it is
        {{1100, 40, 600, 300}, 1300, 800, {700, 40, 600, 300}},  // past the right edge: moved left
        {{100, 500, 400, 500}, 1300, 800, {100, 300, 400, 500}}, // past the bottom: moved up
        {{300, 200, 900, 700}, 800, 480, {0, 0, 800, 480}},      // larger than a small area: shrunk
        {{-50, -70, 300, 200}, 800, 480, {0, 0, 300, 200}},      // above and left of the area
    };
    for (const Case &c : cases)
        EXPECT_EQ(DefaultFormPlacement("TRamForm", c.Own, c.AreaWidth, c.AreaHeight), c.Expected)
            << c.Own.Left << "," << c.Own.Top << " " << c.Own.Width << "x" << c.Own.Height;
}

TEST(WindowPlacementTest, TheSourceWindowOpensLargeEnoughToShowItsLines) {
    // 350 x 460 in an area of 1300 x 820: three fifths of the width and the full height.
    EXPECT_EQ(DefaultFormPlacement("TSourceForm", {30, 30, 350, 460}, 1300, 820),
              (FormPlacementType{30, 0, 780, 820}));
    // Its own size is kept when it is larger; the area bounds it.
    EXPECT_EQ(DefaultFormPlacement("TSourceForm", {500, 30, 900, 460}, 1000, 500),
              (FormPlacementType{100, 0, 900, 500}));
    EXPECT_EQ(DefaultFormPlacement("TSourceForm", {0, 0, 350, 460}, 700, 400),
              (FormPlacementType{0, 0, 420, 400}));
}

TEST(WindowPlacementTest, ACentredWindowIsCentredOverItsOwnerAndInsideTheScreen) {
    const FormPlacementType screen{0, 0, 1600, 1000};
    // Centred over a main window at (100, 50) of 1200 x 900.
    EXPECT_EQ(CentredFormPlacement(600, 500, {100, 50, 1200, 900}, screen),
              (FormPlacementType{400, 250, 600, 500}));
    // An owner near the screen's edge: the window is moved back on.
    EXPECT_EQ(CentredFormPlacement(600, 500, {1400, 900, 400, 300}, screen),
              (FormPlacementType{1000, 500, 600, 500}));
    // A screen of 1024 x 600 smaller than the window: shrunk to it.
    EXPECT_EQ(CentredFormPlacement(1100, 700, {0, 0, 1024, 600}, {0, 0, 1024, 600}),
              (FormPlacementType{0, 0, 1024, 600}));
    // A second screen to the right: the coordinates stay the screen's.
    EXPECT_EQ(CentredFormPlacement(400, 300, {1600, 0, 800, 600}, {1600, 0, 800, 600}),
              (FormPlacementType{1800, 150, 400, 300}));
}

// A place saved on a 3840 x 2160 screen, opened in the area of a 1024 x 600 screen.
TEST(WindowPlacementTest, APlaceSavedOnALargeScreenFitsASmallOne) {
    EXPECT_EQ(ClampFormPlacement({2900, 1500, 900, 640, FS_NORMAL}, 1000, 480),
              (FormPlacementType{100, 0, 900, 480}));
    EXPECT_EQ(ClampFormPlacement({-3000, 99999, 2000, 300, FS_NORMAL}, 1000, 480),
              (FormPlacementType{0, 180, 1000, 300}));
}

} // namespace

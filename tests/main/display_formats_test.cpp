// The display formats of the SFR and internal RAM windows across openings: reopening the project closed
// last, or its target connection starting again, keeps them; opening another project makes them all
// hexadecimal again.
#include <gtest/gtest.h>

#include "app/main/ProjectLifeCycle.h"
#include "app/windows/RamWindow.h"
#include "app/windows/SfrWindow.h"
#include "tests/main/main_fixture.h"

namespace {

class DisplayFormatsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // No run to main: nothing to hand over to a main thread here.
        std::string text = main_test::ReadText(scratch_.project());
        text.replace(text.find("RUNTOMAIN=TRUE"), 14, "RUNTOMAIN=FALSE");
        main_test::WriteText(scratch_.project(), text);
    }
    void Open(const std::string &project) {
        OpenProjectFile(project);
        ASSERT_TRUE(ProjectReady());
    }
    static void Choose() {
        RamFormats[0x24] = DF_ASCII;
        SfrFormats[0x10] = DF_SIGNED;
    }
    static bool Chosen() { return RamFormats[0x24] == DF_ASCII && SfrFormats[0x10] == DF_SIGNED; }
    static bool AllHex() {
        for (DisplayFormatType f : RamFormats)
            if (f != DF_HEX) return false;
        for (DisplayFormatType f : SfrFormats)
            if (f != DF_HEX) return false;
        return true;
    }

    main_test::ScratchProject scratch_;
};

TEST_F(DisplayFormatsTest, TheSameProjectKeepsTheFormatsAndAnotherResetsThem) {
    Open(scratch_.project());
    Choose();
    Open(scratch_.project());
    EXPECT_TRUE(Chosen()) << "reopened";
    RestoreAfterConnect();
    EXPECT_TRUE(Chosen()) << "the session started again";

    main_test::fs::copy_file(scratch_.dir() / "demo.vexo", scratch_.dir() / "other.vexo");
    Open((scratch_.dir() / "other.vexo").string());
    EXPECT_TRUE(AllHex()) << "another project";
    Choose();
    Open(scratch_.project());
    EXPECT_TRUE(AllHex()) << "back to the first";
}

} // namespace

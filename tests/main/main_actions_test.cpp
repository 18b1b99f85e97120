// The main window's own commands, headless: the software trace switch and the reopen request that
// the wizard leaves for the status-bar timer.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/main/MainActions.h"
#include "app/model/constants.h"
#include "app/model/trace.h"
#include "platform/settings.h"
#include "tests/main/main_fixture.h"

namespace {

class MainActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The installation is the scratch folder.
        MainSettings().WriteString(platform::kVexoSettingsKey, "Path", scratch_.dir().string());
    }
    // The scratch project's close still calls the hooks a test set: they must not outlive the test.
    void TearDown() override {
        MainHooks.RefreshAllWindows = nullptr;
        MainHooks.ControlsChanged = nullptr;
    }

    platform::MessageRecorder messages_;
    platform::MainThreadPump pump_;
    main_test::ScratchProject scratch_;
};

TEST_F(MainActionsTest, SoftwareTraceSwitchFlipsItsTextsAndRefreshesOnce) {
    int refreshes = 0, controls = 0;
    MainHooks.RefreshAllWindows = [&refreshes] { ++refreshes; };
    MainHooks.ControlsChanged = [&controls] { ++controls; };
    EXPECT_EQ(SoftwareTraceCaption(), "Enable Software Code Execution Trace");
    EXPECT_EQ(SoftwareTraceImage(), 0);
    ToggleSoftwareTrace();
    EXPECT_TRUE(SoftwareTraceEnabled);
    EXPECT_EQ(SoftwareTraceCaption(), "Disable Software Code Execution Trace");
    EXPECT_EQ(SoftwareTraceImage(), 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_GE(controls, 1);
    ToggleSoftwareTrace();
    EXPECT_FALSE(SoftwareTraceEnabled);
    EXPECT_EQ(SoftwareTraceCaption(), "Enable Software Code Execution Trace");
    EXPECT_EQ(refreshes, 2);
}

TEST_F(MainActionsTest, ReopenRequestOpensTheNamedProjectOnce) {
    ProjectSettings.ProjectFile = scratch_.project();
    ServeReopenRequest(); // no request: nothing
    EXPECT_FALSE(ProjectReady());

    ReopenProjectRequest = true;
    ServeReopenRequest();
    EXPECT_FALSE(ReopenProjectRequest);
    EXPECT_TRUE(ProjectReady());
    while (CommandRunning())
        pump_.RunOne(); // the run to main
    EXPECT_EQ(LoadRecentProjects().front(), scratch_.project());
}

} // namespace

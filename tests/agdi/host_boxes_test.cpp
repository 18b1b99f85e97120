// The driver's boxes without a box function in the host (recorded, first button) and with one.

#include <gtest/gtest.h>

#include "agdi/driver_state.h"
#include "agdi/host_boxes.h"
#include "agdi/host_link.h"

namespace {

// Records the caption and style as "caption/style" in the string that the context points to, and
// answers cancel to every box, so the test can check which style bits the driver passed.
int32_t CancelEverything(void *context, const char *caption, const char *, uint32_t style) {
    *static_cast<std::string *>(context) = std::string(caption) + "/" + std::to_string(style);
    return AG_ANSWER_CANCEL;
}

} // namespace

TEST(DriverBoxes, HeadlessBoxesAreRecordedAndGetTheFirstButton) {
    agdi::HostBoxes boxes;
    // With no host window the driver has no box function to call, so Show records the box and
    // returns its first button.
    agdi::ReplaceHostWindow(nullptr);
    EXPECT_EQ(boxes.Show("Target Monitor Notification", "take?", platform::MessageKind::Warning,
                         platform::MessageButtons::OkCancel),
              platform::MessageAnswer::Ok);
    EXPECT_EQ(boxes.Recorded(), (std::vector<std::string>{"Target Monitor Notification|take?"}));
}

TEST(DriverBoxes, TheHostWindowAnswersWhenItHasABoxFunction) {
    agdi::HostBoxes boxes;
    std::string seen;
    // The context is &seen, and the last member is the box function that the driver calls.
    AgHostWindow window{&seen, nullptr, nullptr, &CancelEverything};
    agdi::ReplaceHostWindow(&window);
    EXPECT_EQ(boxes.Show("Target Monitor Notification", "take?", platform::MessageKind::Warning,
                         platform::MessageButtons::OkCancel),
              platform::MessageAnswer::Cancel);
    // A Warning box with OkCancel buttons reaches the function as AG_BOX_OKCANCEL |
    // AG_BOX_WARNING.
    EXPECT_EQ(seen, "Target Monitor Notification/" + std::to_string(AG_BOX_OKCANCEL | AG_BOX_WARNING));
    EXPECT_EQ(
        boxes.Show("Connection error", "gone", platform::MessageKind::Plain, platform::MessageButtons::Ok),
        platform::MessageAnswer::Ok);
    // While the host has a box function, no box is recorded.
    EXPECT_TRUE(boxes.Recorded().empty());
    // Clears the host window so the driver is not left holding this test's stack window.
    agdi::ReplaceHostWindow(nullptr);
}

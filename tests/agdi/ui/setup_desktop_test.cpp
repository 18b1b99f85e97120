// The driver's two set-up dialogs on a desktop under a window manager (tests/support/desktop/desktop.h),
// opened as the driver opens them: each with its whole frame, title bar included, inside the available
// area of its screen, at the top of its content, scrolling only where the screen is too small for it.

#include <QDialog>

#include <string>

#include <gtest/gtest.h>

#include "agdi/options.h"
#include "agdi/ui/FlashSetupView.h"
#include "agdi/ui/TargetSetupView.h"
#include "tests/support/desktop/desktop.h"

namespace setup_desktop_test {

agdi::DriverOptions Parsed(const std::string &text) {
    agdi::DriverOptions options;
    agdi::ParseDriverOptions(text, options);
    return options;
}

void ExpectPlacedInside(QDialog &dialog) {
    dialog.show();
    ASSERT_TRUE(desktop::WaitPlaced(&dialog));
    for (const std::string &fault : desktop::PlaceFaults(&dialog, true))
        ADD_FAILURE() << "\"" << dialog.windowTitle().toStdString() << "\": " << fault;
}

TEST(SetupOnDesktop, TargetSetupOpensWithItsFrameInsideTheScreen) {
    agdi::TargetSetupView target(Parsed("-T1 -EE1 -BE1"));
    ExpectPlacedInside(target);
}

TEST(SetupOnDesktop, FlashDownloadSetupOpensWithItsFrameInsideTheScreen) {
    agdi::FlashSetupModel model{Parsed("-O1568 -MD\"" VEXO_SOURCE_DIR "/data/FLASH\" -MFSST39SF010A.INI")};
    agdi::FlashSetupView flash{model};
    ExpectPlacedInside(flash);
}

} // namespace setup_desktop_test

int main(int argc, char **argv) {
    return desktop::RunOnDesktop(argc, argv);
}

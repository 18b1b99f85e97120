// The driver's two set-up dialogs on small and scaled screens and at large fonts
// (tests/support/screen_fit.h): each, shown at a place on a screen, lies inside that screen's available
// area with every control within reach of scrolling and of Tab; at the platform's font on a normal screen
// each is as large as on the largest screen, with no scroll bar.

#include <QDialog>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "agdi/options.h"
#include "agdi/ui/FlashSetupView.h"
#include "agdi/ui/TargetSetupView.h"
#include "tests/support/screen_fit.h"

namespace {

using namespace screen_fit;

agdi::DriverOptions Parsed(const std::string &text) {
    agdi::DriverOptions options;
    agdi::ParseDriverOptions(text, options);
    return options;
}

// "Flash Download Setup" on the installed flash devices with one chosen, and the model it shows.
struct FlashSetup {
    agdi::FlashSetupModel model{Parsed("-O1568 -MD\"" VEXO_SOURCE_DIR "/data/FLASH\" -MFSST39SF010A.INI")};
    agdi::FlashSetupView view{model};
};

// Shows each dialog at a place on the case's screen at the case's font and runs `check` on it.
void ForEachSetupDialog(const ScreenCase &c,
                        const std::function<void(QDialog *, const std::string &)> &check) {
    SetFont(c);
    const auto show = [&c, &check](QDialog &dialog) {
        dialog.move(PlaceOn(c, {40, 30}));
        dialog.show();
        Settle();
        check(&dialog, "\"" + dialog.windowTitle().toStdString() + "\"");
    };
    agdi::TargetSetupView target(Parsed("-T1 -EE1 -BE1"));
    show(target);
    FlashSetup flash;
    show(flash.view);
    SetFont(NormalScreen);
}

TEST(SetupScreenFit, EachDialogOpensInsideItsScreenWithEveryControlWithinReach) {
    for (const ScreenCase &c : ScreenCases)
        ForEachSetupDialog(c, [&c](QDialog *dialog, const std::string &name) {
            for (const std::string &fault : Faults(dialog))
                ADD_FAILURE() << Describe(c) << ": " << name << ": " << fault;
        });
}

TEST(SetupScreenFit, OnANormalScreenAtThePlatformsFontEachDialogIsAsOnTheLargest) {
    AsOnTheLargest sizes;
    for (const ScreenCase &c : LargestThenNormal)
        ForEachSetupDialog(c,
                           [&](QDialog *dialog, const std::string &name) { sizes.Check(c, name, dialog); });
}

} // namespace

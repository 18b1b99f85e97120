// The plug-ins' dialogs on small and scaled screens and at large fonts (tests/support/screen_fit.h): each,
// opened from the plug-in's menu at a place kept on a screen, lies inside that screen's available area
// with every control within reach of scrolling and of Tab; at the platform's font on a normal screen each
// opens where it was kept, as large as on the largest screen and with no scroll bar; a place kept on a
// larger screen, or on one no longer there, is brought inside a screen.
#include "tests/agsi/ui/openhost.h"
#include "tests/support/screen_fit.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace screen_fit;

const PluginBuild EveryBuild[] = {PluginBuild::Esker, PluginBuild::Brenna, PluginBuild::Arvel,
                                  PluginBuild::Dunmere, PluginBuild::Corrin};

// Opens every dialog of every build from the plug-in's menu, its place kept at `place`, runs `check` on
// it and closes it again.
void ForEveryDialog(QPoint place, const std::function<void(QWidget *, const std::string &)> &check) {
    for (PluginBuild build : EveryBuild) {
        OpenHost h(build);
        ASSERT_TRUE(h.ok);
        for (const auto &m : h.host->menu) {
            if (m.kind != AGSI_MENU_ITEM) continue;
            m.entry->state->left = place.x();
            m.entry->state->top = place.y();
            m.entry->toggle(m.entry);
            QWidget *dialog = OpenHost::Dialog(m.entry->resource);
            ASSERT_NE(dialog, nullptr) << m.text;
            Settle();
            check(dialog, std::string(AgsiTestHost::BuildName(build)) + " \"" + m.text + "\"");
            m.entry->toggle(m.entry);
        }
    }
}

TEST(DialogScreenFit, EveryDialogOpensInsideItsScreenWithEveryControlWithinReach) {
    for (const ScreenCase &c : ScreenCases) {
        SetFont(c);
        ForEveryDialog(PlaceOn(c, {40, 30}), [&c](QWidget *dialog, const std::string &name) {
            const std::string where = Describe(c) + ": " + name + ": ";
            const QScreen *screen = QGuiApplication::screenAt(dialog->frameGeometry().center());
            EXPECT_TRUE(screen != nullptr && screen->name() == c.screen) << where << "not on its screen";
            for (const std::string &fault : Faults(dialog))
                ADD_FAILURE() << where << fault;
        });
    }
    SetFont(NormalScreen);
}

TEST(DialogScreenFit, OnANormalScreenAtThePlatformsFontEveryDialogIsAsOnTheLargest) {
    AsOnTheLargest sizes;
    for (const ScreenCase &c : LargestThenNormal) {
        SetFont(c);
        const QPoint place = PlaceOn(c, {40, 8}); // where the tallest fits on the normal screen
        ForEveryDialog(place, [&](QWidget *dialog, const std::string &name) {
            EXPECT_EQ(dialog->frameGeometry().topLeft(), place) << Describe(c) << ": " << name << ": moved";
            sizes.Check(c, name, dialog);
        });
    }
}

TEST(DialogScreenFit, APlaceKeptOnALargerScreenIsBroughtInsideAScreen) {
    SetFont(NormalScreen);
    const QRect normal = ScreenNamed(NormalScreen.screen)->availableGeometry();
    const QPoint places[] = {
        normal.bottomRight() - QPoint(60, 40), // the dialog's corner on this screen, the rest past its edges
        {30000, 20000},                        // on no screen now
        {-3000, 400},                          // left of every screen
    };
    for (const QPoint place : places)
        ForEveryDialog(place, [&place](QWidget *dialog, const std::string &name) {
            for (const std::string &fault : OffScreen(dialog))
                ADD_FAILURE() << "kept at " << place.x() << "," << place.y() << ": " << name << ": " << fault;
        });
}

} // namespace

// The main of a test executable whose windows open on the test screens of screen_fit.h. The application
// lives on main's stack: it ends before Qt's own statics.
#include "tests/support/screen_fit.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    const std::filesystem::path screens = screen_fit::UseTestScreens();
    QApplication app(argc, argv);
    std::filesystem::remove(screens);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

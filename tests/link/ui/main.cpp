// The application lives on main's stack, so that it ends before the test device of QTest.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/qt/qt_seams.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    platform::qt::InstallQtSeams();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

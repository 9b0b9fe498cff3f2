#include <gtest/gtest.h>

#include "application.h"

// One application object for every test, the program's own, so that errors
// raised by handlers reach the same display as in the program.
int main(int argc, char** argv)
{
    // Listing the tests at build time happens outside ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    brelvik::app::TApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>
#include <QtWidgets/QApplication>

// One application object for every test, as in the program.
int main(int argc, char** argv)
{
    // Listing the tests at build time happens outside ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}

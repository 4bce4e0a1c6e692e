// Runs the window tests in-process on Qt's offscreen platform, with the
// application object that the program itself uses.

#include "TApplication.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A case may ask for a screen of its own, its size and resolution, in a
    // configuration file of the offscreen platform.
    const QByteArray screen = qgetenv("UI_TEST_SCREEN");
    qputenv("QT_QPA_PLATFORM",
            screen.isEmpty() ? QByteArray("offscreen") : "offscreen:configfile=" + screen);
    TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

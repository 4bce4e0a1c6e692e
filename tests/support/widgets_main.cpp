#include <QApplication>

#include <gtest/gtest.h>

// The builder creates widgets, which need an application object; the
// offscreen platform lets the tests run without a display.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The window needs no real screen; this also lets the build list the tests without one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KOVA List"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The window needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // The windows keep an update log in the user's data folder: not the real one.
    const QTemporaryDir dataHome;
    setenv("XDG_DATA_HOME", dataHome.path().toUtf8().constData(), 1);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Runs a test program: the registered option readers see the command line first, then the tests
 * run with the Qt application object the build selects, if any.
 */
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>
#include <vector>

#if defined(BRANTWICK_TEST_MAIN_WIDGETS)
#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#elif defined(BRANTWICK_TEST_MAIN_CORE)
#include <QCoreApplication>
#endif

namespace {

// The function-local static is built on first use, so static initializers in other source files
// can register readers whatever order they run in.
std::vector<TTestOptionReader>& OptionReaders() {
    static std::vector<TTestOptionReader> readers;
    return readers;
}

} // namespace

bool AddTestOptionReader(TTestOptionReader reader) {
    OptionReaders().push_back(reader);
    return true;
}

int main(int argc, char** argv) {
#if defined(BRANTWICK_TEST_MAIN_WIDGETS)
    // The window needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    ::testing::InitGoogleTest(&argc, argv);
#if defined(BRANTWICK_TEST_MAIN_WIDGETS)
    // The windows keep an update log in the user's data folder: not the real one.
    const QTemporaryDir dataHome;
    // Set before the application object is made; the folder lasts until dataHome is destroyed at
    // the end of main.
    setenv("XDG_DATA_HOME", dataHome.path().toUtf8().constData(), 1);
#endif
    for (TTestOptionReader reader : OptionReaders())
        if (!reader(argc, argv))
            return 2;
#if defined(BRANTWICK_TEST_MAIN_WIDGETS)
    QApplication application(argc, argv);
#elif defined(BRANTWICK_TEST_MAIN_CORE)
    QCoreApplication application(argc, argv);
#endif
    return RUN_ALL_TESTS();
}

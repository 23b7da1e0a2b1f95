#pragma once
// The one main of every test program (TestMain.cpp), built three ways: without
// Qt, with a QCoreApplication, and with a QApplication on the offscreen
// platform and a data folder of its own.

// A test program's own command-line options, read after Google Test took its
// flags and before the application object is made. A reader that returns false
// has said why; the program then exits with 2 and runs no test.
using TTestOptionReader = bool (*)(int argc, char** argv);

// For a static initializer of the program's own: the returned value only gives
// the registration a place to live.
bool AddTestOptionReader(TTestOptionReader reader);

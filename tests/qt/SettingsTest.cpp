#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "qt/Settings.h"

namespace {

// The file closes on return, so the bytes are there for the next reader. A failed assertion leaves
// only this helper, not the calling test.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that cannot be opened gives the same result as an empty one.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixed seed gives the same 400 bytes on each run, so a failure can be repeated. The state
// wraps at 32 bits and its top byte is kept: the first state is 3554416254, which yields 0xD3.
QByteArray RandomBytes() {
    QByteArray bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 400; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

TEST(Settings, ProblemNamesTheFileOfEveryStateThatCannotBeRead) {
    struct Row {
        const char* name;
        std::function<void(const QString&)> make;
        const char* problem;
    };
    const Row rows[] = {
        {"missing", [](const QString&) {}, ""},
        {"fine", [](const QString& f) { Write(f, "[Ports]\nCOM1=/dev/a\n"); }, ""},
        {"a folder", [](const QString& f) { ASSERT_TRUE(QDir().mkpath(f)); }, "folder"},
        {"a FIFO", [](const QString& f) { ASSERT_EQ(mkfifo(QFile::encodeName(f), 0600), 0); },
         "it is not a regular file"},
        {"too large",
         [](const QString& f) { Write(f, "; " + QByteArray(MaxSettingsFileBytes, 'x') + "\n"); },
         "it is larger than 1048576 bytes"},
        {"random bytes", [](const QString& f) { Write(f, RandomBytes()); }, "UTF-8"},
        {"quote left open",
         [](const QString& f) { Write(f, "[Ports]\nCOM1=\"/dev/a\nApplicationPassword=x\n"); },
         "quote"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("brantwick.ini");
        row.make(file);
        const QString problem = TSettings(file).Problem();
        if (*row.problem == '\0') {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.startsWith(file + ": ")) << problem.toStdString();
            EXPECT_TRUE(problem.contains(QLatin1String(row.problem))) << problem.toStdString();
        }
    }
}

// One object lives through the repair. The first Problem() call makes it meet the damaged text, so
// the later checks would fail if it held on to that result.
TEST(Settings, AFileRepairedWhileRunningIsReadAgain) {
    QTemporaryDir dir;
    const QString file = dir.filePath("brantwick.ini");
    Write(file, "[General]\nBootPassword=\"old\n");
    const TSettings settings(file);
    EXPECT_FALSE(settings.Problem().isEmpty());
    Write(file, "[General]\nBootPassword=new\n");
    EXPECT_TRUE(settings.Problem().isEmpty());
    EXPECT_EQ(settings.Value("BootPassword"), "new");
}

TEST(Settings, SetValueSaysWhenTheValueDidNotReachTheFile) {
    QTemporaryDir dir;
    Write(dir.filePath("plain"), "not a folder");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder.ini")));
    struct Row {
        const char* name;
        QString file;
        const char* reason;
    };
    const Row rows[] = {
        {"a new file", dir.filePath("brantwick.ini"), ""},
        {"in a folder still to make", dir.filePath("sub/brantwick.ini"), ""},
        {"under a regular file", dir.filePath("plain/brantwick.ini"), "is not a folder"},
        {"a folder", dir.filePath("folder.ini"), "is a folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TSettings settings(row.file);
        QString error;
        const bool saved = settings.SetValue("BootPassword", "x", &error);
        if (*row.reason == '\0') {
            EXPECT_TRUE(saved) << error.toStdString();
            EXPECT_EQ(TSettings(row.file).Value("BootPassword"), "x");
        } else {
            EXPECT_FALSE(saved);
            // The message starts with the settings file's own path even when the obstacle is its
            // parent, as with plain/brantwick.ini.
            EXPECT_TRUE(error.startsWith(row.file + ": ")) << error.toStdString();
            EXPECT_TRUE(error.contains(QLatin1String(row.reason))) << error.toStdString();
            // What failed to reach the file is not held in memory either.
            EXPECT_EQ(settings.Value("BootPassword"), "");
        }
    }
    // The failed save must not have replaced or emptied the file that stood in its way.
    EXPECT_EQ(Read(dir.filePath("plain")), "not a folder");
}

TEST(Settings, AWriteAddsANewSectionAfterTheOthersAndMovesNoKey) {
    QTemporaryDir dir;
    const QString file = dir.filePath("brantwick.ini");
    Write(file, "[Ports]\nCOM1=/dev/a\n");
    TSettings settings(file);
    RememberChosenComNumber(settings, 3);
    EXPECT_EQ(Read(file), "[Ports]\nCOM1=/dev/a\n\n[Window]\nLastPort=COM3\n");

    // The operator adds a port at the end of the file, which is now [Window].
    Write(file, Read(file) + "COM5=/dev/b\n");
    std::vector<std::string> notices;
    for (const TOperatorText& notice : settings.Notices())
        notices.push_back(ComposeText(notice));
    EXPECT_EQ(notices, std::vector<std::string>{file.toStdString() +
                                                ", line 6: COM5 means nothing under [Window] and "
                                                "is not read; it belongs under [Ports]."});
    EXPECT_TRUE(settings.Problem().isEmpty()) << settings.Problem().toStdString();
    EXPECT_FALSE(settings.RawValue("Ports/COM5"));

    // Written again, the key stays where the operator put it, and a new
    // section goes last.
    RememberChosenComNumber(settings, 4);
    ASSERT_TRUE(settings.SetValue("History/Station", "Bench 3"));
    EXPECT_EQ(Read(file), "[Ports]\nCOM1=/dev/a\n\n[Window]\nLastPort=COM4\nCOM5=/dev/b\n\n"
                          "[History]\nStation=Bench 3\n");
    EXPECT_EQ(settings.Notices().size(), 1u);
}

TEST(Settings, AWriteKeepsTheSectionsInTheOrderTheOperatorGaveThem) {
    QTemporaryDir dir;
    const QString file = dir.filePath("brantwick.ini");
    Write(file, "[Window]\nLastPort=COM2\n\n[Ports]\nCOM9=/dev/b\nCOM1=/dev/a\n");
    TSettings settings(file);
    ASSERT_TRUE(settings.SetValue("Ports/COM2", "/dev/c"));
    ASSERT_TRUE(settings.SetValue("BootPassword", "x"));
    EXPECT_EQ(Read(file), "[Window]\nLastPort=COM2\n\n[Ports]\nCOM9=/dev/b\nCOM1=/dev/a\n"
                          "COM2=/dev/c\n\n[General]\nBootPassword=x\n");
    EXPECT_TRUE(settings.Notices().empty());
}

} // namespace

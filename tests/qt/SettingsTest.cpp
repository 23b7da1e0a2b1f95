#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "qt/Settings.h"

namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray RandomBytes() {
    QByteArray bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 400; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}

TEST(SettingsText, RefusesWhatTheIniReaderWouldMisreadSilently) {
    struct Row {
        const char* name;
        QByteArray text;
        const char* problem; // part of the reason; empty: accepted
    };
    const Row rows[] = {
        {"empty", "", ""},
        {"blank lines and comments", "\n  \n; note\n# note\n", ""},
        {"sections and settings", "[General]\nApplicationPassword=x$1\n[Ports]\nCOM1 = /dev/a\n",
         ""},
        {"a value with commas", "[Ports]\nCOM1=/dev/serial/by-id/a,x\n", ""},
        {"a quoted value", "[Ports]\nCOM1=\"/dev/a;b,c\"\n", ""},
        {"an escaped quote", "[Ports]\nCOM1=/dev/a\\\"b\n", ""},
        {"a comment behind a value", "[Ports]\nCOM1=/dev/a ; the cable\n", ""},
        {"CR LF line ends", "[Ports]\r\nCOM1=/dev/a\r\n", ""},
        {"byte order mark", "\xEF\xBB\xBF[Ports]\nCOM1=/dev/a\n", ""},
        {"UTF-8 in a value", "[Ports]\nCOM1=/dev/serial/by-id/usb-\xC3\xA9\n", ""},
        {"quote left open", "[Ports]\nCOM1=\"/dev/a\nCOM2=/dev/b\n[General]\nBootPassword=x\n",
         "line 2 opens a quote"},
        {"quote closed on a later line", "[Ports]\nCOM1=\"/dev/a\nCOM2=\"\n",
         "line 2 opens a quote"},
        {"not UTF-8", "[Ports]\nCOM1=/dev/\xFF\xFE\n", "not UTF-8"},
        {"NUL byte", QByteArray("[Ports]\nCOM1=/dev/a\0b\n", 20), "line 2 holds a control"},
        {"random bytes", RandomBytes(), "UTF-8"},
        {"a bare word", "[Ports]\nhello\nCOM1=/dev/a\n", "line 2 is neither"},
        {"section not closed", "\n[Ports\nCOM1=/dev/a\n", "line 2 opens a section"},
        {"text after a section", "[Ports] x\n", "line 1 has text after"},
        {"value without a name", "[Ports]\n =/dev/a\n", "line 2 has a value without"},
        {"a comment ended by a lone CR", "[Ports]\nCOM1=/dev/a ;\r[General\n",
         "opens a section name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString problem = QString::fromStdString(ComposeText(SettingsTextProblem(row.text)));
        if (*row.problem == '\0')
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(QLatin1String(row.problem))) << problem.toStdString();
    }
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
            EXPECT_TRUE(error.startsWith(row.file + ": ")) << error.toStdString();
            EXPECT_TRUE(error.contains(QLatin1String(row.reason))) << error.toStdString();
            // What failed to reach the file is not held in memory either.
            EXPECT_EQ(settings.Value("BootPassword"), "");
        }
    }
    EXPECT_EQ(Read(dir.filePath("plain")), "not a folder");
}

} // namespace

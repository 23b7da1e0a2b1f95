/*
 * Checks who may start a factory update: which password is accepted for an application or a boot
 * update, how a new one is stored as a salted digest, and how the command that sets one behaves.
 * The fixtures build on each other: a temporary folder with a settings file, then the command run
 * through the shell, then separate user and system-wide folders set up through environment
 * variables. A test usually writes a file, acts through the library or the command, and opens a
 * fresh TSettings to see what counts. Where a stored digest is damaged or its file is open to
 * others, the update must be locked and not fall back to the shipped password.
 */
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "passwords/FactoryPasswords.h"
#include "qt/Settings.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

// Gives each test an empty folder of its own, deleted together with the fixture.
class FactoryPasswords : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // Only the path: the file does not exist until something writes it, and several tests rely on
    // that.
    QString file() const { return dir.filePath("brantwick.ini"); }
    // Gives an empty text when the file does not exist.
    std::string FileText() const {
        std::ifstream in(file().toStdString());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(FactoryPasswords, UntouchedInstallAcceptsExactlyTheShippedPasswords) {
    struct Row {
        const char* name;
        bool bootUpdate;
        std::string entered;
        bool accepted;
    };
    // Each shipped password opens only its own kind of update, and the comparison is exact: case,
    // length and blanks count.
    const Row rows[] = {
        {"application password", false, "pelican", true},
        {"boot password", true, "marigold", true},
        {"application password in another case", false, "Pelican", false},
        {"boot password in capitals", true, "MARIGOLD", false},
        {"boot password for an application update", false, "marigold", false},
        {"application password for a boot update", true, "pelican", false},
        {"empty", false, "", false},
        {"a prefix", false, "pelica", false},
        {"a longer text", true, "marigolds", false},
        {"untrimmed", false, "pelican ", false},
    };
    TSettings settings(file());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FactoryPasswordAccepted(settings, row.bootUpdate, row.entered), row.accepted);
    }
    EXPECT_FALSE(QFile::exists(file())) << "checking must not write the settings file";
}

TEST_F(FactoryPasswords, AStoredPasswordReplacesOnlyItsOwnSetting) {
    {
        // The inner block ends this object before the next one is made, so the checks below read
        // what reached the file.
        TSettings settings(file());
        ASSERT_TRUE(StoreFactoryPassword(settings, ApplicationPasswordSetting, "heron"));
    }
    TSettings settings(file());
    EXPECT_TRUE(FactoryPasswordAccepted(settings, false, "heron"));
    EXPECT_FALSE(FactoryPasswordAccepted(settings, false, "pelican"));
    EXPECT_TRUE(FactoryPasswordAccepted(settings, true, "marigold"));
    // The file holds a digest, so the password itself must not appear in it.
    EXPECT_EQ(FileText().find("heron"), std::string::npos);
}

// Published results pin the digest to the standard, so digests already stored keep working if the
// code underneath is replaced. The fields are scheme, iterations, salt and hash, with "$" between
// them.
TEST(PasswordDigest, IsStandardPbkdf2HmacSha256) {
    // RFC 7914 section 11, first 32 bytes of the derived key.
    const uint8_t salt[] = {'s', 'a', 'l', 't'};
    EXPECT_EQ(MakePasswordDigest("passwd", salt, 1),
              "pbkdf2-sha256$1$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=");
    // This digest names 80000 iterations where the one above has 1, so the check has to use the
    // count written in the digest and not a fixed one.
    EXPECT_TRUE(PasswordMatchesDigest(
        "Password", "pbkdf2-sha256$80000$TmFDbA==$TdzY9guYviGDDO5e8icB+WQaRBjQTAQUrv8Ih2s0q1Y="));
}

TEST(PasswordDigest, FreshDigestsAreSaltedSlowAndVerify) {
    const std::string first = MakePasswordDigest("heron");
    const std::string second = MakePasswordDigest("heron");
    // The same password gives two different digests because each gets a salt of its own.
    EXPECT_NE(first, second);
    // rfind with position 0 looks only at the very start, so this is a test for the prefix.
    EXPECT_EQ(first.rfind("pbkdf2-sha256$" + std::to_string(PasswordDigestIterations) + "$", 0),
              0u);
    // A lower bound, so that reducing the constant to make things faster does not go unnoticed.
    EXPECT_GE(PasswordDigestIterations, 200000);
    EXPECT_TRUE(PasswordMatchesDigest("heron", first));
    EXPECT_TRUE(PasswordMatchesDigest("heron", second));
    EXPECT_FALSE(PasswordMatchesDigest("Heron", first));
}

TEST(PasswordDigest, MalformedDigestsRejectEvenTheRightPassword) {
    // A fixed salt and only 1000 iterations keep the rows quick and let them be put together from
    // known pieces.
    const uint8_t salt[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::string good = MakePasswordDigest("pelican", salt, 1000);
    // The rows are damaged copies of this digest. Unless it matches as it stands, their rejection
    // would prove nothing.
    ASSERT_TRUE(PasswordMatchesDigest("pelican", good));
    // The eight salt bytes 1 to 8 in base64. The row "different salt" ends in 9 instead of 8 and
    // is well formed, so only the hash can give it away.
    const std::string saltText = "AQIDBAUGBwg=";
    const std::string hashText = good.substr(good.rfind('$') + 1);
    struct Row {
        const char* name;
        std::string digest;
    };
    // Cutting the hash to 40 characters leaves valid base64 for 30 bytes instead of 32, so the
    // length has to be checked too. The row with 2000000000 iterations has to be turned down
    // before any hashing, or the test would be busy for a very long time.
    const Row rows[] = {
        {"empty", ""},
        {"the password in the clear", "pelican"},
        {"other scheme", "pbkdf2-sha1$1000$" + saltText + "$" + hashText},
        {"zero iterations", "pbkdf2-sha256$0$" + saltText + "$" + hashText},
        {"negative iterations", "pbkdf2-sha256$-1000$" + saltText + "$" + hashText},
        {"iterations with trailing text", "pbkdf2-sha256$1000x$" + saltText + "$" + hashText},
        {"absurd iterations", "pbkdf2-sha256$2000000000$" + saltText + "$" + hashText},
        {"salt missing", "pbkdf2-sha256$1000$$" + hashText},
        {"salt not base64", "pbkdf2-sha256$1000$AQID*AUGBwg=$" + hashText},
        {"hash cut short", "pbkdf2-sha256$1000$" + saltText + "$" + hashText.substr(0, 40)},
        {"hash missing", "pbkdf2-sha256$1000$" + saltText},
        {"field too many", good + "$AAAA"},
        {"different salt", "pbkdf2-sha256$1000$AQIDBAUGBwk=$" + hashText},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(PasswordMatchesDigest("pelican", row.digest));
    }
}

TEST_F(FactoryPasswords, AMalformedSettingLocksTheUpdateInsteadOfFallingBack) {
    {
        TSettings settings(file());
        // Writes the password in the clear, as someone editing the file by hand might. The value
        // is present but is no digest.
        settings.SetValue(BootPasswordSetting, "marigold");
    }
    TSettings settings(file());
    // Neither the text in the file nor the shipped password, here the same word, opens the boot
    // update. The application password has no entry and keeps its shipped value.
    EXPECT_FALSE(FactoryPasswordAccepted(settings, true, "marigold"));
    EXPECT_TRUE(FactoryPasswordAccepted(settings, false, "pelican"));
}

// The command that writes a new digest, run as the operator would.
class SetPasswordCommand : public FactoryPasswords {
  protected:
    std::string output;
    // `input` is what the command reads on its standard input; `prefix` runs
    // it under another command (another user).
    int Run(const std::string& input, const std::string& arguments, QString settings = {},
            const std::string& prefix = {}) {
        // The default path is filled in here because a default argument cannot call a member
        // function of the object.
        if (settings.isEmpty())
            settings = file();
        // The single quotes keep a path with blanks in one piece, while `arguments` is left bare
        // so that the shell splits it into words. An empty prefix leaves only a leading blank,
        // which the shell ignores.
        return RunShell(input, prefix + " '" SET_PASSWORD_EXE "' --settings '" +
                                   settings.toStdString() + "' " + arguments);
    }
    // `command` through the shell with `input` on its standard input; both
    // its outputs in `output`.
    int RunShell(const std::string& input, const std::string& command) {
        const std::string inFile = dir.filePath("in.txt").toStdString();
        const std::string outFile = dir.filePath("out.txt").toStdString();
        // The temporary stream closes at the end of the statement, so the input is complete on
        // disk before the command starts.
        std::ofstream(inFile, std::ios::binary) << input;
        const std::string line = command + " <'" + inFile + "' >'" + outFile + "' 2>&1";
        // The shell opens both redirected files itself, so a command that runs as another user
        // needs no right to them.
        const int status = std::system(line.c_str());
        std::ifstream in(outFile);
        std::stringstream text;
        text << in.rdbuf();
        output = text.str();
        // system returns a wait status, not an exit code. A command ended by a signal gives -1,
        // which no row expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // "(none)" stands for a path that cannot be opened for reading, such as a missing file or a
    // folder, and keeps it apart from an empty file.
    static std::string Bytes(const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string("(none)");
    }
};

TEST_F(SetPasswordCommand, WritesADigestTheToolAccepts) {
    ASSERT_EQ(Run("kingfisher\n", "BootPassword"), 0) << output;
    // The output must not repeat the password either, since it may stay on a screen or in a log.
    EXPECT_EQ(output.find("kingfisher"), std::string::npos);
    EXPECT_EQ(FileText().find("kingfisher"), std::string::npos);
    TSettings settings(file());
    EXPECT_TRUE(FactoryPasswordAccepted(settings, true, "kingfisher"));
    EXPECT_FALSE(FactoryPasswordAccepted(settings, true, "marigold"));
    EXPECT_TRUE(FactoryPasswordAccepted(settings, false, "pelican"));
}

TEST_F(SetPasswordCommand, RefusesWhatCouldNeverBeTypedOrNamed) {
    struct Row {
        const char* name;
        std::string input;
        std::string arguments;
        // 1 means that the password was refused, 2 that the command line was wrong.
        int status;
        const char* says;
    };
    // The limit is 256 bytes, so 257 is the first length refused, and the megabyte shows that a
    // huge line gets the same answer. The cut sequence ends in a byte that announces a second one
    // which never comes.
    const Row rows[] = {
        {"no input", "", "ApplicationPassword", 1, "No password read"},
        {"empty line", "\n", "ApplicationPassword", 1, "No password read"},
        {"trailing blank", "heron \n", "ApplicationPassword", 1, "blank"},
        {"leading tab", "\theron\n", "ApplicationPassword", 1, "blank"},
        {"not UTF-8", "her\xff\xfeon\n", "ApplicationPassword", 1, "UTF-8"},
        {"a cut UTF-8 sequence", "heron\xc3\n", "ApplicationPassword", 1, "UTF-8"},
        {"257 bytes", std::string(257, 'h') + "\n", "ApplicationPassword", 1, "256 bytes"},
        {"a megabyte", std::string(1 << 20, 'h') + "\n", "BootPassword", 1, "256 bytes"},
        {"unknown setting", "heron\n", "AdminPassword", 2, "Usage"},
        {"setting missing", "heron\n", "", 2, "Usage"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Run(row.input, row.arguments), row.status) << output;
        EXPECT_NE(output.find(row.says), std::string::npos) << output;
        // A refusal must not even leave an empty settings file behind.
        EXPECT_FALSE(QFile::exists(file()));
    }
}

TEST_F(SetPasswordCommand, LongestAndNonAsciiPasswordsThatCanBeTypedAreStored) {
    // The first password has exactly the longest length allowed. The second is six bytes for five
    // letters, as its accented letter takes two.
    for (const std::string& password : {std::string(256, 'h'), std::string("h\xc3\xa9ron")}) {
        ASSERT_EQ(Run(password + "\n", "ApplicationPassword"), 0) << output;
        // Opened anew in each round to read what the command has just written; the second password
        // replaces the first.
        TSettings settings(file());
        EXPECT_TRUE(FactoryPasswordAccepted(settings, false, password));
    }
}

// Success is said only once the digest is in the file; a file the tool cannot
// read as written is left alone, with the administrator's other settings.
TEST_F(SetPasswordCommand, SaysWhyNothingWasSavedAndLeavesTheFileAsItWas) {
    const uint8_t salt[] = {1, 2, 3, 4};
    const std::string heron = MakePasswordDigest("heron", salt, 1000);
    // The administrator's part of the file, which has to come through a successful change
    // unharmed.
    const std::string otherSettings = "[Ports]\nCOM1=/dev/serial/by-id/usb-cable\n";
    struct Row {
        const char* name;
        // A function rather than a path, so each row sets up its file only when its turn comes,
        // after the previous row has been cleared away.
        std::function<QString()> make; // the --settings path
        int status;
        const char* says;
    };
    // Returns the path so that a row can write the file and name it in one expression.
    const auto write = [&](const std::string& text) {
        std::ofstream(file().toStdString(), std::ios::binary) << text;
        return file();
    };
    const Row rows[] = {
        {"missing", [&] { return file(); }, 0, "ApplicationPassword changed in"},
        {"fine, with other settings",
         [&] { return write("[General]\nApplicationPassword=" + heron + "\n" + otherSettings); }, 0,
         "ApplicationPassword changed in"},
        {"a folder",
         [&] {
             // Puts a folder where the settings file should be.
             QDir().mkpath(file());
             return file();
         },
         1, "is a folder"},
        {"under a regular file",
         [&] {
             // Makes the would-be parent folder a regular file, so the path below it can neither
             // exist nor be created.
             write("plain");
             return file() + "/brantwick.ini";
         },
         1, "is not a folder"},
        {"quote left open",
         [&] {
             return write(otherSettings + "COM2=\"/dev/a\n[General]\nApplicationPassword=" + heron +
                          "\n");
         },
         1, "line 3 opens a quote"},
        {"random bytes", [&] { return write("\x93\x01[Ports\xff\n=\x7f\n"); }, 1, "not UTF-8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row may have left a folder or a file under this name, so both kinds are
        // removed.
        QDir(file()).removeRecursively();
        QFile::remove(file());
        const QString settings = row.make();
        // Taken after the row's setup and before the command, as the yardstick for "left as it
        // was".
        const std::string before = Bytes(settings);
        EXPECT_EQ(Run("kingfisher\n", "ApplicationPassword", settings), row.status) << output;
        EXPECT_NE(output.find(row.says), std::string::npos) << output;
        EXPECT_NE(output.find(settings.toStdString()), std::string::npos) << output;
        TSettings after(settings);
        if (row.status == 0) {
            EXPECT_TRUE(FactoryPasswordAccepted(after, false, "kingfisher"));
            // The row that starts without a file has no other settings to look for.
            if (before != "(none)") {
                EXPECT_NE(FileText().find(otherSettings), std::string::npos) << FileText();
            }
        } else {
            EXPECT_NE(output.find("nothing changed"), std::string::npos) << output;
            EXPECT_EQ(output.find("ApplicationPassword changed"), std::string::npos) << output;
            // For a folder, or a path below a regular file, both sides are "(none)"; for the
            // damaged files this compares them byte by byte.
            EXPECT_EQ(Bytes(settings), before);
        }
    }
}

// A file the operator may not write: only an ordinary user sees it read-only.
TEST_F(SetPasswordCommand, AReadOnlyFileKeepsTheOldPassword) {
    // Root may write a read-only file, so the command has to run as another user, and only root
    // can switch to one. Elsewhere the test is skipped.
    if (geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0)
        GTEST_SKIP() << "needs root and setpriv to run the tool as another user";
    const uint8_t salt[] = {1, 2, 3, 4};
    const std::string heron = MakePasswordDigest("heron", salt, 1000);
    std::ofstream(file().toStdString()) << "[General]\nApplicationPassword=" << heron << "\n";
    ASSERT_TRUE(
        QFile::setPermissions(file(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // A temporary folder is open to its owner alone. Without the right to enter it the other user
    // could not reach the file at all, and the command would meet a different problem from the one
    // tested.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
    const std::string before = FileText();
    // 65534 is merely a user and group that do not own the file; the supplementary groups are
    // dropped so that none of them grants access.
    EXPECT_EQ(Run("kingfisher\n", "ApplicationPassword", file(),
                  "setpriv --reuid=65534 --regid=65534 --clear-groups"),
              1)
        << output;
    EXPECT_NE(output.find(file().toStdString() + ": it is read-only for this user"),
              std::string::npos)
        << output;
    EXPECT_EQ(FileText(), before);
    TSettings settings(file());
    EXPECT_TRUE(FactoryPasswordAccepted(settings, false, "heron"));
}

// The user's folder and the system-wide one (XDG_CONFIG_HOME and the first
// folder of XDG_CONFIG_DIRS) inside the test's own folder.
class SystemWidePasswords : public SetPasswordCommand {
  protected:
    // The folder belongs to a base class and is built before these members, so its path can be
    // used here. Both variables are set before a test body makes its first TSettings.
    TScopedEnvironment m_Home{"XDG_CONFIG_HOME", dir.filePath("home").toStdString()};
    // Two folders are listed, and the first is the one the tests write to.
    TScopedEnvironment m_System{"XDG_CONFIG_DIRS", dir.filePath("xdg").toStdString() + ":/etc/xdg"};

    QString UserFile() const { return dir.filePath("home/Brantwick/brantwick.ini"); }
    QString SystemFile() const { return dir.filePath("xdg/Brantwick/brantwick.ini"); }
    QString GivenFile() const { return dir.filePath("given.ini"); }
    static void Write(const QString& path, const std::string& text) {
        // Creates the folders on the way, because a stream opens a file but does not make its
        // folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << text;
    }
    // Text for a whole file that ends inside [General], so a further password line can simply be
    // appended. The 1000 iterations keep the many checks quick.
    static std::string AppDigest(const std::string& password) {
        const uint8_t salt[] = {5, 4, 3, 2, 1};
        return "[General]\nApplicationPassword=" + MakePasswordDigest(password, salt, 1000) + "\n";
    }
    // The mask keeps the permission bits and the special ones such as sticky, and drops the file
    // type. 0 means that the path could not be examined.
    static mode_t Mode(const QString& path) {
        struct stat info {};
        return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // The tool as an operator runs it: `arguments` as given, no --settings added.
    int RunTool(const std::string& input, const std::string& arguments) {
        return RunShell(input, "'" SET_PASSWORD_EXE "' " + arguments);
    }
};

// Walks through the combinations of a system-wide digest, a digest in the file written, and
// --settings. Each source has its own password, so the one accepted tells which source was used.
TEST_F(SystemWidePasswords, TheSystemWideDigestHoldsOverEveryOtherFile) {
    struct Row {
        const char* name;
        bool system; // the system-wide file sets ApplicationPassword to heron
        bool own;    // the file written (the user's, or --settings) sets it to wren
        bool option; // --settings
        const char* accepted;
    };
    const Row rows[] = {
        {"nothing set", false, false, false, "pelican"},
        {"the user's own", false, true, false, "wren"},
        {"system-wide", true, false, false, "heron"},
        {"system-wide over the user's own", true, true, false, "heron"},
        {"--settings, nothing set", false, false, true, "pelican"},
        {"--settings, its own", false, true, true, "wren"},
        {"--settings, system-wide", true, false, true, "heron"},
        {"--settings, system-wide over its own", true, true, true, "heron"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The three files are cleared between rows, since the store at the end of a row may have
        // created one.
        for (const QString& path : {UserFile(), SystemFile(), GivenFile()})
            QFile::remove(path);
        if (row.system)
            Write(SystemFile(), AppDigest("heron"));
        // --settings reads only its file, but for the system-wide passwords.
        if (row.option)
            Write(UserFile(), AppDigest("robin"));
        // The file that StoreFactoryPassword will write to, and the one that may hold "wren".
        const QString written = row.option ? GivenFile() : UserFile();
        if (row.own)
            Write(written, AppDigest("wren"));
        // Which constructor runs depends on the row: with a path it uses that file, without one it
        // finds the user's own. A pointer lets both share the checks below.
        std::unique_ptr<TSettings> settings =
            row.option ? std::make_unique<TSettings>(GivenFile()) : std::make_unique<TSettings>();
        ASSERT_EQ(settings->FilePath(), written);
        ASSERT_EQ(settings->SystemFilePath(), SystemFile());
        EXPECT_EQ(ComposeText(settings->FileProblem()), "");
        // Exactly one of the four may be accepted. "robin" is in the user's file when --settings
        // names another, so accepting it would show that the wrong file was read.
        for (const char* password : {"pelican", "wren", "heron", "robin"})
            EXPECT_EQ(FactoryPasswordAccepted(*settings, false, password),
                      std::string(password) == row.accepted)
                << password;
        EXPECT_TRUE(FactoryPasswordAccepted(*settings, true, "marigold"));

        // Said where a digest of the file written is passed over.
        const std::string notice =
            ComposeText(PasswordSettingNotice(*settings, ApplicationPasswordSetting));
        // The notice appears only if both files set the password. With just one of them nothing is
        // passed over, and the text stays empty.
        if (row.system && row.own)
            EXPECT_EQ(notice, "ApplicationPassword in " + written.toStdString() + " is not used: " +
                                  SystemFile().toStdString() + " sets it for every user.");
        else
            EXPECT_EQ(notice, "");
        EXPECT_EQ(ComposeText(PasswordSettingNotice(*settings, BootPasswordSetting)), "");

        // A digest stored where it would not count is refused.
        std::string error;
        // Storing succeeds exactly when no system-wide digest would override the new one.
        EXPECT_EQ(StoreFactoryPassword(*settings, ApplicationPasswordSetting, "finch", &error),
                  !row.system);
        if (row.system) {
            EXPECT_NE(error.find(SystemFile().toStdString()), std::string::npos) << error;
            EXPECT_TRUE(FactoryPasswordAccepted(*settings, false, "heron"));
        } else {
            EXPECT_TRUE(FactoryPasswordAccepted(*settings, false, "finch")) << error;
        }
    }
}

// Whoever may change a file whose digests count may choose the password: its
// digests do not count then, and neither do the shipped ones in their place.
TEST_F(SystemWidePasswords, AFileOthersMayChangeGivesNoPassword) {
    const QString userFolder = QFileInfo(UserFile()).absolutePath();
    struct Row {
        const char* name;
        std::function<void()> make;
        QString file; // named in the problem; empty: the passwords count
    };
    // The appended line still falls into [General], where the first digest is. With both passwords
    // set system-wide, nothing from the user's file is needed.
    const auto both = [&] {
        Write(SystemFile(), AppDigest("heron") + "BootPassword=" +
                                MakePasswordDigest("marigold", std::vector<uint8_t>{1, 2}, 1000) +
                                "\n");
    };
    // 0664 opens the file to its group and 0646 to others, so each write bit is tried alone. A
    // writable folder matters too, because whoever may write there can replace the file; the
    // sticky bit in 01777 prevents that for files owned by someone else.
    const Row rows[] = {
        {"the user's file its owner's to change", [] {}, ""},
        {"the user's file writable by its group", [&] { ::chmod(UserFile().toLocal8Bit(), 0664); },
         UserFile()},
        {"the user's file writable by everyone", [&] { ::chmod(UserFile().toLocal8Bit(), 0646); },
         UserFile()},
        {"the user's folder writable by its group",
         [&] { ::chmod(userFolder.toLocal8Bit(), 0775); }, UserFile()},
        {"the user's folder writable by everyone but sticky",
         [&] { ::chmod(userFolder.toLocal8Bit(), 01777); }, ""},
        {"the system-wide file writable by everyone",
         [&] {
             // This file sets no password at all, and still both updates are locked while others
             // may write to it.
             Write(SystemFile(), "[Ports]\n");
             ::chmod(SystemFile().toLocal8Bit(), 0666);
         },
         SystemFile()},
        {"the user's file writable by everyone, both passwords system-wide",
         [&] {
             both();
             ::chmod(UserFile().toLocal8Bit(), 0666);
         },
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(SystemFile());
        // Writing to an existing file keeps its mode, so the modes are set again after this,
        // undoing what the previous row opened up.
        Write(UserFile(), AppDigest("wren"));
        ::chmod(UserFile().toLocal8Bit(), 0644);
        ::chmod(userFolder.toLocal8Bit(), 0755);
        row.make();
        // Made after the row has set the modes, so it sees them as they are now.
        const TSettings settings;
        // Two separate reports: Problem stays empty because the file can be read, while
        // FileProblem below tells that its passwords do not count.
        EXPECT_EQ(settings.Problem(), "") << "the ports are still read from it";
        const std::string problem = ComposeText(settings.FileProblem());
        if (row.file.isEmpty()) {
            EXPECT_EQ(problem, "");
            // Only the row with both passwords system-wide still has that file at this point, so
            // "heron" counts there and the user's "wren" elsewhere.
            EXPECT_TRUE(FactoryPasswordAccepted(settings, false,
                                                QFile::exists(SystemFile()) ? "heron" : "wren"));
        } else {
            // The message has to begin with the path of the file at fault, so the operator knows
            // which one to put right.
            EXPECT_EQ(problem.rfind(row.file.toStdString() + ": ", 0), 0u) << problem;
            EXPECT_NE(problem.find("may be changed by other users; its passwords are not used"),
                      std::string::npos)
                << problem;
            for (const char* password : {"pelican", "wren", "heron"})
                EXPECT_FALSE(FactoryPasswordAccepted(settings, false, password)) << password;
            // The boot update is locked as well, although the user's file holds only an
            // application digest.
            EXPECT_FALSE(FactoryPasswordAccepted(settings, true, "marigold"));
        }
    }
    ::chmod(userFolder.toLocal8Bit(), 0755);
}

TEST_F(SystemWidePasswords, TheToolStoresNoDigestTheSystemWideFileWouldHide) {
    Write(SystemFile(), AppDigest("heron"));
    ::chmod(SystemFile().toLocal8Bit(), 0644);
    const std::string given = "--settings '" + GivenFile().toStdString() + "' ";
    struct Row {
        const char* name;
        std::string arguments;
        QString file; // the file the digest goes to
        int status;
    };
    // The order matters. The refused rows expect that their file does not exist, so they come
    // before the row that creates the user's file, and the system-wide digest is changed last
    // because the first rows need it in place.
    const Row rows[] = {
        {"the user's file", "ApplicationPassword", UserFile(), 1},
        {"a file given", given + "ApplicationPassword", GivenFile(), 1},
        {"the other password in the user's file", "BootPassword", UserFile(), 0},
        {"the system-wide file itself, by its owner",
         "--settings '" + SystemFile().toStdString() + "' ApplicationPassword", SystemFile(), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RunTool("kingfisher\n", row.arguments), row.status) << output;
        if (row.status == 1) {
            // The whole output is compared, so nothing else may be printed when the command
            // refuses.
            EXPECT_EQ(output, "ApplicationPassword is set for every user in " +
                                  SystemFile().toStdString() + ", which holds over " +
                                  row.file.toStdString() + "; nothing changed.\n");
            EXPECT_FALSE(QFile::exists(row.file));
        } else {
            EXPECT_NE(output.find("changed in " + row.file.toStdString()), std::string::npos)
                << output;
        }
    }
    const TSettings settings;
    // The application password now comes from the system-wide file and the boot password from the
    // user's, each written by its own row.
    EXPECT_TRUE(FactoryPasswordAccepted(settings, false, "kingfisher"));
    EXPECT_TRUE(FactoryPasswordAccepted(settings, true, "kingfisher"));
    // Rewriting the file must not narrow its mode, or the digest would stop counting for the other
    // users.
    EXPECT_EQ(Mode(SystemFile()), 0644u) << "every user's programs still read it";
}

TEST_F(SystemWidePasswords, TheToolKeepsItsFileFromOtherUsers) {
    struct Row {
        const char* name;
        QString file;
        int before; // the mode it had; 0: none
        mode_t after;
        bool saysMode;
    };
    // Only the write bits of group and others are taken away: 0666 becomes 0644 and 0660 becomes
    // 0640, while 0640 stays. A new file is for its owner alone, except the system-wide one, which
    // others have to read.
    const Row rows[] = {
        {"a new user's file", UserFile(), 0, 0600, false},
        {"a new file given", GivenFile(), 0, 0600, false},
        {"a new system-wide file", SystemFile(), 0, 0644, false},
        {"a file of the owner and its group to read", UserFile(), 0640, 0640, false},
        {"a file everyone may write", GivenFile(), 0666, 0644, true},
        {"a file its group may write", UserFile(), 0660, 0640, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The folders go as well as the files, so the command has to create them and their mode
        // can be checked. The given file lies directly in the test's folder, which has to stay.
        for (const QString& path : {UserFile(), SystemFile()})
            QDir(QFileInfo(path).absolutePath()).removeRecursively();
        QFile::remove(GivenFile());
        if (row.before != 0) {
            // Gives the file some other setting, looked for again at the end to show that
            // tightening the mode did not cost any content.
            Write(row.file, "[Ports]\nCOM1=/dev/ttyUSB0\n");
            ::chmod(row.file.toLocal8Bit(), static_cast<mode_t>(row.before));
        }
        // The user's file is reached without --settings, the others by naming them.
        const std::string arguments =
            row.file == UserFile() ? "" : "--settings '" + row.file.toStdString() + "' ";
        EXPECT_EQ(RunTool("kingfisher\n", arguments + "BootPassword"), 0) << output;
        EXPECT_EQ(Mode(row.file), row.after);
        // A folder made for it is as private as the file.
        if (row.before == 0 && row.file != GivenFile()) {
            // A folder made for a 0644 file is open to others to enter, giving 0755; one made for
            // a 0600 file stays closed with 0700.
            EXPECT_EQ(Mode(QFileInfo(row.file).absolutePath()), row.after == 0644 ? 0755u : 0700u);
        }
        // The change of mode is mentioned only if others could write before, so rows with a new
        // file or an unchanged mode must not mention it.
        EXPECT_EQ(output.find("was writable by other users") != std::string::npos, row.saysMode)
            << output;
        const TSettings settings(row.file);
        EXPECT_TRUE(FactoryPasswordAccepted(settings, true, "kingfisher"));
        if (row.before != 0) {
            // The port written before the command ran is still there.
            EXPECT_EQ(settings.Value("Ports/COM1"), "/dev/ttyUSB0");
        }
    }
}

} // namespace

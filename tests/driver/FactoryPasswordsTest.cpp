/*
 * Checks the factory passwords at three levels: acceptance against a settings file, the digest
 * text itself, and the command that stores a new digest. Each fixture test gets its own temporary
 * directory, where the settings file does not exist until something writes it, so the shipped
 * passwords apply at first. Tests that store a password open a new settings object afterwards, so
 * they judge what reached the file. The command tests build on the same fixture and run the real
 * executable through the shell, looking at its exit status, its output and the file.
 */
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "qt/Settings.h"
#include "passwords/FactoryPasswords.h"

namespace {

class FactoryPasswords : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath("brantwick.ini"); }
    // A file that does not exist gives an empty string.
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
    // Besides the two right pairs, each row is a near miss: wrong case, the other update's
    // password, a prefix, an extra letter or a trailing blank. They show that the comparison is
    // exact and that bootUpdate selects which password counts.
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
        // The inner scope ends this settings object before the next one opens the same file.
        TSettings settings(file());
        ASSERT_TRUE(StoreFactoryPassword(settings, ApplicationPasswordSetting, "heron"));
    }
    TSettings settings(file());
    EXPECT_TRUE(FactoryPasswordAccepted(settings, false, "heron"));
    EXPECT_FALSE(FactoryPasswordAccepted(settings, false, "pelican"));
    // The boot setting was never stored, so its shipped password still holds.
    EXPECT_TRUE(FactoryPasswordAccepted(settings, true, "marigold"));
    // The new password must not appear in the file as readable text.
    EXPECT_EQ(FileText().find("heron"), std::string::npos);
}

TEST(PasswordDigest, IsStandardPbkdf2HmacSha256) {
    // RFC 7914 section 11, first 32 bytes of the derived key.
    const uint8_t salt[] = {'s', 'a', 'l', 't'};
    // The digest text has four fields separated by '$': scheme, iteration count, salt and derived
    // key, the last two in base64. A 32-byte key makes 44 characters. Stored settings depend on
    // this layout, so a change to it would lock out passwords already set.
    EXPECT_EQ(MakePasswordDigest("passwd", salt, 1),
              "pbkdf2-sha256$1$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=");
    EXPECT_TRUE(PasswordMatchesDigest(
        "Password", "pbkdf2-sha256$80000$TmFDbA==$TdzY9guYviGDDO5e8icB+WQaRBjQTAQUrv8Ih2s0q1Y="));
}

TEST(PasswordDigest, FreshDigestsAreSaltedSlowAndVerify) {
    // No salt is passed, so each call makes its own and the same password gives two different
    // texts.
    const std::string first = MakePasswordDigest("heron");
    const std::string second = MakePasswordDigest("heron");
    EXPECT_NE(first, second);
    // rfind with position 0 can match only at the start, so this tests the prefix; the default
    // iteration count must be written into the digest.
    EXPECT_EQ(first.rfind("pbkdf2-sha256$" + std::to_string(PasswordDigestIterations) + "$", 0),
              0u);
    // A floor that fails the test if the default is lowered below 200000 iterations.
    EXPECT_GE(PasswordDigestIterations, 200000);
    EXPECT_TRUE(PasswordMatchesDigest("heron", first));
    EXPECT_TRUE(PasswordMatchesDigest("heron", second));
    EXPECT_FALSE(PasswordMatchesDigest("Heron", first));
}

TEST(PasswordDigest, MalformedDigestsRejectEvenTheRightPassword) {
    const uint8_t salt[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A fixed salt and only 1000 iterations make a digest that is quick to check and easy to take
    // apart for the rows below.
    const std::string good = MakePasswordDigest("pelican", salt, 1000);
    // Shows that the unchanged digest works, so a rejection below comes from the change made in
    // that row.
    ASSERT_TRUE(PasswordMatchesDigest("pelican", good));
    // The eight salt bytes above in base64; it has to be kept in step with them.
    const std::string saltText = "AQIDBAUGBwg=";
    const std::string hashText = good.substr(good.rfind('$') + 1);
    struct Row {
        const char* name;
        std::string digest;
    };
    // Most rows spoil one field and leave the rest valid. Cutting the hash to 40 of its 44
    // characters still leaves well-formed base64, but for 30 bytes instead of 32. The different
    // salt is well formed too, ending in byte 9 where the real one ends in 8. The absurd count
    // fits a 32-bit int, so it takes a limit, not a parse error, to refuse it.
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
        // The right shipped password, but stored as plain text where a digest belongs.
        settings.SetValue(BootPasswordSetting, "marigold");
    }
    TSettings settings(file());
    // A setting that is present but unreadable must reject, even for the shipped password. Only an
    // absent setting falls back to it, as the application password does on the next line.
    EXPECT_FALSE(FactoryPasswordAccepted(settings, true, "marigold"));
    EXPECT_TRUE(FactoryPasswordAccepted(settings, false, "pelican"));
}

// The command that writes a new digest, run as the operator would.
class SetPasswordCommand : public FactoryPasswords {
  protected:
    // Standard output and standard error of the latest Run together; each call replaces it.
    std::string output;
    // `input` is what the command reads on its standard input; `prefix` runs
    // it under another command (another user).
    int Run(const std::string& input, const std::string& arguments, QString settings = {},
            const std::string& prefix = {}) {
        if (settings.isEmpty())
            settings = file();
        const std::string inFile = dir.filePath("in.txt").toStdString();
        const std::string outFile = dir.filePath("out.txt").toStdString();
        // The temporary stream is closed at the end of this statement, so the input is on disk
        // before the command starts. Binary mode keeps the bytes as given.
        std::ofstream(inFile, std::ios::binary) << input;
        // Paths are in single quotes and so must not contain one. `arguments` is left unquoted, so
        // an empty string passes no argument at all.
        const std::string command = prefix + " '" SET_PASSWORD_EXE "' --settings '" +
                                    settings.toStdString() + "' " + arguments + " <'" + inFile +
                                    "' >'" + outFile + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(outFile);
        std::stringstream text;
        text << in.rdbuf();
        output = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // "(none)" tells a file that cannot be opened from an empty one. A folder gives "(none)" as
    // well.
    static std::string Bytes(const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string("(none)");
    }
};

TEST_F(SetPasswordCommand, WritesADigestTheToolAccepts) {
    ASSERT_EQ(Run("kingfisher\n", "BootPassword"), 0) << output;
    // The command must not repeat the password in its output.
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
        int status;
        const char* says;
    };
    // Status 1 means the password was refused, 2 that the command line was wrong. 257 bytes is one
    // over the limit, and the megabyte row checks that far longer input ends in the same message.
    // The cut sequence is a lead byte with no continuation byte after it.
    const Row rows[] = {
        {"no input", "", "ApplicationPassword", 1, "No password read"},
        {"empty line", "\n", "ApplicationPassword", 1, "must not be empty"},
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
        // No refusal may create the file, which also lets all rows share one directory.
        EXPECT_FALSE(QFile::exists(file()));
    }
}

TEST_F(SetPasswordCommand, LongestAndNonAsciiPasswordsThatCanBeTypedAreStored) {
    // 256 bytes is the longest accepted length. The second password has an accented letter of two
    // UTF-8 bytes; it must match again byte for byte when entered.
    for (const std::string& password : {std::string(256, 'h'), std::string("h\xc3\xa9ron")}) {
        ASSERT_EQ(Run(password + "\n", "ApplicationPassword"), 0) << output;
        TSettings settings(file());
        EXPECT_TRUE(FactoryPasswordAccepted(settings, false, password));
    }
}

// Success is said only once the digest is in the file; a file the tool cannot
// read as written is left alone, with the administrator's other settings.
TEST_F(SetPasswordCommand, SaysWhyNothingWasSavedAndLeavesTheFileAsItWas) {
    const uint8_t salt[] = {1, 2, 3, 4};
    const std::string heron = MakePasswordDigest("heron", salt, 1000);
    const std::string otherSettings = "[Ports]\nCOM1=/dev/serial/by-id/usb-cable\n";
    struct Row {
        const char* name;
        // Called inside the loop after the clean-up, because each row needs its own starting state
        // at the same path.
        std::function<QString()> make; // the --settings path
        int status;
        const char* says;
    };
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
             // Makes the parent a regular file, so the path returned below can never exist.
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
        // The previous row may have left a folder or a regular file here; the first call removes a
        // folder, the second a file.
        QDir(file()).removeRecursively();
        QFile::remove(file());
        const QString settings = row.make();
        // Taken after make() and before the command, as the state a refused run must leave.
        const std::string before = Bytes(settings);
        EXPECT_EQ(Run("kingfisher\n", "ApplicationPassword", settings), row.status) << output;
        EXPECT_NE(output.find(row.says), std::string::npos) << output;
        EXPECT_NE(output.find(settings.toStdString()), std::string::npos) << output;
        TSettings after(settings);
        if (row.status == 0) {
            EXPECT_TRUE(FactoryPasswordAccepted(after, false, "kingfisher"));
            // The "missing" row starts with no file, so it has no other settings to preserve.
            if (before != "(none)") {
                EXPECT_NE(FileText().find(otherSettings), std::string::npos) << FileText();
            }
        } else {
            // A failed run must say that nothing changed and must not also claim success.
            EXPECT_NE(output.find("nothing changed"), std::string::npos) << output;
            EXPECT_EQ(output.find("ApplicationPassword changed"), std::string::npos) << output;
            EXPECT_EQ(Bytes(settings), before);
        }
    }
}

// A file the operator may not write: only an ordinary user sees it read-only.
TEST_F(SetPasswordCommand, AReadOnlyFileKeepsTheOldPassword) {
    // Root is not held back by permission bits, so the tool has to run as another user, and only
    // root can switch to one.
    if (geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0)
        GTEST_SKIP() << "needs root and setpriv to run the tool as another user";
    const uint8_t salt[] = {1, 2, 3, 4};
    const std::string heron = MakePasswordDigest("heron", salt, 1000);
    std::ofstream(file().toStdString()) << "[General]\nApplicationPassword=" << heron << "\n";
    ASSERT_TRUE(
        QFile::setPermissions(file(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // QTemporaryDir gives access to its owner alone. The other user needs to read and enter the
    // directory to reach the file, but gets no right to write in it.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
    const std::string before = FileText();
    // The shell opens the input and output files as root before setpriv changes the user, so the
    // redirections still work in a directory the tool cannot write to.
    EXPECT_EQ(Run("kingfisher\n", "ApplicationPassword", file(),
                  "setpriv --reuid=65534 --regid=65534 --clear-groups"),
              1)
        << output;
    EXPECT_NE(output.find(file().toStdString() + ": it is read-only for this user"),
              std::string::npos)
        << output;
    EXPECT_EQ(FileText(), before);
    // The old digest must still be usable, not merely unchanged text.
    TSettings settings(file());
    EXPECT_TRUE(FactoryPasswordAccepted(settings, false, "heron"));
}

} // namespace

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "platform/qt/Settings.h"
#include "window/FactoryPasswords.h"

namespace {

class FactoryPasswords : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath("brantwick.ini"); }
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
        TSettings settings(file());
        ASSERT_TRUE(StoreFactoryPassword(settings, ApplicationPasswordSetting, "heron"));
    }
    TSettings settings(file());
    EXPECT_TRUE(FactoryPasswordAccepted(settings, false, "heron"));
    EXPECT_FALSE(FactoryPasswordAccepted(settings, false, "pelican"));
    EXPECT_TRUE(FactoryPasswordAccepted(settings, true, "marigold"));
    EXPECT_EQ(FileText().find("heron"), std::string::npos);
}

TEST(PasswordDigest, IsStandardPbkdf2HmacSha256) {
    // RFC 7914 section 11, first 32 bytes of the derived key.
    const uint8_t salt[] = {'s', 'a', 'l', 't'};
    EXPECT_EQ(MakePasswordDigest("passwd", salt, 1),
              "pbkdf2-sha256$1$c2FsdA==$VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw=");
    EXPECT_TRUE(PasswordMatchesDigest(
        "Password", "pbkdf2-sha256$80000$TmFDbA==$TdzY9guYviGDDO5e8icB+WQaRBjQTAQUrv8Ih2s0q1Y="));
}

TEST(PasswordDigest, FreshDigestsAreSaltedSlowAndVerify) {
    const std::string first = MakePasswordDigest("heron");
    const std::string second = MakePasswordDigest("heron");
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind("pbkdf2-sha256$" + std::to_string(PasswordDigestIterations) + "$", 0),
              0u);
    EXPECT_GE(PasswordDigestIterations, 200000);
    EXPECT_TRUE(PasswordMatchesDigest("heron", first));
    EXPECT_TRUE(PasswordMatchesDigest("heron", second));
    EXPECT_FALSE(PasswordMatchesDigest("Heron", first));
}

TEST(PasswordDigest, MalformedDigestsRejectEvenTheRightPassword) {
    const uint8_t salt[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::string good = MakePasswordDigest("pelican", salt, 1000);
    ASSERT_TRUE(PasswordMatchesDigest("pelican", good));
    const std::string saltText = "AQIDBAUGBwg=";
    const std::string hashText = good.substr(good.rfind('$') + 1);
    struct Row {
        const char* name;
        std::string digest;
    };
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
        settings.SetValue(BootPasswordSetting, "marigold");
    }
    TSettings settings(file());
    EXPECT_FALSE(FactoryPasswordAccepted(settings, true, "marigold"));
    EXPECT_TRUE(FactoryPasswordAccepted(settings, false, "pelican"));
}

// The command that writes a new digest, run as the operator would.
class SetPasswordCommand : public FactoryPasswords {
  protected:
    std::string output;
    int Run(const std::string& input, const std::string& arguments) {
        const std::string outFile = dir.filePath("out.txt").toStdString();
        const std::string command = "printf '" + input + "' | '" SET_PASSWORD_EXE "' --settings '" +
                                    file().toStdString() + "' " + arguments + " >'" + outFile +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(outFile);
        std::stringstream text;
        text << in.rdbuf();
        output = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(SetPasswordCommand, WritesADigestTheToolAccepts) {
    ASSERT_EQ(Run("kingfisher\\n", "BootPassword"), 0) << output;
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
    };
    const Row rows[] = {
        {"no input", "", "ApplicationPassword", 1},
        {"empty line", "\\n", "ApplicationPassword", 1},
        {"trailing blank", "heron \\n", "ApplicationPassword", 1},
        {"leading tab", "\\theron\\n", "ApplicationPassword", 1},
        {"unknown setting", "heron\\n", "AdminPassword", 2},
        {"setting missing", "heron\\n", "", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Run(row.input, row.arguments), row.status) << output;
        EXPECT_FALSE(QFile::exists(file()));
    }
}

} // namespace

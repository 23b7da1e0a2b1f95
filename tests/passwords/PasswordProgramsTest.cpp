// brantwick-cli and brantwick-set-password read a password by the same rules:
// one table of inputs through both executables, from a pipe and from a file,
// and nothing they are given in place of a file makes them wait.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include "qt/Settings.h"
#include "tests/passwords/PasswordInputRows.h"
#include "tests/support/TempDir.h"

namespace {

// What one finished run left behind. The defaults also stand for a run that did not start or had
// to be killed.
struct TRun {
    // Stays -1 unless the program ended normally, so a crash or a hang cannot pass for one of the
    // expected codes 0, 1, 3, 4 or 5.
    int ExitCode = -1;
    std::string Err;
    // Standard output parsed as one JSON object. Output that is not JSON gives an empty object,
    // whose lookups yield empty strings, so a comparison with an expected outcome fails rather
    // than crashes.
    QJsonObject Json;
};

// Salt and the last argument are constant, so two digests made here differ only by their password.
std::string Digest(const std::string& password) {
    const uint8_t salt[] = {3, 1, 4, 1, 5, 9};
    return MakePasswordDigest(password, salt, 1000);
}

// GoogleTest builds a new fixture for each test, so settings, FIFOs and password files of one test
// are not seen by the next.
class PasswordPrograms : public testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no program is started without its
    // private folders.
    void SetUp() override {
        ASSERT_FALSE(Dir.Path().empty());
        for (const char* folder : {"tmp", "config", "data", "xdg"})
            std::filesystem::create_directories(Dir.File(folder));
    }

    // How a script runs it: a private home for settings, log and working
    // files, and a system-wide folder of the test's own. `stdinFile` stands
    // for standard input, else `input` is piped in and closed.
    TRun Run(const char* program, const QStringList& args, const std::string& input,
             const std::string& stdinFile = {}) {
        QProcess process;
        // The inherited environment stays, as the programs may need its library and platform
        // variables; only the four folders below are redirected.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", QString::fromStdString(Dir.File("tmp")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(Dir.File("config")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(Dir.File("data")));
        environment.insert("XDG_CONFIG_DIRS", QString::fromStdString(Dir.File("xdg")));
        process.setProcessEnvironment(environment);
        // Has to be set before start(). QProcess then takes standard input from the file, and the
        // input argument plays no part.
        if (!stdinFile.empty())
            process.setStandardInputFile(QString::fromStdString(stdinFile));
        process.start(program, args);
        TRun run;
        // No failure is recorded here: the caller sees exit code -1 and fails on its own
        // expectation.
        if (!process.waitForStarted())
            return run;
        if (stdinFile.empty()) {
            process.write(input.data(), static_cast<qint64>(input.size()));
            // Gives the program its end of input once the bytes are written. Without it the row
            // "no line end" would leave the reader waiting for more after "heron".
            process.closeWriteChannel();
        }
        // Only a guard: every run here ends at once unless it hangs.
        if (!process.waitForFinished(60000)) {
            // Does not end the test, so the process is still killed and waited for below;
            // otherwise it would be running when QProcess is destroyed.
            ADD_FAILURE() << program << " still runs";
            process.kill();
            process.waitForFinished();
            return run;
        }
        // exitCode() has a meaning only after a normal exit, so a crash is turned into -1.
        run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.Err = process.readAllStandardError().toStdString();
        run.Json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        return run;
    }

    // An update through a port that does not exist: a password that passes
    // the check ends at the port, one that does not, before it.
    TRun Update(const QStringList& extra, const std::string& input,
                const std::string& stdinFile = {}) {
        // The port path lies in the test's own folder, where nothing creates it, so no real device
        // can be reached even with the right password.
        QStringList args{"update", "--json", "--port", QString::fromStdString(Dir.File("no-port"))};
        return Run(CLI_PATH, args + extra, input, stdinFile);
    }

    // Lies outside the redirected "config" and "xdg" folders, so a program finds it only through
    // --settings.
    std::string Settings() const { return Dir.File("brantwick.ini"); }
    // Below the folder given as XDG_CONFIG_DIRS, which is where the programs look for settings
    // that hold for every user.
    std::string SystemFile() const { return Dir.File("xdg/Brantwick/brantwick.ini"); }
    // Creates the parent folders first, as an ofstream does not, and replaces earlier content in
    // full. Binary mode keeps CR and LF as given.
    static void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    TTempDir Dir;
};

// Each row runs four times: both programs, each from a pipe and from a file. The command line tool
// is judged by how far it gets, the setting program by whether it stores a password that is then
// accepted.
TEST_F(PasswordPrograms, BothProgramsReadTheSameTableAlike) {
    // With the digest of "heron" in place, a row that should give "heron" gets past the check,
    // while a stray byte left on it shows as a wrong password.
    const std::string heron = "[General]\nApplicationPassword=" + Digest("heron") + "\n";
    const std::string file = Dir.File("password");
    for (const TPasswordInputRow& row : PasswordInputRows()) {
        SCOPED_TRACE(row.Name);
        Write(file, row.Bytes);
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "from a file" : "from a pipe");
            // Written anew for both sources, because the second half of the loop removes the file
            // and may store another one.
            Write(Settings(), heron);
            // In the file case standard input is empty, so a password can only have come from
            // --password-file.
            const TRun cli =
                fromFile ? Update({"--settings", QString::fromStdString(Settings()),
                                   "--password-file", QString::fromStdString(file)},
                                  "")
                         : Update({"--settings", QString::fromStdString(Settings())}, row.Bytes);
            const std::string outcome = cli.Json["outcome"].toString().toStdString();
            const std::string text = cli.Json["text"].toString().toStdString();
            // Reaching the missing port, exit 5, proves that the password was read as exactly
            // "heron" and matched the digest.
            if (row.Result == piPassword && row.Password == "heron") {
                EXPECT_EQ(cli.ExitCode, 5) << cli.Err;
                EXPECT_EQ(outcome, "port-problem");
            } else if (row.Result == piPassword) {
                // Read as a password but not as "heron". For example, "heron\r\r\n" loses only its
                // CR LF, and the "heron\r" that is left does not match.
                EXPECT_EQ(cli.ExitCode, 3) << cli.Err;
                EXPECT_EQ(outcome, "wrong-password");
            } else {
                EXPECT_EQ(cli.ExitCode, 3) << cli.Err;
                // No password came out of the input, so the run ends as withdrawn. It shares exit
                // code 3 with a wrong password; only the outcome tells the two apart.
                EXPECT_EQ(outcome, "withdrawn");
                const std::string said =
                    row.Result == piNothing ? "No password given." : row.Problem;
                // The reason has to appear both in the JSON for a calling script and on standard
                // error for a person.
                EXPECT_NE(text.find(said), std::string::npos) << text;
                EXPECT_NE(cli.Err.find(said), std::string::npos) << cli.Err;
            }

            // Removed first, so that a settings file found afterwards can only have been written
            // by this run.
            std::filesystem::remove(Settings());
            // This program is given no password file option: the file case puts the file behind
            // standard input instead.
            const TRun set = Run(SET_PASSWORD_EXE,
                                 {"--settings", QString::fromStdString(Settings()), "BootPassword"},
                                 row.Bytes, fromFile ? file : std::string());
            // A password that was read well may still be unfit to be set. The expected refusal is
            // taken from PasswordProblem itself, so the row table need not know those rules; an
            // empty text means that it is accepted.
            const std::string refused =
                row.Result == piPassword ? PasswordProblem(row.Password) : std::string();
            if (row.Result == piPassword && refused.empty()) {
                EXPECT_EQ(set.ExitCode, 0) << set.Err;
                // Reads the settings file back and checks the stored digest against the row's
                // password, so a digest of altered bytes would fail even though the program
                // reported success.
                EXPECT_TRUE(FactoryPasswordAccepted(TSettings(QString::fromStdString(Settings())),
                                                    true, row.Password));
            } else {
                EXPECT_EQ(set.ExitCode, 1) << set.Err;
                const std::string said = row.Result == piPassword  ? refused
                                         : row.Result == piNothing ? "No password read"
                                                                   : row.Problem;
                EXPECT_NE(set.Err.find(said), std::string::npos) << set.Err;
                EXPECT_NE(set.Err.find("; nothing changed.\n"), std::string::npos) << set.Err;
                // The refusal has to come before any write: not even an empty settings file may be
                // left.
                EXPECT_FALSE(std::filesystem::exists(Settings()));
            }
        }
    }
}

// A FIFO waits for a writer that never comes, a device never ends: each is
// refused by name at once, the settings as a settings problem (exit 4), the
// password as no password (exit 3), never as a wrong one.
TEST_F(PasswordPrograms, NothingWaitsOnAFifoOrADevice) {
    const std::string fifo = Dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The file the programs pick when no --settings is given, as XDG_CONFIG_HOME points to the
    // "config" folder.
    const std::string userFile = Dir.File("config/Brantwick/brantwick.ini");
    const QString q = QString::fromStdString(fifo);
    // An empty stdinFile means that "heron\n" is piped in. With userFileIsFifo set, the FIFO takes
    // the place of the settings file found by default.
    struct Row {
        const char* name;
        const char* program;
        QStringList args;
        std::string stdinFile;
        bool userFileIsFifo;
        int exitCode;
        std::string says;
    };
    const QStringList update{"update", "--json", "--port",
                             QString::fromStdString(Dir.File("no-port"))};
    const QStringList settings{"--settings", QString::fromStdString(Settings())};
    const QString folder = QString::fromStdString(Dir.Path());
    // clang-format off
    const Row rows[] = {
        {"cli: --settings FIFO", CLI_PATH, update + QStringList{"--settings", q}, "", false, 4,
         fifo + ": it is not a regular file"},
        {"cli: the user's settings file a FIFO", CLI_PATH, update, "", true, 4,
         userFile + ": it is not a regular file"},
        {"cli: --password-file FIFO", CLI_PATH,
         update + settings + QStringList{"--password-file", q}, "", false, 3,
         fifo + ": not a regular file (a FIFO)"},
        {"cli: --password-file /dev/zero", CLI_PATH,
         update + settings + QStringList{"--password-file", "/dev/zero"}, "", false, 3,
         "/dev/zero: not a regular file (a device)"},
        {"cli: --password-file a folder", CLI_PATH,
         update + settings + QStringList{"--password-file", folder}, "", false, 3,
         Dir.Path() + ": not a regular file (a folder)"},
        {"cli: standard input /dev/zero", CLI_PATH, update + settings, "/dev/zero", false, 3,
         "The password holds a NUL byte."},
        {"cli: standard input /dev/null", CLI_PATH, update + settings, "/dev/null", false, 3,
         "No password given."},
        {"cli: ports with the user's settings file a FIFO", CLI_PATH, {"ports"}, "", true, 4,
         userFile + ": it is not a regular file"},
        {"set-password: --settings FIFO", SET_PASSWORD_EXE,
         {"--settings", q, "ApplicationPassword"}, "", false, 1,
         fifo + ": it is not a regular file; nothing changed."},
        {"set-password: the user's settings file a FIFO", SET_PASSWORD_EXE,
         {"ApplicationPassword"}, "", true, 1, userFile + ": it is not a regular file"},
        {"set-password: standard input /dev/null", SET_PASSWORD_EXE,
         settings + QStringList{"ApplicationPassword"}, "/dev/null", false, 1,
         "No password read; nothing changed."},
        {"set-password: standard input /dev/zero", SET_PASSWORD_EXE,
         settings + QStringList{"ApplicationPassword"}, "/dev/zero", false, 1,
         "The password holds a NUL byte; nothing changed."},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An earlier row may have left its FIFO here. It would make the next mkfifo fail, and
        // would spoil rows that expect no user file.
        std::filesystem::remove(userFile);
        if (row.userFileIsFifo) {
            std::filesystem::create_directories(Dir.File("config/Brantwick"));
            ASSERT_EQ(::mkfifo(userFile.c_str(), 0600), 0);
        }
        // A readable password is on the pipe, so rows without a stdinFile are refused for the path
        // they name and not for want of input.
        const TRun run = Run(row.program, row.args, "heron\n", row.stdinFile);
        EXPECT_EQ(run.ExitCode, row.exitCode) << run.Err;
        EXPECT_NE(run.Err.find(row.says), std::string::npos) << run.Err;
        struct stat info {};
        // stat() does not open the FIFO and so cannot block. It is checked after each row, since a
        // program that saves settings by replacing the file would turn it into a regular one.
        ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "never replaced by a regular file";
    }
}

// The administrator's digest holds over the one given with --settings, and
// the command line says so once, naming both files.
TEST_F(PasswordPrograms, TheSystemWideDigestHoldsAndIsNamed) {
    // The two files hold different digests, so the password that is accepted shows which file was
    // used.
    Write(SystemFile(), "[General]\nApplicationPassword=" + Digest("heron") + "\n");
    Write(Settings(), "[General]\nApplicationPassword=" + Digest("wren") + "\n");
    const QStringList settings{"--settings", QString::fromStdString(Settings())};
    // The whole line is compared, line end included, so both paths and their order count.
    const std::string notice = "ApplicationPassword in " + Settings() +
                               " is not used: " + SystemFile() + " sets it for every user.\n";

    // "wren" matches the file named by --settings and is still refused, which shows that the
    // digest in that file is not accepted as a second choice.
    const TRun wren = Update(settings, "wren\n");
    EXPECT_EQ(wren.ExitCode, 3) << wren.Err;
    EXPECT_EQ(wren.Json["outcome"].toString(), "wrong-password");
    // First and last place are equal when the notice stands once, but also when it is absent (both
    // npos). The next check rules out the second case.
    EXPECT_EQ(wren.Err.find(notice), wren.Err.rfind(notice)) << wren.Err;
    EXPECT_NE(wren.Err.find(notice), std::string::npos) << wren.Err;

    // The administrator's password gets as far as the missing port, and the notice appears here
    // too, so it does not depend on a wrong password.
    const TRun heron = Update(settings, "heron\n");
    EXPECT_EQ(heron.ExitCode, 5) << heron.Err;
    EXPECT_NE(heron.Err.find(notice), std::string::npos) << heron.Err;

    // Without a digest of its own there is nothing to say.
    Write(Settings(), "");
    // Exit 5 shows that the system-wide digest is still in force; only the notice is gone, as no
    // digest is being passed over.
    const TRun plain = Update(settings, "heron\n");
    EXPECT_EQ(plain.ExitCode, 5) << plain.Err;
    EXPECT_EQ(plain.Err.find(" is not used: "), std::string::npos) << plain.Err;
}

} // namespace

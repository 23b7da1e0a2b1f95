// brantwick-cli as a script runs it: arguments, the password on standard
// input, a private settings file and TMPDIR, the virtual radio on a
// pseudo-terminal at the other end.
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/PortProbe.h"
#include "session/BenchOutcome.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/SavedImages.h"
#include "tests/support/UpdateLogEntries.h"

namespace {

// Runs the command-line program as a separate process against a virtual radio and judges it by
// what a caller can observe: exit code, standard output, standard error, and the files left on
// disk. Start launches it in a private directory, Finish waits for it and collects a TRun, and Run
// joins the two; RunShell does the same for lines that need pipes, redirections or other
// variables. A test that uses a radio starts it first, because its device name goes into the
// settings or arguments. Runs within one test share the directory, so the update log and history
// carry over from one run to the next.
struct TRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// Order and duplicates are kept, since tests rely on passing --port twice or a flag at an exact
// place. The strings are taken as UTF-8.
QStringList Arguments(const std::vector<std::string>& args) {
    QStringList list;
    for (const std::string& arg : args)
        list << QString::fromStdString(arg);
    return list;
}

// The checks here do not stop the test. Text that is no JSON object is printed with the failure
// and an empty object is returned, so the caller's own comparisons fail as well instead of
// crashing.
QJsonObject ParseJson(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

// One digest runs over the contents of the files in the order given, without names or separators.
// Swapping two files therefore changes the result. It comes back as 64 lower-case hex digits, the
// form the program is expected to print.
std::string Sha256Of(const std::vector<std::string>& files) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::string& file : files)
        hash.addData(QByteArray::fromStdString(ReadWhole(file)));
    return hash.result().toHex().toStdString();
}

class CommandLine : public testing::Test {
  protected:
    // A fatal failure here keeps the test body from running. The tmp directory has to exist before
    // the first run, because the program is pointed at it through TMPDIR and LeftInTmp would throw
    // on a missing directory.
    void SetUp() override {
        ASSERT_FALSE(Dir.Path().empty());
        std::filesystem::create_directories(Dir.File("tmp"));
    }

    // The temporary stream replaces what the file held and closes at the end of the statement, so
    // the text is on disk before a program is started. An empty text still leaves an existing,
    // empty file.
    void WriteSettings(const std::string& text) { std::ofstream(Settings()) << text; }
    std::string Settings() const { return Dir.File("brantwick.ini"); }

    // Every working file the program left behind.
    std::vector<std::string> LeftInTmp() const {
        std::vector<std::string> names;
        // Directories are listed as well as files, so an empty working directory left behind also
        // fails the tests that expect nothing here.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Dir.File("tmp")))
            names.push_back(entry.path().string());
        return names;
    }

    // The program with the test's settings file and TMPDIR; `input` is its
    // standard input, closed after.
    void Start(QProcess& program, const std::vector<std::string>& args,
               const std::string& input = {}) {
        // The caller's environment is the base, and the variables that decide where files go and
        // which language is spoken are replaced. RunShell repeats the same list, so a change here
        // belongs there too.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", QString::fromStdString(Dir.File("tmp")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(Dir.File("config")));
        // The tests read the update log and the wire trace under data/Brantwick inside the test's
        // directory. Without this variable the runs would write to the data directory of whoever
        // runs the tests.
        environment.insert("XDG_DATA_HOME", QString::fromStdString(Dir.File("data")));
        // The output is read in English, whatever the desk's language.
        environment.insert("LANGUAGE", "");
        environment.insert("LC_ALL", "C.UTF-8");
        program.setProcessEnvironment(environment);
        QStringList list = Arguments(args);
        if (!args.empty() && args[0] != "--help" && args[0] != "--version")
            list << "--settings" << QString::fromStdString(Settings());
        program.start(CLI_PATH, list);
        // A fatal failure leaves Start but not its caller, so Run still goes on to Finish, whose
        // own checks then fail too.
        ASSERT_TRUE(program.waitForStarted());
        if (!input.empty())
            program.write(input.data(), static_cast<qint64>(input.size()));
        // QProcess closes the channel once the pending bytes are written, so the program reads
        // "pelican\n" and then end of file. With no input it meets end of file at once, which is
        // how the row without a password is made.
        program.closeWriteChannel();
    }

    // Waiting also moves the data: QProcess sends pending input and takes in both outputs
    // meanwhile, so a full pipe cannot block the program. The limit is 180 s, well above the 40 s
    // erase pause of an update. Output a test has already read is not returned again, so the test
    // must put it back in front itself.
    static TRun Finish(QProcess& program) {
        TRun run;
        EXPECT_TRUE(program.waitForFinished(180000));
        // This holds for the signal tests too: the program has to catch the signal and exit with
        // its own code, not die of it.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        run.ExitCode = program.exitCode();
        run.Out = program.readAllStandardOutput().toStdString();
        run.Err += program.readAllStandardError().toStdString();
        return run;
    }

    // A shell line with $CLI, the test's settings file as $SETTINGS and the
    // same environment as Start; the shell's own exit code is the result.
    TRun RunShell(const std::string& line) {
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", QString::fromStdString(Dir.File("tmp")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(Dir.File("config")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(Dir.File("data")));
        // The output is read in English, whatever the desk's language.
        environment.insert("LANGUAGE", "");
        environment.insert("LC_ALL", "C.UTF-8");
        // The path travels as a variable so that a line can write "$CLI" in quotes, and a path
        // with spaces needs no escaping.
        environment.insert("CLI", CLI_PATH);
        environment.insert("SETTINGS", QString::fromStdString(Settings()));
        shell.setProcessEnvironment(environment);
        // Bash is named outright because one of the lines reads PIPESTATUS, which a plain sh need
        // not have. Unlike Start, nothing is appended to the command, so a line that needs the
        // settings file must pass "$SETTINGS" itself.
        shell.start("/bin/bash", {"-c", QString::fromStdString(line)});
        EXPECT_TRUE(shell.waitForStarted());
        // A command in the line that does not take its input from a pipe or redirection sees end
        // of file at once and cannot wait for typing.
        shell.closeWriteChannel();
        return Finish(shell);
    }

    // Suits runs that need nothing between start and end. Tests that watch the output or send a
    // signal while the program runs call Start and Finish themselves.
    TRun Run(const std::vector<std::string>& args, const std::string& input = {}) {
        QProcess program;
        Start(program, args, input);
        return Finish(program);
    }

    // Holds the settings file and the tmp, config and data directories, and also the radio's image
    // files where a test hands it to TRadioProcess. Tests that loop over rows and count log
    // entries must clear data between the rows.
    TTempDir Dir;
};

// The expected hashes are computed from the set's files at test time, so a changed sample set
// needs no new hash here, though its label, series and part counts are written out.
TEST_F(CommandLine, HelpVersionInfoAndPortsNeedNoRadio) {
    TPseudoTerminal line;
    // Three kinds of entry are needed: COM1 names a device that exists, COM2 a relative path the
    // program must refuse, and COM3 an absolute path with nothing behind it.
    WriteSettings("[Ports]\nCOM1=" + line.SlavePath() +
                  "\nCOM2=relative/tty\nCOM3=" + Dir.File("unplugged") + "\n");
    const std::string set = BRANTWICK_SET_DIR;
    std::vector<std::string> codeParts;
    for (int n = 1; n <= 9; ++n)
        codeParts.push_back(set + "/CODE_" + std::to_string(n));
    // The order is part of the expected hash: attributes, loader, CODE_1 to CODE_9, boot loader,
    // boot code, which makes 13 files. Any other order gives a different SHA-256 for the set.
    std::vector<std::string> wholeSet = {set + "/RESOURCEATTRIBUTES_", set + "/LOADER_1"};
    wholeSet.insert(wholeSet.end(), codeParts.begin(), codeParts.end());
    wholeSet.push_back(set + "/LOADER_BOOT_1");
    wholeSet.push_back(set + "/CODE_BOOT_1");

    // Each string in lines is looked for on its own anywhere in standard output, so neither their
    // order nor the text between them is checked.
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"help",
         {"--help"},
         {"Exit codes:", "  3   wrong password, or none given",
          "  10  stopped by a signal (SIGINT, SIGTERM, SIGHUP)", "  --password-file <FILE>"}},
        {"version",
         {"--version"},
         {std::string("brantwick-cli ") + BRANTWICK_VERSION + "\n",
          "Firmware set: Sample set 2026.12 (SHA-256 " + Sha256Of(wholeSet) + ")\n"}},
        {"info",
         {"info"},
         {"  Series:       8200\n", "  Upgrade type: Application_Boot\n", "  Boot version: 1.13\n",
          "  Label:        Sample set 2026.12\n", "  SHA-256:      " + Sha256Of(wholeSet) + "\n",
          "application loader 1 part  ", Sha256Of({set + "/LOADER_1"}),
          "application code   9 parts", Sha256Of(codeParts), "boot loader        1 part  ",
          Sha256Of({set + "/LOADER_BOOT_1"}), "boot code          1 part  ",
          Sha256Of({set + "/CODE_BOOT_1"})}},
        {"info as JSON",
         {"info", "--json"},
         {"\"label\": \"Sample set 2026.12\"", "\"setSha256\": \"" + Sha256Of(wholeSet) + "\"",
          "\"outcome\": \"success\""}},
        {"ports",
         {"ports"},
         {"COM1   " + line.SlavePath(), " available\n",
          "COM2   -                        The setting Ports/COM2 is not an absolute device "
          "path.\n",
          "COM3   " + Dir.File("unplugged"), " missing (No such file or directory)\n",
          "COM33  /dev/ttyUSB0 ", "COM64  /dev/ttyACM15 "}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TRun run = Run(row.args);
        EXPECT_EQ(run.ExitCode, 0);
        // Holds for the ports row too: the bad COM2 path is reported inside the table, not as a
        // message on standard error.
        EXPECT_EQ(run.Err, "");
        for (const std::string& expected : row.lines)
            EXPECT_NE(run.Out.find(expected), std::string::npos) << expected << "\nin\n" << run.Out;
    }
    // Only the ports whose device exists: COM2 has none, COM3's is not there.
    const TRun present = Run({"ports", "--present"});
    EXPECT_EQ(present.ExitCode, 0) << present.Err;
    // Searching backwards from position 0 can match only at the very start, so this demands that
    // COM1 is the first thing printed.
    EXPECT_EQ(present.Out.rfind("COM1   " + line.SlavePath(), 0), 0u) << present.Out;
    // The trailing space matters: "COM3 " does not match a line for COM33, which may well be
    // present on a machine with a USB adapter.
    for (const char* absent : {"COM2 ", "COM3 "})
        EXPECT_EQ(present.Out.find(absent), std::string::npos) << absent << present.Out;
}

// The doctor on a pseudo-terminal: nothing to fix, only that the USB checks do
// not apply; a file in place of a device is no terminal, and says so.
TEST_F(CommandLine, DoctorFindsNothingWrongWithAPseudoTerminal) {
    TPseudoTerminal line;
    // An ordinary file exists and can be opened, so only a check for a terminal can tell it from a
    // device.
    WriteFile(Dir.File("plain-file"), "not a device");
    WriteSettings("[Ports]\nCOM1=" + line.SlavePath() + "\n");

    // The far end keeps the slave open, as the virtual radio does: no rival.
    const int farEnd = ::open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(farEnd, 0);
    const TRun json = Run({"doctor", "--port", "COM1", "--json"});
    ::close(farEnd);
    EXPECT_EQ(json.ExitCode, 0) << json.Err;
    const QJsonObject result =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).object();
    EXPECT_EQ(result["command"].toString(), "doctor");
    EXPECT_EQ(result["outcome"].toString(), "success");
    const QJsonArray ports = result["ports"].toArray();
    ASSERT_EQ(ports.size(), 1) << json.Out;
    const QJsonObject com1 = ports[0].toObject();
    EXPECT_EQ(com1["port"].toString(), "COM1");
    EXPECT_EQ(com1["device"].toString().toStdString(), line.SlavePath());
    EXPECT_EQ(com1["problems"].toInt(), 0);
    const QJsonArray findings = com1["findings"].toArray();
    // One finding with a problem count of 0 is no contradiction: the entry is marked as a note,
    // and notes are not counted as problems.
    ASSERT_EQ(findings.size(), 1) << json.Out;
    EXPECT_EQ(findings[0].toObject()["check"].toString(), "not-usb");
    EXPECT_TRUE(findings[0].toObject()["note"].toBool());

    // Without --port: every present port, COM1 among them.
    const TRun all = Run({"doctor"});
    EXPECT_EQ(all.ExitCode, 0) << all.Err;
    // The machine running the test may have ports of its own, so COM1 is searched for in the
    // output rather than compared with the whole of it.
    EXPECT_NE(all.Out.find("COM1 " + line.SlavePath()), std::string::npos) << all.Out;
    EXPECT_NE(all.Out.find("  no problems found\n"), std::string::npos) << all.Out;

    const TRun file = Run({"doctor", "--port", Dir.File("plain-file")});
    // The exit code stays 0 although the device is unusable: it says that the examination was
    // carried out, and the finding itself is in the text.
    EXPECT_EQ(file.ExitCode, 0) << file.Err;
    EXPECT_NE(file.Out.find("the device is not a serial port (not a terminal)"), std::string::npos)
        << file.Out;
    EXPECT_NE(file.Out.find("Fix: Choose the device of the serial adapter."), std::string::npos)
        << file.Out;
}

// The firmware set built into the program, through the settings' port map:
// nine code parts, 8.6 MB of S-records, and the radio's 40 second erase pause.
// The help is the operator's text: it follows the locale variables; the
// result object a script reads stays English.
TEST_F(CommandLine, HelpFollowsTheLanguageAndJsonStaysEnglish) {
    // The environment member is written in front of the command as shell assignments, so one row
    // can set several variables separated by spaces.
    struct Row {
        const char* environment;
        const char* line;
        const char* exitCode; // the exit codes' part speaks the same language
    };
    // The fr:de row pins a rule that is easy to break: with fr named first the help comes out in
    // English and does not move on to the German that stands second in the list.
    const Row rows[] = {
        {"LANGUAGE=de", "Befehle:", "  6   das Funkgerät hat nicht geantwortet\n"},
        {"LANGUAGE= LC_ALL=de_DE.UTF-8", "Befehle:", "Exit-Codes:"},
        {"LANGUAGE=fr:de", "Commands:", "  6   the radio did not answer\n"},
        {"LANGUAGE=pseudo", "Çöɱɱàñďŝ:", "Éẋîţ"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.environment);
        // The line becomes, for example, LANGUAGE=de "$CLI" --help. An assignment before a command
        // applies to that command alone and overrides the value RunShell placed in the
        // environment.
        const TRun run = RunShell(std::string(row.environment) + " \"$CLI\" --help");
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_NE(run.Out.find(row.line), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find(row.exitCode), std::string::npos) << run.Out;
    }
    // An unknown command is enough to get a result object without a radio. LANGUAGE=de is in force
    // here, so English text proves that the object does not follow the locale.
    const TRun json = RunShell("LANGUAGE=de \"$CLI\" nonsense --json");
    EXPECT_NE(json.Out.find("\"outcome\": \"usage-error\""), std::string::npos) << json.Out;
    EXPECT_NE(json.Out.find("\"text\": \"unknown command nonsense\""), std::string::npos)
        << json.Out;
}

// A usage error is told in the operator's language on standard error, and in
// English to a script that asked for JSON: Qt's own words for an option it
// does not know included.
TEST_F(CommandLine, UsageErrorsAreToldInTheLanguageAndStayEnglishInJson) {
    // The two texts are the bare message. The prefix with the program's name and the closing hint
    // are added where standard error is compared.
    const struct {
        const char* arguments;
        const char* english;
        const char* german;
    } rows[] = {
        {"ports info", "one command at a time", "nur ein Befehl auf einmal"},
        {"versions", "versions needs --port", "versions braucht --port"},
        {"history --limit 0", "--limit takes a positive number, not 0",
         "--limit erwartet eine positive Zahl, nicht 0"},
        {"update --bogus", "Unknown option 'bogus'.", "Unbekannte Option 'bogus'."},
        {"info --present", "--present is for ports", "--present gilt nur für ports"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        // With --json on each line, a single run shows both sides at once: the result object on
        // standard output and the operator's sentence on standard error.
        const std::string line = std::string("\"$CLI\" ") + row.arguments + " --json";
        const TRun german = RunShell("LANGUAGE=de " + line);
        EXPECT_EQ(german.ExitCode, 2);
        EXPECT_EQ(ParseJson(german.Out)["text"].toString().toStdString(), row.english);
        // The whole of standard error is compared, so a message told twice or a stray warning
        // fails as well as a wrong translation.
        EXPECT_EQ(german.Err, std::string("brantwick-cli: ") + row.german +
                                  "\nSiehe 'brantwick-cli --help'.\n");
        // Without the LANGUAGE assignment the command keeps the C.UTF-8 locale from RunShell, so
        // both outputs are expected in English.
        const TRun english = RunShell(line);
        EXPECT_EQ(ParseJson(english.Out)["text"].toString().toStdString(), row.english);
        EXPECT_EQ(english.Err,
                  std::string("brantwick-cli: ") + row.english + "\nTry 'brantwick-cli --help'.\n");
    }
}

// A failure in the loader, told in German while the update runs: its place
// and the download's name are German in the sentence, and the result object,
// the update log and the history keep the English a script reads.
TEST_F(CommandLine, AFailureIsToldInTheLanguageAndRecordedInEnglish) {
    TRadioProcess radio(VIRTUAL_RADIO_PATH, Dir, {"--silent-on", "48"});
    ASSERT_FALSE(radio.Device.empty());
    WriteSettings("");
    // The doubled backslash leaves \n for the shell's printf to turn into a line end. LANGUAGE=de
    // stands after the pipe so that it reaches the program and not printf, and the pipeline's exit
    // code is that of the program, its last command.
    const TRun run = RunShell("printf 'pelican\\n' | LANGUAGE=de \"$CLI\" update --json --port " +
                              radio.Device + " --settings \"$SETTINGS\"");

    EXPECT_EQ(run.ExitCode, 6) << run.Err;
    EXPECT_NE(run.Err.find("Kommunikationsproblem beim Code-Download: Das Funkgerät antwortet "
                           "nicht mehr (Loader, Paar 1). Die Firmware des Funkgeräts wurde nicht "
                           "verändert.\n"),
              std::string::npos)
        << run.Err;
    // Not a terminal: the wait for the silent radio is said once, as it begins.
    EXPECT_NE(run.Err.find("Warte auf die Antwort des Funkger\u00e4ts\u2026 2 s\n"),
              std::string::npos)
        << run.Err;
    // The absence of a 3 s line is what shows that the wait is not counted up when standard error
    // is no terminal; finding the 2 s line alone would not prove it.
    EXPECT_EQ(run.Err.find("Warte auf die Antwort des Funkger\u00e4ts\u2026 3 s"),
              std::string::npos)
        << run.Err;
    const std::string english =
        "Communication problem during code download: the radio stopped answering (Loader, pair 1). "
        "The radio's firmware was not changed.";
    const QJsonObject result = ParseJson(run.Out);
    EXPECT_EQ(result["text"].toString().toStdString(), english);
    const QJsonObject failure = result["failure"].toObject();
    EXPECT_EQ(failure["where"].toString(), "Loader, pair 1");
    EXPECT_EQ(failure["download"].toString(), "Loader");
    EXPECT_EQ(failure["image"].toString(), "loader");
    // The default of true makes a missing or wrongly typed flashTouched fail; with a default of
    // false it would pass unnoticed.
    EXPECT_EQ(failure["flashTouched"].toBool(true), false);
    // The log's place follows from the XDG_DATA_HOME value that RunShell set. The directory is new
    // for this test, so exactly one entry is expected.
    const std::vector<TLogEntry> entries =
        ParseLogEntries(ReadTextFile(Dir.File("data/Brantwick/brantwick-update.log")));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Field("text"), english);
    // A second process reads the record back from the shared data directory, which shows that the
    // English text was stored and not just printed.
    const TRun history = Run({"history", "--json"});
    const QJsonArray records =
        QJsonDocument::fromJson(QByteArray::fromStdString(history.Out)).array();
    ASSERT_EQ(records.size(), 1) << history.Out;
    EXPECT_EQ(records[0].toObject()["text"].toString().toStdString(), english);
}

// The event lines count a silent radio's seconds for the bench, and end the
// count before the failure is told.
TEST_F(CommandLine, EventLinesCountTheSecondsOfAWaitForTheRadio) {
    TRadioProcess radio(VIRTUAL_RADIO_PATH, Dir, {"--silent-on", "48"});
    ASSERT_FALSE(radio.Device.empty());
    WriteSettings("");
    const TRun run = RunShell("printf 'pelican\\n' | \"$CLI\" update --events --port " +
                              radio.Device + " --settings \"$SETTINGS\"");

    EXPECT_EQ(run.ExitCode, 6) << run.Err;
    std::vector<int> waits;
    // Holds how many wait lines had come when the failed step arrived. It stays at npos if that
    // step never comes, so the last comparison then fails as well.
    size_t failedAt = std::string::npos;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);) {
        // With --events every line of standard output has to be a JSON object of its own;
        // ParseJson reports the first line that is not.
        const QJsonObject event = ParseJson(line);
        if (event["event"].toString() == "wait")
            waits.push_back(event["seconds"].toInt());
        if (event["event"].toString() == "step" && event["step"].toString() == "failed")
            failedAt = waits.size();
    }
    // From the second second, one line a second up to the watchdog's 15,
    // then the end of the wait; the clock is real, so only the shape is exact.
    ASSERT_GE(waits.size(), 3u) << run.Out;
    EXPECT_EQ(waits.front(), 2) << run.Out;
    EXPECT_EQ(waits.back(), 0) << run.Out;
    // The entry before the closing 0 is the last second counted. Asking for at least 12 rather
    // than 15 leaves room for a slow machine that misses a few ticks.
    EXPECT_GE(waits[waits.size() - 2], 12) << run.Out;
    // The loop stops before the last entry, because the closing 0 is meant to fall. For 2, 3, 4, 0
    // it compares 3 with 2 and 4 with 3 and leaves the 0 alone.
    for (size_t i = 1; i + 1 < waits.size(); ++i)
        EXPECT_GT(waits[i], waits[i - 1]) << run.Out;
    EXPECT_EQ(failedAt, waits.size()) << "the count ends before the failure";
}

// The full successful path, checked from each end: the result object, the progress text, the bytes
// the radio received, and the log and wire trace written on the way.
TEST_F(CommandLine, TheEmbeddedSampleSetUpdatesTheRadio) {
    TRadioProcess radio(VIRTUAL_RADIO_PATH, Dir, {});
    ASSERT_FALSE(radio.Device.empty());
    // COM7 is bound to the radio's device, so the result must give COM7 as the port and the path
    // as the device. The wire trace is switched on for the check at the end.
    WriteSettings("[Ports]\nCOM7=" + radio.Device + "\n[Support]\nWireTrace=true\n");

    const TRun run = Run({"update", "--port", "COM7", "--json"}, "pelican\n");

    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const QJsonObject result = ParseJson(run.Out);
    EXPECT_EQ(result["command"].toString(), "update");
    EXPECT_EQ(result["port"].toString(), "COM7");
    EXPECT_EQ(result["device"].toString().toStdString(), radio.Device);
    EXPECT_EQ(result["outcome"].toString(), "success");
    // Reading a missing number as -1 keeps an absent exitCode from passing as 0, which here means
    // success.
    EXPECT_EQ(result["exitCode"].toInt(-1), 0);
    EXPECT_EQ(result["text"].toString(), "Download finished.");
    // The radio, before and after, and what it was given.
    EXPECT_EQ(result["serialNumber"].toString(), "0A-00-FF-10-01-02-03-04");
    const QJsonObject before = result["versionsBefore"].toObject();
    EXPECT_EQ(before.size(), 7);
    EXPECT_EQ(before["serialNumber"].toString(), "0A-00-FF-10-01-02-03-04");
    // This radio leaves the line after the end message, as one restarting
    // into its new firmware would: the update stands, unread afterwards.
    EXPECT_TRUE(result["versionsAfter"].isNull());
    EXPECT_EQ(result["afterReading"].toString(), "not read after the update");
    EXPECT_EQ(result["firmwareLabel"].toString(), "Sample set 2026.12");
    EXPECT_EQ(result["setSha256"].toString().size(), 64);
    // Both ends are anchored, so the whole value must be a time to the second with a numeric
    // offset such as +02:00. A closing Z or fractions of a second would not match.
    const QRegularExpression isoTime(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$");
    for (const char* key : {"startedAt", "endedAt"})
        EXPECT_TRUE(isoTime.match(result[key].toString()).hasMatch())
            << key << " " << result[key].toString().toStdString();
    // The sample set's erase pause alone is 40 s.
    EXPECT_GT(result["durationSeconds"].toDouble(), 40.0);
    // What the real port component found of the line: no latency timer on a pty.
    EXPECT_EQ(result["adapter"].toString(), "pseudo-terminal: not applicable");
    // Not a terminal: each step once on its own line, no bar; of the erase
    // countdown only its first line.
    const std::string countdown = "Erasing flash: 40 s left...\n";
    // An exact comparison: an additional line, a repeated step or a second countdown line would
    // show up here.
    EXPECT_EQ(run.Err, "Extracting embedded files...\n"
                       "Checking target radio...\n"
                       "Preparing to download ...\n"
                       "Downloading Loader code ...\n" +
                           countdown +
                           "Downloading Application code ...\n"
                           "Download finished.\n");

    // The radio comes to its end first, because the image files read below are its work and could
    // still be incomplete.
    EXPECT_TRUE(radio.Wait(20000).has_value());
    const std::string set = BRANTWICK_SET_DIR;
    std::string codeText;
    // The nine parts are joined in number order into one text, since the radio receives them as a
    // single image; the loader is an image of its own.
    for (int n = 1; n <= 9; ++n)
        codeText += ReadWhole(set + "/CODE_" + std::to_string(n));
    // The source is S-record text while the radio stores what arrived, so the expected side is
    // first decoded and then brought into the form in which it is sent. An empty difference means
    // that the two are equal.
    EXPECT_EQ(Difference(ReadWhole(Dir.File("image1.bin")),
                         AsSent(SRecordData(ReadWhole(set + "/LOADER_1")))),
              "");
    EXPECT_EQ(Difference(ReadWhole(Dir.File("image2.bin")), AsSent(SRecordData(codeText))), "");
    EXPECT_TRUE(LeftInTmp().empty());

    const std::string log = ReadTextFile(Dir.File("data/Brantwick/brantwick-update.log"));
    EXPECT_EQ(log.find("pelican"), std::string::npos) << "the password is never written";
    const std::vector<TLogEntry> entries = ParseLogEntries(log);
    ASSERT_EQ(entries.size(), 1u) << log;
    EXPECT_TRUE(entries[0].Complete);
    EXPECT_EQ(entries[0].Kind, "update");
    EXPECT_EQ(entries[0].Field("port"), "COM7");
    EXPECT_EQ(entries[0].Field("device"), radio.Device);
    EXPECT_NE(entries[0].Field("radio serialNumber"), "(none)");
    EXPECT_EQ(entries[0].Field("outcome"), "success");
    EXPECT_EQ(entries[0].Field("text"), "Download finished.");
    // Long enough to have moved aside once.
    const std::string wirePath = Dir.File("data/Brantwick/brantwick-wire.log");
    // The older file comes first, which keeps the trace in order of time. Joining the two also
    // lets the search below find text that runs across the change from one file to the next.
    const std::string wire = ReadTextFile(wirePath + ".1") + ReadTextFile(wirePath);
    EXPECT_GT(wire.size(), 1000u) << "every frame on the wire";
    EXPECT_EQ(wire.find("pelican"), std::string::npos);
}

// Each row provokes one way to fail and then checks that the exit code, the result object,
// standard error, the log and the history all tell the same story.
TEST_F(CommandLine, EveryFailureEndsWithItsExitCode) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> radioOptions;
        std::string input;
        std::string settings;
        bool portHeld;
        int exitCode;
        const char* outcome;
        // Compared as a beginning only, so a row can leave out what varies, such as the details
        // after "The settings file cannot be used: ".
        std::string text;
        // A null pointer stands for a result without a failure kind: the missing member reads as
        // an empty string and is compared with "".
        const char* failureKind;
    };
    // Argument lists in this table end with --port, because the device name is known only once the
    // row's radio runs. It is appended last, so a new row has to keep that ending.
    const std::vector<std::string> update = {"update", "--json", "--port"};
    const std::vector<std::string> versions = {"versions", "--json", "--port"};
    // clang-format off
    const Row rows[] = {
        {"wrong password", update, {}, "heron\n", "", false, 3, "wrong-password",
         "The password is not the factory password.", nullptr},
        {"no password at all", update, {}, "", "", false, 3, "withdrawn", "No password given.",
         nullptr},
        {"application password for a boot update", {"update", "--boot", "--json", "--port"}, {},
         "pelican\n", "", false, 3, "wrong-password",
         "The password is not the factory password.", nullptr},
        {"damaged settings file", update, {}, "pelican\n", "a line that is no setting\n", false,
         4, "settings-problem", "The settings file cannot be used: ", nullptr},
        {"port held by another program", update, {}, "pelican\n", "", true, 5, "port-problem",
         "Selected COM port is in use or not available.\n", nullptr},
        {"radio silent at the target check", update, {"--silent-on", "56"}, "pelican\n", "",
         false, 6, "no-answer", "Communication error while trying to check target radio.",
         nullptr},
        {"radio silent at the readout", versions, {"--silent-on", "35"}, "", "", false, 6,
         "no-answer", "Communication error while retrieving version information.", nullptr},
        {"another branch of radio", update, {"--boot", "2.0"}, "pelican\n", "", false, 7,
         "wrong-radio", "Target radio is not of the same type as the intended radio.", nullptr},
        {"verify failure in the loader", update, {"--verify-fail-at", "1:1234"}, "pelican\n", "",
         false, 8, "transfer-failed", "Flash Verify failed at address: 0x00001234", "verify"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each radio gets a directory of its own, apart from the fixture's, so files from one row
        // are not taken for those of the next. The fixture's directory stays the same, so the
        // update log grows from row to row.
        TTempDir radioDir;
        TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, row.radioOptions);
        ASSERT_FALSE(radio.Device.empty());
        WriteSettings(row.settings);
        int held = -1;
        if (row.portHeld) {
            held = ::open(radio.Device.c_str(), O_RDWR | O_NOCTTY);
            // The lock is what makes the port count as in use, and it lasts as long as the
            // descriptor is open, so that is closed only after the run. LOCK_NB makes an
            // unexpected conflict fail here at once instead of hanging the test.
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
        std::vector<std::string> args = row.args;
        args.push_back(radio.Device);

        const TRun run = Run(args, row.input);
        if (held >= 0)
            ::close(held);

        EXPECT_EQ(run.ExitCode, row.exitCode) << run.Err;
        const QJsonObject result = ParseJson(run.Out);
        EXPECT_EQ(result["outcome"].toString().toStdString(), row.outcome);
        EXPECT_EQ(result["exitCode"].toInt(-1), row.exitCode);
        EXPECT_EQ(result["device"].toString().toStdString(), radio.Device);
        // The port as it was given, not a COM number it was bound to inside.
        EXPECT_EQ(result["port"].toString().toStdString(), radio.Device);
        const std::string log = ReadTextFile(Dir.File("data/Brantwick/brantwick-update.log"));
        const std::vector<TLogEntry> entries = ParseLogEntries(log);
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back().Field("port"), radio.Device);
        EXPECT_EQ(entries.back().Field("device"), radio.Device);
        // The limit of 1 asks for a single record although earlier rows have left theirs in the
        // same history. The port and device compared below show that it is this row's.
        const TRun history = Run({"history", "--json", "--limit", "1"});
        const QJsonArray records =
            QJsonDocument::fromJson(QByteArray::fromStdString(history.Out)).array();
        // A refused or withdrawn password touched no radio: the log keeps
        // it, the history does not (these rows come first).
        const bool recorded =
            std::string(row.outcome) != "wrong-password" && std::string(row.outcome) != "withdrawn";
        // The history is not cleared between rows. If a password row came after a recorded one,
        // the older record would be returned and the size would be 1 instead of 0, so such rows
        // must stay at the top of the table.
        ASSERT_EQ(records.size(), recorded ? 1 : 0) << history.Out;
        if (recorded) {
            EXPECT_EQ(records[0].toObject()["port"].toString().toStdString(), radio.Device);
            EXPECT_EQ(records[0].toObject()["device"].toString().toStdString(), radio.Device);
        }
        for (const std::string& text : {run.Out, run.Err, log, history.Out})
            EXPECT_EQ(text.find("COM1"), std::string::npos) << text;
        EXPECT_EQ(entries.back().Field("outcome"), row.outcome);
        EXPECT_EQ(result["text"].toString().toStdString().substr(0, row.text.size()), row.text);
        EXPECT_EQ(result["failure"].toObject()["kind"].toString().toStdString(),
                  row.failureKind ? row.failureKind : "");
        // Only the first line of the text is searched for. The port row's text ends in a line
        // break and is cut there; a text without one is used whole, because substr then runs to
        // the end.
        EXPECT_NE(run.Err.find(row.text.substr(0, row.text.find('\n'))), std::string::npos)
            << run.Err;
        EXPECT_TRUE(ProbeDevice(radio.Device)) << "the port is free again";
        EXPECT_TRUE(LeftInTmp().empty());
    }
}

// Output nobody reads any more never cuts an update short: the radio gets the
// whole image and the log its outcome, and only the exit code says the
// results were lost.
TEST_F(CommandLine, LostOutputNeverStopsAnUpdate) {
    // The updates member separates the rows in which a radio is written to from the one that
    // merely prints; for the latter the checks on image and log are skipped.
    struct Row {
        const char* name;
        const char* line; // $DEVICE is the radio's port
        bool updates;
    };
    // In the first row head leaves after one line, so later writes meet a closed pipe.
    // PIPESTATUS[1] is the program's own exit code, with echo at 0 and head at 2; without it the
    // shell would report head's success. In the other rows /dev/full refuses each write as a full
    // disk would.
    const Row rows[] = {
        {"both outputs into a pipe closed after one line",
         "echo pelican | \"$CLI\" update --port \"$DEVICE\" --settings \"$SETTINGS\" 2>&1 "
         "| head -1 >/dev/null; exit ${PIPESTATUS[1]}",
         true},
        {"the JSON result on a full disk",
         "echo pelican | \"$CLI\" update --json --port \"$DEVICE\" --settings \"$SETTINGS\" "
         ">/dev/full 2>/dev/null",
         true},
        {"info's JSON on a full disk", "\"$CLI\" info --json >/dev/full", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir radioDir;
        TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, {});
        ASSERT_FALSE(radio.Device.empty());
        WriteSettings("");
        // The fixture's directory serves all the rows, so the previous row's log has to go or the
        // count of one entry below would not hold.
        std::filesystem::remove_all(Dir.File("data"));
        std::string line = row.line;
        // RunShell defines CLI and SETTINGS but not DEVICE, so the name is replaced in the text
        // itself; 7 is the length of "$DEVICE". The loop ends because a device path does not
        // contain that name again.
        for (size_t at; (at = line.find("$DEVICE")) != std::string::npos;)
            line.replace(at, 7, radio.Device);

        const TRun run = RunShell(line);

        // The code is 1 even where the update itself succeeded: the caller did not get the
        // results, while the log checked below still records success.
        EXPECT_EQ(run.ExitCode, 1) << run.Err;
        if (!row.updates)
            continue;
        EXPECT_TRUE(radio.Wait(20000).has_value());
        const std::string set = BRANTWICK_SET_DIR;
        std::string codeText;
        for (int n = 1; n <= 9; ++n)
            codeText += ReadWhole(set + "/CODE_" + std::to_string(n));
        EXPECT_EQ(Difference(ReadWhole(radioDir.File("image2.bin")), AsSent(SRecordData(codeText))),
                  "");
        const std::vector<TLogEntry> entries =
            ParseLogEntries(ReadTextFile(Dir.File("data/Brantwick/brantwick-update.log")));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(entries[0].Complete);
        EXPECT_EQ(entries[0].Field("outcome"), "success");
        EXPECT_TRUE(LeftInTmp().empty());
    }
}

// Careless and hostile input ends at once with its own message, said once:
// nothing waits on a FIFO, follows a link or opens a port on a guess.
TEST_F(CommandLine, OddInputsEndCleanlyWithTheirOwnMessage) {
    // The prepare step gets the device name and sets the trap for its row. It runs after the
    // common reset, so whatever it writes or creates is what the program finds.
    struct Row {
        const char* name;
        std::function<void(const std::string& device)> prepare;
        std::string line; // $DEVICE is the radio's port
        int exitCode;
        std::string said; // on standard error exactly once
    };
    const std::string data = Dir.File("data/Brantwick");
    // The parent directory is made first because the reset before each row removes data
    // altogether. Opening such a FIFO for writing would normally block until a reader comes, so a
    // program that fell for it would hang.
    const auto fifo = [](const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    };
    // Ends in "--port " so that a row can go on directly with a quoted device, a COM name or a
    // second --port.
    const std::string versions = "\"$CLI\" versions --settings \"$SETTINGS\" --port ";
    // The rows with exit code 0 show that an unusable log or trace file costs only a message while
    // the readout itself succeeds. Contradictory arguments end with 2 and damaged settings with 4.
    const Row rows[] = {
        {"a FIFO where the update log goes",
         [&](const std::string&) { fifo(data + "/brantwick-update.log"); },
         versions + "\"$DEVICE\"", 0, "brantwick-update.log: not a regular file"},
        {"a FIFO where the wire trace goes",
         [&](const std::string&) {
             WriteSettings("[Support]\nWireTrace=true\n");
             fifo(data + "/brantwick-wire.log");
         },
         versions + "\"$DEVICE\"", 0, "brantwick-wire.log: not a regular file"},
        {"a link where the update log goes",
         [&](const std::string&) {
             std::filesystem::create_directories(data);
             // The link's target does not exist. A program that followed the link would create it,
             // and the check for "elsewhere" after the run would notice.
             std::filesystem::create_symlink(Dir.File("elsewhere"), data + "/brantwick-update.log");
         },
         versions + "\"$DEVICE\"", 0, "a symbolic link, which is not followed"},
        {"closed standard input", [](const std::string&) {},
         "\"$CLI\" update --settings \"$SETTINGS\" --port \"$DEVICE\" <&-", 3,
         "No password given."},
        {"COM1 and the device it is bound to",
         [&](const std::string& device) { WriteSettings("[Ports]\nCOM1=" + device + "\n"); },
         versions + "COM1 --port \"$DEVICE\"", 2, "COM1 and "},
        {"one device by two names",
         [&](const std::string& device) {
             // The link gives the same device a second path, so comparing the two arguments as
             // text would not reveal that they are one port.
             std::filesystem::create_symlink(device, Dir.File("cable"));
         },
         versions + "\"$DEVICE\" --port " + Dir.File("cable"), 2, "are the same port"},
        {"a settings file named twice", [](const std::string&) {},
         versions + "\"$DEVICE\" --settings \"$SETTINGS\"", 2,
         "--settings is given more than once"},
        {"a damaged settings file stops a readout",
         [&](const std::string& device) {
             WriteSettings("[Ports]\nCOM1=" + device + "\nnot a setting\n");
         },
         versions + "COM1", 4, "line 3 is neither a section"},
        {"a damaged settings file stops the port list",
         [&](const std::string&) { WriteSettings("not a setting\n"); },
         "\"$CLI\" ports --settings \"$SETTINGS\"", 4, "line 1 is neither a section"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir radioDir;
        TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, {});
        ASSERT_FALSE(radio.Device.empty());
        // Traps of the previous row must be gone before the next one is set, because creating a
        // FIFO or link over an existing name fails. Removing "cable" takes away only the link and
        // not the device behind it, and it does nothing if there is no link.
        std::filesystem::remove_all(Dir.File("data"));
        std::filesystem::remove(Dir.File("cable"));
        WriteSettings("");
        row.prepare(radio.Device);
        std::string line = row.line;
        for (size_t at; (at = line.find("$DEVICE")) != std::string::npos;)
            line.replace(at, 7, radio.Device);

        const TRun run = RunShell(line);

        EXPECT_EQ(run.ExitCode, row.exitCode) << run.Err;
        const size_t first = run.Err.find(row.said);
        EXPECT_NE(first, std::string::npos) << run.Err;
        // The second search starts one character after the first match, so any repetition is
        // found. If the first search found nothing, npos + 1 wraps to 0 and this search simply
        // finds nothing again.
        EXPECT_EQ(run.Err.find(row.said, first + 1), std::string::npos) << "said twice:\n"
                                                                        << run.Err;
        EXPECT_FALSE(std::filesystem::exists(Dir.File("elsewhere")));
        EXPECT_TRUE(ProbeDevice(radio.Device)) << "the port is free again";
        EXPECT_TRUE(LeftInTmp().empty());
    }
}

// A usage error answers a script that asked for JSON in JSON.
TEST_F(CommandLine, UsageErrorsPrintTheirResultObject) {
    // Three different ways to be wrong: the same port twice, an unknown option, and an update
    // without a port. All are refused before a radio is needed, so none is started.
    const std::vector<std::vector<std::string>> rows = {
        {"versions", "--json", "--port", "COM1", "--port", "COM1"},
        {"update", "--json", "--bogus"},
        {"update", "--json"},
    };
    for (const auto& args : rows) {
        SCOPED_TRACE(args.back());
        const TRun run = Run(args);
        EXPECT_EQ(run.ExitCode, 2);
        const QJsonObject result = ParseJson(run.Out);
        EXPECT_EQ(result["outcome"].toString(), "usage-error");
        EXPECT_EQ(result["exitCode"].toInt(-1), 2);
        EXPECT_FALSE(result["text"].toString().isEmpty());
        // Run uses an English environment, so the sentence on standard error can be compared
        // directly with the text in the result object.
        EXPECT_NE(run.Err.find(result["text"].toString().toStdString()), std::string::npos);
    }
}

// Typed at a terminal: asked for by name, never echoed, and checked.
TEST_F(CommandLine, APasswordTypedAtATerminalIsNotEchoed) {
    TRadioProcess radio(VIRTUAL_RADIO_PATH, Dir, {});
    ASSERT_FALSE(radio.Device.empty());
    TPseudoTerminal keyboard;
    QProcess program;
    // Has to be set before the start. Standard input is then a real terminal rather than
    // QProcess's pipe, which is what makes the program ask for the password.
    program.setStandardInputFile(QString::fromStdString(keyboard.SlavePath()));
    Start(program, {"update", "--boot", "--port", radio.Device});
    // waitForReadyRead watches the current read channel only. Without this it would wait for
    // standard output while the prompt arrives on standard error.
    program.setReadChannel(QProcess::StandardError);
    std::string err;
    // A prompt may arrive in pieces, so reading goes on until it is complete. If nothing arrives
    // for 20 s, or the program ends, the loop stops and the comparison after it shows what did
    // come.
    while (err.find("Boot password: ") == std::string::npos && program.waitForReadyRead(20000))
        err += program.readAllStandardError().toStdString();
    ASSERT_EQ(err, "Boot password: ");
    // Typed only after the prompt has been seen: characters sent earlier could be echoed by the
    // terminal before the program has had a chance to switch echoing off.
    keyboard.Write({'h', 'e', 'r', 'o', 'n', '\n'});

    const TRun run = Finish(program);
    // Reads from the keyboard's side of the terminal, where echoed characters would come back. The
    // program has ended by now, so an echo would already be waiting.
    const std::vector<uint8_t> shown = keyboard.Read(64, 500);
    EXPECT_EQ(std::string(shown.begin(), shown.end()).find("heron"), std::string::npos);
    EXPECT_EQ(run.ExitCode, 3);
    // The prompt was taken out by the loop above, so what is left is the refusal alone.
    EXPECT_EQ(run.Err, "The password is not the factory password. The radio's firmware was not "
                       "changed.\n");
}

// A kill mid-update ends it as Stop does: port closed, firmware files gone.
TEST_F(CommandLine, ATerminationSignalStopsTheUpdate) {
    struct Row {
        const char* name;
        int signal;
        const char* step; // sent once this status line has appeared
        const char* ending;
    };
    const char* unchanged = "The radio's firmware was not changed.";
    const char* again =
        "The radio may be left without working firmware: update it again before it is used.";
    // The ending depends on whether the flash has been touched. A stop at the target check or
    // during the loader leaves the old firmware in place; once the erase has begun the radio may
    // be left without any.
    const Row rows[] = {
        {"SIGHUP at the target check", SIGHUP, "Checking target radio...", unchanged},
        {"SIGINT during the loader download", SIGINT, "Downloading Loader code ...", unchanged},
        {"SIGTERM in the erase pause", SIGTERM, "Erasing flash: 40 s left...", again},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTempDir radioDir;
        TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, {});
        ASSERT_FALSE(radio.Device.empty());
        QProcess program;
        Start(program, {"update", "--port", radio.Device}, "pelican\n");
        program.setReadChannel(QProcess::StandardError);
        std::string err;
        // Waiting here also sends the password, which Start has only queued. The 60 s apply to
        // each piece of output, not to the loop as a whole.
        while (err.find(row.step) == std::string::npos && program.waitForReadyRead(60000))
            err += program.readAllStandardError().toStdString();
        // Must stop the test if the step was not seen: a signal sent in another phase would be
        // checked against the wrong ending.
        ASSERT_NE(err.find(row.step), std::string::npos) << err;
        ::kill(static_cast<pid_t>(program.processId()), row.signal);

        TRun run = Finish(program);
        // Finish returns only what came after the loop's last read, so the earlier part is put in
        // front to restore the whole output.
        run.Err = err + run.Err;
        EXPECT_EQ(run.ExitCode, 10);
        // The leading line break demands that the ending starts on a line of its own and is not
        // attached to a progress line.
        EXPECT_TRUE(run.Err.ends_with("\nUpdate stopped. " + std::string(row.ending) + "\n"))
            << run.Err;
        EXPECT_TRUE(ProbeDevice(radio.Device)) << "the port is free again";
        EXPECT_TRUE(LeftInTmp().empty());
    }
}

} // namespace

// Three radios in one call, one of them falling silent in its loader: each
// radio has its own result, record and log entry, the good two get the whole
// set, and the exit code is the failure's.
TEST_F(CommandLine, SeveralPortsUpdateEveryRadioOnItsOwn) {
    // Each radio writes files named image1.bin and image2.bin, so sharing a directory would mix
    // them up. Being declared before the radios, the directories are also destroyed after them.
    TTempDir firstDir, secondDir, silentDir;
    TRadioProcess first(VIRTUAL_RADIO_PATH, firstDir, {});
    TRadioProcess second(VIRTUAL_RADIO_PATH, secondDir, {});
    TRadioProcess silent(VIRTUAL_RADIO_PATH, silentDir, {"--silent-after", "30"});
    for (const TRadioProcess* radio : {&first, &second, &silent})
        ASSERT_FALSE(radio->Device.empty());
    // Only the first radio has a COM name and the other two are given by path, so one call covers
    // both ways of naming a port.
    WriteSettings("[Ports]\nCOM7=" + first.Device + "\n");

    // The password is given once and has to serve all three radios.
    const TRun run = Run(
        {"update", "--json", "--port", "COM7", "--port", second.Device, "--port", silent.Device},
        "pelican\n");

    // Two successes do not hide the one failure: the combined exit code and outcome are those of
    // the silent radio.
    EXPECT_EQ(run.ExitCode, 6) << run.Err;
    const QJsonObject combined = ParseJson(run.Out);
    EXPECT_EQ(combined["command"].toString(), "update");
    EXPECT_EQ(combined["outcome"].toString(), "no-answer");
    EXPECT_EQ(combined["exitCode"].toInt(-1), 6);
    const QJsonArray results = combined["results"].toArray();
    ASSERT_EQ(results.size(), 3) << run.Out;
    // The results are expected in the order of the --port arguments, whichever radio finishes
    // first.
    const std::string ports[] = {"COM7", second.Device, silent.Device};
    const std::string devices[] = {first.Device, second.Device, silent.Device};
    const char* outcomes[] = {"success", "success", "no-answer"};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject result = results[i].toObject();
        SCOPED_TRACE(ports[i]);
        EXPECT_EQ(result["port"].toString().toStdString(), ports[i]);
        EXPECT_EQ(result["device"].toString().toStdString(), devices[i]);
        EXPECT_EQ(result["outcome"].toString().toStdString(), outcomes[i]);
        EXPECT_EQ(result["serialNumber"].toString(), "0A-00-FF-10-01-02-03-04");
        EXPECT_EQ(result["firmwareLabel"].toString(), "Sample set 2026.12");
    }
    const QJsonObject failure = results[2].toObject()["failure"].toObject();
    EXPECT_EQ(failure["kind"].toString(), "no-response");
    // Through the child's event lines whole: the loader, before the erase.
    EXPECT_EQ(failure["download"].toString(), "Loader");
    EXPECT_EQ(failure["image"].toString(), "loader");
    EXPECT_EQ(failure["flashTouched"].toBool(true), false);
    EXPECT_TRUE(failure["where"].toString().startsWith("Loader, pair "))
        << failure["where"].toString().toStdString();
    // Not a terminal: every line says which radio it is about.
    std::istringstream lines(run.Err);
    // A line without a known port in front fails, including any message about the run as a whole.
    // Each prefix must stand at position 0, followed by a colon and a space.
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.rfind("COM7: ", 0) == 0 || line.rfind(second.Device + ": ", 0) == 0 ||
                    line.rfind(silent.Device + ": ", 0) == 0)
            << line;
    EXPECT_NE(run.Err.find("COM7: Download finished.\n"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(silent.Device + ": Communication problem during code download"),
              std::string::npos)
        << run.Err;

    const std::string set = BRANTWICK_SET_DIR;
    std::string codeText;
    for (int n = 1; n <= 9; ++n)
        codeText += ReadWhole(set + "/CODE_" + std::to_string(n));
    for (const TTempDir* dir : {&firstDir, &secondDir}) {
        EXPECT_EQ(Difference(ReadWhole(dir->File("image1.bin")),
                             AsSent(SRecordData(ReadWhole(set + "/LOADER_1")))),
                  "");
        EXPECT_EQ(Difference(ReadWhole(dir->File("image2.bin")), AsSent(SRecordData(codeText))),
                  "");
    }
    EXPECT_TRUE(LeftInTmp().empty());

    // One record and one whole log entry per radio.
    const TRun history = Run({"history", "--json"});
    const QJsonArray records =
        QJsonDocument::fromJson(QByteArray::fromStdString(history.Out)).array();
    ASSERT_EQ(records.size(), 3) << history.Out;
    // The radios finish in no fixed order, so the records are compared without regard to it. A
    // multiset rather than a set keeps a duplicated record visible.
    std::multiset<std::string> recorded;
    for (const QJsonValue& record : records)
        recorded.insert(record.toObject()["port"].toString().toStdString() + " " +
                        record.toObject()["outcome"].toString().toStdString());
    EXPECT_EQ(recorded, (std::multiset<std::string>{"COM7 success", second.Device + " success",
                                                    silent.Device + " no-answer"}));
    const std::vector<TLogEntry> entries =
        ParseLogEntries(ReadTextFile(Dir.File("data/Brantwick/brantwick-update.log")));
    ASSERT_EQ(entries.size(), 3u);
    for (const TLogEntry& entry : entries)
        EXPECT_TRUE(entry.Complete);
}

// Versions from two radios without --json: each radio's lines on standard
// output under its port; the same device named twice stays a usage error.
TEST_F(CommandLine, SeveralPortsReadEveryRadio) {
    TTempDir firstDir, secondDir;
    TRadioProcess first(VIRTUAL_RADIO_PATH, firstDir, {}, reWhenStopped);
    // The serial number sets the two radios apart, so exchanged output would be noticed:
    // 0A00FF1001020399 is printed as 0A-00-FF-10-01-02-03-99, while the first radio's ends in 04.
    TRadioProcess second(VIRTUAL_RADIO_PATH, secondDir, {"--serial", "0A00FF1001020399"},
                         reWhenStopped);
    ASSERT_FALSE(first.Device.empty());
    ASSERT_FALSE(second.Device.empty());
    WriteSettings("[Ports]\nCOM7=" + first.Device + "\n");

    const TRun run = Run({"versions", "--port", "COM7", "--port", second.Device});

    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("COM7: Radio Serial Number: 0A-00-FF-10-01-02-03-04\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find(second.Device + ": Radio Serial Number: 0A-00-FF-10-01-02-03-99\n"),
              std::string::npos)
        << run.Out;

    // COM7 is bound to this very device, so the clash appears only after the name has been
    // resolved through the settings.
    const TRun twice = Run({"versions", "--port", "COM7", "--port", first.Device});
    EXPECT_EQ(twice.ExitCode, 2);
    EXPECT_NE(twice.Err.find("are the same port"), std::string::npos) << twice.Err;
}

// One radio's process killed mid-loader, as a crash would end it: the other
// radio's update goes on to its end, the killed one is reported as such and
// its exit code wins. On a terminal each radio keeps one line, redrawn.
TEST_F(CommandLine, ARadioWhoseProcessDiesTakesNoOtherRadioWithIt) {
    TTempDir goodDir, doomedDir;
    TRadioProcess good(VIRTUAL_RADIO_PATH, goodDir, {});
    TRadioProcess doomed(VIRTUAL_RADIO_PATH, doomedDir, {}, reWhenStopped);
    ASSERT_FALSE(good.Device.empty());
    ASSERT_FALSE(doomed.Device.empty());
    TPseudoTerminal screen;
    QProcess program;
    // Standard error goes to a terminal, which brings out the redrawn display. What the program
    // shows must from here on be read from the screen object, because QProcess no longer receives
    // it.
    program.setStandardErrorFile(QString::fromStdString(screen.SlavePath()));
    Start(program, {"update", "--json", "--port", good.Device, "--port", doomed.Device},
          "pelican\n");

    // The password reaches the program only through QProcess's own loop.
    program.waitForBytesWritten(5000);
    std::string shown;
    // Collects everything drawn so far, cursor movements included. It has to be called again and
    // again while the program runs, since a terminal nobody reads fills up and then blocks the
    // writer.
    const auto readScreen = [&](int ms) {
        const std::vector<uint8_t> bytes = screen.Read(1 << 16, ms);
        shown.append(bytes.begin(), bytes.end());
    };
    // The serial number in the line shows that this radio has already been identified and its
    // download has begun, so the kill falls within the loader.
    const std::string loader =
        doomed.Device + " (0A-00-FF-10-01-02-03-04): Downloading Loader code ...";
    // At most 300 rounds of up to 100 ms, about 30 s in all; the assertion after the loop reports
    // a line that never came.
    for (int i = 0; i < 300 && shown.find(loader) == std::string::npos; ++i)
        readScreen(100);
    ASSERT_NE(shown.find(loader), std::string::npos) << shown;
    // The radio's own process, a child of the one the test started.
    pid_t child = -1;
    const std::string pid = std::to_string(program.processId());
    // Linux lists the direct children of a thread in this file, separated by spaces. The main
    // thread carries the same number as the process, hence the pid twice in the path.
    std::istringstream children(ReadWhole("/proc/" + pid + "/task/" + pid + "/children"));
    // The arguments in cmdline are separated by zero bytes, which a std::string search passes
    // over. The child that has the doomed radio's device among its arguments is the one wanted.
    for (pid_t candidate; children >> candidate;)
        if (ReadWhole("/proc/" + std::to_string(candidate) + "/cmdline").find(doomed.Device) !=
            std::string::npos)
            child = candidate;
    // This has to be fatal. With child still at -1, kill would send SIGKILL to every process the
    // user is allowed to signal, the test among them.
    ASSERT_GT(child, 0);
    ::kill(child, SIGKILL);
    // Screen and process are served in turn: reading keeps the terminal from filling up, and the
    // short wait lets QProcess notice the end. Finish would not do here, because it does not read
    // the screen.
    while (program.state() != QProcess::NotRunning) {
        readScreen(100);
        program.waitForFinished(10);
    }
    readScreen(200);

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    // Filled by hand without Err, since standard error went to the screen and is held in shown.
    TRun run;
    run.ExitCode = program.exitCode();
    run.Out = program.readAllStandardOutput().toStdString();
    EXPECT_EQ(run.ExitCode, 1);
    const QJsonObject combined = ParseJson(run.Out);
    EXPECT_EQ(combined["outcome"].toString(), "unexpected-error");
    const QJsonArray results = combined["results"].toArray();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].toObject()["outcome"].toString(), "success");
    EXPECT_EQ(results[1].toObject()["outcome"].toString(), "unexpected-error");
    const std::string crashed =
        "The program updating this radio ended without a result (it was killed or crashed).";
    EXPECT_EQ(results[1].toObject()["text"].toString().toStdString(), crashed);
    EXPECT_TRUE(good.Wait(20000).has_value());
    const std::string set = BRANTWICK_SET_DIR;
    EXPECT_EQ(Difference(ReadWhole(goodDir.File("image1.bin")),
                         AsSent(SRecordData(ReadWhole(set + "/LOADER_1")))),
              "");
    // Two lines, redrawn in place; the last drawing holds both endings.
    EXPECT_NE(shown.find("\x1b[2A"), std::string::npos);
    // The sequence moves the cursor up two lines, one for each radio, so its last occurrence
    // begins the final drawing. Searching only from there keeps earlier states from satisfying the
    // checks.
    const std::string last = shown.substr(shown.rfind("\x1b[2A"));
    EXPECT_NE(last.find(good.Device + " (0A-00-FF-10-01-02-03-04): Download finished."),
              std::string::npos)
        << last;
    // Only the first 40 characters of the message are compared, so a line shortened on the screen
    // still matches.
    EXPECT_NE(last.find(doomed.Device + " (0A-00-FF-10-01-02-03-04): " + crashed.substr(0, 40)),
              std::string::npos)
        << last;
}

// The order the help gives for several radios' exit codes is the order the
// program ranks them in.
TEST_F(CommandLine, TheHelpTellsTheOrderOfSeveralRadiosExitCodes) {
    const TRun help = Run({"--help"});
    const std::string marker = "in this order: ";
    const size_t at = help.Out.find(marker);
    ASSERT_NE(at, std::string::npos) << help.Out;
    std::string told;
    // Keeps digits and commas up to the opening bracket and drops spaces and words, so "8, 7 ("
    // would give "8,7". The help must therefore have no other digits or commas between the marker
    // and the bracket.
    for (size_t i = at + marker.size(); i < help.Out.size() && help.Out[i] != '('; ++i)
        if (std::isdigit(static_cast<unsigned char>(help.Out[i])) || help.Out[i] == ',')
            told += help.Out[i];

    std::vector<std::pair<int, int>> ranked; // rank, exit code
    // Walks the outcomes as consecutive numbers, so a new one is covered only if it lies between
    // these two ends.
    for (int outcome = soSuccess; outcome <= soUnexpectedError; ++outcome) {
        const auto session = static_cast<TSessionOutcome>(outcome);
        const int code = ExitCodeFor(session);
        // Success and usage errors take no part in the ranking, so the help's list is expected
        // without their codes.
        if (code != ecSuccess && code != ecUsage)
            ranked.emplace_back(SeverityRank(session), code);
    }
    // Pairs sort by rank first and by exit code where ranks are equal, which gives the list a
    // fixed order.
    std::sort(ranked.begin(), ranked.end());
    std::string expected;
    // Several outcomes can share an exit code, as a wrong and a withdrawn password both give 3.
    // Only the first place in the ranking counts: codes 3, 3, 7 become "3,7".
    std::set<int> seen;
    for (const auto& [rank, code] : ranked)
        if (seen.insert(code).second)
            expected += (expected.empty() ? "" : ",") + std::to_string(code);
    EXPECT_EQ(told, expected);
}

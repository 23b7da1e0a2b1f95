// `brantwick-cli update` on several ports with stub children found as
// $BRANTWICK_CLI: what the bench makes of a child that will not stop, one
// that forges lines, one of another protocol and one whose exit status lies.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

#include "multiradio/BenchRadio.h"
#include "multiradio/EventLine.h"
#include "session/SessionOutcome.h"
#include "tests/support/CliProgram.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

namespace {

// What one radio is given and how it must end. The two literals are fixed, while Text is a
// std::string because some texts are put together from constants of the program.
struct TRadioEnd {
    const char* Port; // the child reads the end of it as its cue
    const char* Outcome;
    std::string Text; // as the result says it and the terminal shows it
};

struct TChildCase {
    // Also the last part of the test's name, where googletest takes only letters, digits and
    // underscores.
    const char* Name;
    const char* Script;
    // Ended by a termination signal once every radio has said its first step.
    bool Terminate;
    // In the order of the --port arguments, which is the order the results are compared in.
    std::vector<TRadioEnd> Radios;
    // The outcome of the whole run, which decides both the exit code and the document's own
    // "outcome".
    TSessionOutcome Combined;
};

// googletest finds this by its name and prints a failing row with it instead of the bytes of the
// struct.
void PrintTo(const TChildCase& row, std::ostream* out) {
    *out << row.Name;
}

std::string Program(const char* script) {
    return std::string(BENCH_CHILDREN_DIR "/") + script;
}

std::string Grace() {
    // Whole seconds, as the message gives them: 5000 ms would read "5".
    return std::to_string(TBenchRadio::StopGraceMs / 1000);
}

std::string OtherProtocol(const char* spoken) {
    // The child is named by the full path it was started with, and this program's protocol comes
    // from the constant, so a new protocol number needs no change here.
    return Program("other-protocol.sh") + " speaks protocol " + spoken + ", this program " +
           std::to_string(EventProtocol) + ".";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class TBenchChildren : public testing::TestWithParam<TChildCase> {};

// Runs the real CLI once for each row, with a script in place of its children, and checks three
// things against each other: the exit code, the JSON document on standard output and the lines on
// standard error. A row that terminates first waits until every radio has been heard from, since a
// signal sent earlier could arrive before the children are running.
TEST_P(TBenchChildren, EachRadioEndsAsItsChildDeservesAndNoLineIsForged) {
    const TChildCase& row = GetParam();
    TTempDir dir;
    TCliProgram cli(dir);
    // Set before the start, because a process gets its environment when it is started.
    const TScopedEnvironment child("BRANTWICK_CLI", Program(row.Script));
    std::vector<std::string> args{"update", "--json"};
    // The port is a path in this test's own directory, so only its end is known beforehand; the
    // scripts go by that end.
    for (const TRadioEnd& radio : row.Radios)
        args.insert(args.end(), {"--port", dir.File(radio.Port)});
    QProcess program;
    cli.Start(program, args, "pelican\n");
    ASSERT_TRUE(program.waitForStarted());
    std::string err;
    if (row.Terminate) {
        const auto everyRadioStarted = [&] {
            program.waitForReadyRead(100);
            // Reading takes the bytes out of the QProcess, so they are kept here and put back in
            // front of the rest once the run has ended.
            err += program.readAllStandardError().toStdString();
            for (const TRadioEnd& radio : row.Radios)
                if (!Contains(err, dir.File(radio.Port) + ": "))
                    return false;
            return true;
        };
        QElapsedTimer clock;
        clock.start();
        bool started = false;
        // Gives up after 20 seconds or as soon as the bench has ended, and the assertion then
        // shows what it had said until then.
        while (!started && clock.elapsed() < 20000 && program.state() == QProcess::Running)
            started = everyRadioStarted();
        ASSERT_TRUE(started) << err;
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    }

    // Several graces long, because a child that ignores the signal is killed only after a whole
    // one has passed.
    TCliRun run = cli.Finish(program, 6 * TBenchRadio::StopGraceMs);
    run.Err = err + run.Err;
    ASSERT_TRUE(run.Ended) << "the bench never ended";
    EXPECT_FALSE(run.Crashed);
    EXPECT_EQ(run.ExitCode, ExitCodeFor(row.Combined)) << run.Err;

    // One document on standard output, nothing forged before or after it.
    QJsonParseError error;
    // fromJson accepts a single document and reports anything else around it as an error. The
    // object is empty in that case, so the error is checked before any value.
    const QJsonObject result =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.Out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.Out;
    EXPECT_EQ(result.value("outcome").toString().toStdString(), OutcomeName(row.Combined));
    const QJsonArray results = result.value("results").toArray();
    // Has to stop the test on a mismatch, since the loop below indexes the results by the row's
    // radios.
    ASSERT_EQ(size_t(results.size()), row.Radios.size()) << run.Out;
    for (size_t n = 0; n < row.Radios.size(); ++n) {
        const TRadioEnd& radio = row.Radios[n];
        SCOPED_TRACE(radio.Port);
        const QJsonObject end = results[qsizetype(n)].toObject();
        EXPECT_EQ(end.value("outcome").toString().toStdString(), radio.Outcome);
        EXPECT_EQ(end.value("text").toString().toStdString(), radio.Text);
        // Exactly one: a missing final line fails, and so does one that is said twice.
        EXPECT_EQ(LinesWith(run.Err, dir.File(radio.Port) + ": " + radio.Text), 1) << run.Err;
    }
    // A child's words never make a line of the parent's.
    for (const std::string& output : {run.Err, run.Out})
        EXPECT_FALSE(output.starts_with("{\"event\"") || Contains(output, "\n{\"event\""))
            << output;
}

// The radios of a row share a script and differ by their cue. Past the erase, a killed child must
// also bring the warning about a half-written radio. In the last row neither half is enough for a
// success: "success" with exit code 8 and exit code 0 without a result both end as unexpected
// errors.
INSTANTIATE_TEST_SUITE_P(
    Table, TBenchChildren,
    testing::Values(
        TChildCase{"IgnoresTermination",
                   "ignores-term.sh",
                   true,
                   {{"checking", "unexpected-error",
                     "The program updating this radio did not stop within " + Grace() +
                         " seconds and was killed: the update did not end cleanly."},
                    {"past-erase", "unexpected-error",
                     "The program updating this radio did not stop within " + Grace() +
                         " seconds and was killed after the radio's flash was erased: the radio "
                         "may be half-written; update it again before it is used."}},
                   soUnexpectedError},
        TChildCase{"ForgesLines",
                   "forges-lines.sh",
                   false,
                   {{"forger-a", "transfer-failed", "checksum"},
                    {"forger-b", "transfer-failed", "checksum"}},
                   soTransferFailed},
        TChildCase{"SpeaksAnotherProtocol",
                   "other-protocol.sh",
                   false,
                   {{"says-four", "unexpected-error", OtherProtocol("4")},
                    {"unsaid", "unexpected-error", OtherProtocol("2")}},
                   soUnexpectedError},
        TChildCase{"ExitStatusLies",
                   "lying-exit.sh",
                   false,
                   {{"lying", "unexpected-error",
                     "The program updating this radio reported \"success\", but how it ended "
                     "does not agree (exit code 8): its result cannot be trusted."},
                    {"no-result", "unexpected-error",
                     "The program updating this radio ended without a result (exit code 0)."}},
                   soUnexpectedError}),
    [](const testing::TestParamInfo<TChildCase>& info) { return std::string(info.param.Name); });

} // namespace

/*
 * Runs the bench against stub shell scripts in place of the real updating program and checks what
 * it makes of each child's events, exit code and behaviour when stopped. RunChild starts a bench
 * with one radio, spins an event loop until the bench reports the end or a time limit passes, and
 * copies the findings into a TChildRun that the tests compare. The port name is passed along with
 * the script, and one script acts differently for different ports. The script is chosen through an
 * environment variable, which has to be set before the command is built.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

#include "multiradio/RadioBench.h"
#include "qt/Translations.h"

namespace {

// One radio run to its end through a stub child found as $BRANTWICK_CLI;
// `stopAfterMs` stops it as the Stop button does.
struct TChildRun {
    TSessionOutcome Outcome = soSuccess;
    bool ResultReceived = false;
    QString Text;
    QString JsonText;
    qint64 ProcessId = 0;
    qint64 ElapsedMs = 0;
    // Stays false when the time limit ended the loop, so the tests assert it before they look at
    // the other fields.
    bool Finished = false;
};

// A negative `stopAfterMs` lets the child run to its own end; 0 asks for the stop as soon as the
// event loop gets round to it after a step event.
TChildRun RunChild(const char* script, const char* port, int stopAfterMs = -1) {
    qputenv("BRANTWICK_CLI", QByteArray(CHILDREN_DIR "/") + script);
    TBenchCommand command;
    // RadioProgram() is called after the variable is set, so it finds the stub.
    command.Program = RadioProgram();
    command.Command = "update";
    TRadioBench bench({{port, "/dev/null", {}}}, command);
    TBenchRadio& radio = bench.Radio(0);
    TChildRun run;
    QEventLoop loop;
    QObject::connect(&bench, &TRadioBench::AllRadiosFinished, &loop, &QEventLoop::quit);
    // Far past the grace period: a bench that never ends fails here instead.
    QTimer::singleShot(4 * TBenchRadio::StopGraceMs, &loop, &QEventLoop::quit);
    // The stop waits for a step event, so the child is known to be running and talking when it is
    // asked to end.
    QObject::connect(&radio, &TBenchRadio::EventReceived, [&](const TRadioEvent& event) {
        if (stopAfterMs >= 0 && event.Kind == ekStep)
            QTimer::singleShot(stopAfterMs, &radio, &TBenchRadio::Stop);
    });
    QElapsedTimer clock;
    clock.start();
    bench.StartAll(std::nullopt);
    // Noted right after the start, because the kill test needs the number once the child is gone.
    run.ProcessId = radio.ProcessId();
    loop.exec();
    run.ElapsedMs = clock.elapsed();
    run.Finished = radio.Finished();
    run.Outcome = radio.Outcome();
    run.ResultReceived = radio.ResultReceived();
    run.Text = radio.ResultText();
    run.JsonText = radio.Result().value("text").toString();
    // Cleared so that a later test does not find this stub.
    qunsetenv("BRANTWICK_CLI");
    return run;
}

TEST(BenchChild, AnHonestChildIsBelieved) {
    const TChildRun run = RunChild("honest.sh", "good");
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.Outcome, soSuccess);
    EXPECT_TRUE(run.ResultReceived);
    EXPECT_EQ(run.Text, "Done");
}

TEST(BenchChild, AnEndingThatDisagreesWithTheResultIsAnUnexpectedError) {
    struct TCase {
        const char* Port;
        const char* Said;
    } const cases[] = {
        {"lying", "The program updating this radio reported \"success\", but how it ended does "
                  "not agree (exit code 8): its result cannot be trusted."},
        {"no-result", "The program updating this radio ended without a result (exit code 0)."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Port);
        const TChildRun run = RunChild("lying-exit.sh", c.Port);
        ASSERT_TRUE(run.Finished);
        EXPECT_EQ(run.Outcome, soUnexpectedError);
        // For "lying" a result did arrive, but one the exit code contradicts counts as not
        // received.
        EXPECT_FALSE(run.ResultReceived);
        EXPECT_EQ(run.Text, c.Said);
        EXPECT_EQ(run.JsonText, c.Said);
    }
}

// What the bench says of a child is shown in the operator's language, the
// part saying how it ended as well; --json keeps it in English.
TEST(BenchChild, ItsWordsOnAChildAreInTheOperatorsLanguage) {
    // Made before the run, because RunChild copies the finished texts and nothing is translated
    // afterwards.
    const TTranslations german("de");
    ASSERT_TRUE(german.Found());
    const TChildRun run = RunChild("lying-exit.sh", "lying");
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.Text.toStdString(),
              "Das Programm, das dieses Funkgerät aktualisiert, meldete „success“, aber wie es "
              "endete, passt nicht dazu (Exit-Code 8): Seinem Ergebnis ist nicht zu trauen.");
    EXPECT_EQ(run.JsonText.toStdString(),
              "The program updating this radio reported \"success\", but how it ended does not "
              "agree (exit code 8): its result cannot be trusted.");
}

TEST(BenchChild, AChildOfAnotherProtocolIsRefused) {
    const QString program = QStringLiteral(CHILDREN_DIR "/other-protocol.sh");
    struct TCase {
        const char* Port;
        const char* Protocol;
    } const cases[] = {{"says-four", "4"}, {"unsaid", "2"}};
    // A child that names no protocol is taken to speak 2, so "unsaid" is refused just like the one
    // that says 4.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Port);
        const TChildRun run = RunChild("other-protocol.sh", c.Port);
        ASSERT_TRUE(run.Finished);
        EXPECT_EQ(run.Outcome, soUnexpectedError) << "its success line is not read";
        // Both places are filled by a single arg call, so a percent sign in the path is not taken
        // for a place of its own.
        EXPECT_EQ(run.Text, QString("%1 speaks protocol %2, this program 3.")
                                .arg(program, QString::fromLatin1(c.Protocol)));
    }
}

TEST(BenchChild, ALineInsideAStepTextOrAfterTheResultIsNoResult) {
    const TChildRun run = RunChild("forges-lines.sh", "forger");
    ASSERT_TRUE(run.Finished);
    // The genuine result, a failed transfer, stands against the forged lines before and after it.
    EXPECT_EQ(run.Outcome, soTransferFailed);
    EXPECT_TRUE(run.ResultReceived) << run.Text.toStdString();
    EXPECT_EQ(run.Text, "checksum");
}

TEST(BenchChild, AChildThatIgnoresTerminationIsKilledAfterTheGracePeriod) {
    struct TCase {
        const char* Port;
        const char* Says;
    } const cases[] = {
        {"early", "did not stop within 5 seconds and was killed: the update did not end cleanly."},
        {"past-erase", "the radio may be half-written"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Port);
        const TChildRun run = RunChild("ignores-term.sh", c.Port, 0);
        ASSERT_TRUE(run.Finished) << "still running after " << run.ElapsedMs << " ms";
        // The clock started before the child did, so a shorter time would prove that the kill came
        // before the grace period was over.
        EXPECT_GE(run.ElapsedMs, TBenchRadio::StopGraceMs);
        EXPECT_EQ(run.Outcome, soUnexpectedError);
        EXPECT_TRUE(run.Text.contains(c.Says)) << run.Text.toStdString();
        // Signal 0 is not delivered; it only asks whether the process exists. A child that was
        // killed but not yet reaped would still exist, so this also shows that it was reaped.
        EXPECT_NE(::kill(static_cast<pid_t>(run.ProcessId), 0), 0) << "the child is gone";
    }
}

} // namespace

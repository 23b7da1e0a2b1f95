/*
 * Checks the one-line JSON events by which an updating child process reports to the bench: what is
 * written must parse back to the same event, and what cannot be understood must not pass for one.
 * The tests build an event, turn it into a line with the matching writer, read it back through
 * Parsed and compare field by field. Hand-written lines stand for children of other builds and for
 * stray output. Texts and enum values travel by name, so a renamed one breaks the exchange between
 * builds. A last test, apart from the lines, checks how the outcomes of several radios become one.
 */
#include <QJsonObject>
#include <gtest/gtest.h>

#include "download/DownloadTexts.h"
#include "dsp/DspTexts.h"
#include "link/LinkTexts.h"
#include "multiradio/EventLine.h"
#include "qt/QtTexts.h"
#include "session/BenchOutcome.h"
#include "session/SessionOutcome.h"
#include "session/SessionTexts.h"
#include "settingsfile/SettingsFileTexts.h"
#include "texts/PlatformTexts.h"

namespace {

// Reads a line back as the receiving side would, without its line feed. A line feed left inside a
// text would split one event into two for a reader that goes line by line, so the writer has to
// escape it; the "3\nnext" argument below puts that to the test.
TRadioEvent Parsed(QByteArray line) {
    EXPECT_TRUE(line.endsWith('\n'));
    line.chop(1);
    EXPECT_FALSE(line.contains('\n')) << "one event, one line";
    return ParseEventLine(line);
}

TEST(EventLine, EveryEventComesBackAsItWasSent) {
    TStepEvent pause(tsErasePause, Text(otErasePause, {"37"}));
    // The seconds are a field of their own besides the "37" in the text, and both have to arrive.
    pause.SecondsLeft = 37;
    // A place that is itself a text of the table, with words of its own.
    TStepEvent failed(tsFailed,
                      Text(otNoResponseAt, {Text(otCodeDownloadInSentence),
                                            Text(otWherePair, {Text(otImageLoader), "3\nnext"})}));
    failed.Failure.Kind = fkNoResponse;
    TStepEvent box(tsBox, Text(otWrongPassword));
    // The only step here with a caption; for the other steps the comparison below shows that an
    // unset caption comes back unset.
    box.Caption = Text(otCaptionConfirm);
    for (const TStepEvent& step :
         {TStepEvent(tsExtracting, Text(otExtracting)), pause, failed, box}) {
        SCOPED_TRACE(step.Step);
        const TRadioEvent event = Parsed(StepLine(step));
        ASSERT_EQ(event.Kind, ekStep);
        EXPECT_EQ(event.Step.Step, step.Step);
        EXPECT_EQ(event.Step.Text, step.Text);
        EXPECT_EQ(event.Step.SecondsLeft, step.SecondsLeft);
        EXPECT_EQ(event.Step.Caption, step.Caption);
        EXPECT_EQ(event.Step.Failure.Kind, step.Failure.Kind);
    }

    const TRadioEvent range = Parsed(ProgressRangeLine(3, 9000));
    EXPECT_EQ(range.Kind, ekProgressRange);
    EXPECT_EQ(range.Minimum, 3);
    EXPECT_EQ(range.Maximum, 9000);
    const TRadioEvent position = Parsed(ProgressPositionLine(4500));
    EXPECT_EQ(position.Kind, ekProgressPosition);
    EXPECT_EQ(position.Position, 4500);
    // Zero is tried as well, since it has to arrive as a wait event and not as a missing value.
    for (const int32_t seconds : {5, 0}) {
        const TRadioEvent wait = Parsed(RadioWaitLine(seconds));
        EXPECT_EQ(wait.Kind, ekRadioWait);
        EXPECT_EQ(wait.SecondsWaited, seconds);
    }
    const TRadioEvent label = Parsed(ProgressLabelLine(Text(otProgressPage, {"2", "3"})));
    EXPECT_EQ(label.Kind, ekProgressLabel);
    EXPECT_EQ(label.Label, Text(otProgressPage, {"2", "3"}));

    // One record holds the readings before and after the update, and the flag given to
    // RadioReadLine chooses between them. The two differ in the controller version, so a mix-up of
    // the lists would show.
    TSessionRecord record;
    record.VersionsBefore = {
        {Text(otRadioSerialNumber), "serialNumber", Text(otVerbatim, {"0A-00"})},
        {Text(otControllerVersion), "controllerVersion", Text(otVerbatim, {"2.0.1"})}};
    record.VersionsAfter = {
        {Text(otRadioSerialNumber), "serialNumber", Text(otVerbatim, {"0A-00"})},
        {Text(otControllerVersion), "controllerVersion", Text(otNotApplicable)}};
    for (bool after : {false, true}) {
        const TRadioEvent radio = Parsed(RadioReadLine(record, after));
        ASSERT_EQ(radio.Kind, ekRadioRead);
        EXPECT_EQ(radio.AfterUpdate, after);
        // The serial number comes as a field of its own and equals the value of the "serialNumber"
        // row.
        EXPECT_EQ(radio.SerialNumber, "0A-00");
        ASSERT_EQ(radio.Versions.size(), 2u);
        EXPECT_EQ(radio.Versions, after ? record.VersionsAfter : record.VersionsBefore);
    }

    const QJsonObject result{{"outcome", "no-answer"}, {"exitCode", 6}, {"port", "COM3"}};
    const TRadioEvent end = Parsed(ResultLine(result));
    EXPECT_EQ(end.Kind, ekResult);
    EXPECT_EQ(end.Result, result) << "the result as --json prints it, nothing added";
}

// A line that is not one of ours, or names what this build does not know,
// is never taken for an event or a text.
TEST(EventLine, StrangeLinesAreNotEvents) {
    // Each line fails in its own way: not JSON, JSON but no object, an unknown event, a step given
    // as a number or an unknown word, a failure kind of the wrong type or name, or no event name
    // at all. One unknown name inside a failure is enough to make the whole line unreadable.
    for (const char* line :
         {"", "not json", "[1,2]", "{\"event\":\"launch\"}", "{\"event\":\"step\",\"step\":99}",
          // A number is the step of a build before the names.
          "{\"event\":\"step\",\"step\":1}", "{\"event\":\"step\",\"step\":\"launching\"}",
          "{\"event\":\"step\",\"step\":\"failed\",\"failure\":{\"kind\":3}}",
          "{\"event\":\"step\",\"step\":\"failed\",\"failure\":{\"kind\":\"meltdown\"}}",
          // A phase this build does not know.
          "{\"event\":\"step\",\"step\":\"failed\",\"failure\":{\"kind\":\"verify\","
          "\"phase\":\"defrost\"}}",
          "{\"step\":1}", "Downloading Loader code ..."}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ParseEventLine(line).Kind, ekUnreadable);
    }
    // A text that cannot be identified does not spoil its event: the step is still read, and only
    // its text is left empty. The number 100000 stands where a text's name belongs.
    const TRadioEvent event =
        ParseEventLine(R"({"event":"step","step":"extracting","text":{"id":100000,"args":["x"]}})");
    ASSERT_EQ(event.Kind, ekStep);
    EXPECT_EQ(event.Step.Text.Id, otNone);
}

// Steps and failure kinds go by the table's words, and a failure crosses
// with everything the operator and the result are told about it.
TEST(EventLine, AFailureCrossesWholeByName) {
    // Each field of the failure gets a value it would not have by accident, so one that the writer
    // or the reader forgets shows up below.
    TStepEvent failed(tsFailed, Text(otNoResponseAt, {Text(otCodeDownloadInSentence)}));
    TTransferFailure& failure = failed.Failure;
    failure.Kind = fkChecksum;
    failure.Download = otCodeDownload;
    failure.Where = Text(otWherePair, {Text(otImageLoader), "3"});
    // Above the largest signed 32-bit number: as decimal it is 4294901776, which would come back
    // negative or cut off if it passed through an int.
    failure.Address = 0xFFFF0010u;
    failure.Resends = 5;
    failure.Device = "/dev/ttyUSB0";
    failure.Reason = "Input/output error";
    failure.Problem = Text(otVerbatim, {"code.bin"});
    failure.Readout = true;
    failure.Phase = dpDspPage;
    failure.Page = 2;

    // The raw line is searched as well, because a round trip alone would also succeed with numbers
    // in place of the names.
    const QByteArray line = StepLine(failed);
    for (const char* word : {"\"step\":\"failed\"", "\"kind\":\"checksum\"",
                             "\"download\":\"otCodeDownload\"", "\"phase\":\"dsp-page\""})
        EXPECT_TRUE(line.contains(word)) << word << " in " << line.toStdString();
    const TRadioEvent event = Parsed(line);
    ASSERT_EQ(event.Kind, ekStep);
    const TTransferFailure& came = event.Step.Failure;
    EXPECT_EQ(came.Kind, fkChecksum);
    EXPECT_EQ(came.Download, otCodeDownload);
    EXPECT_EQ(came.Where, failure.Where);
    EXPECT_EQ(came.Address, 0xFFFF0010u);
    EXPECT_EQ(came.Resends, 5);
    EXPECT_EQ(came.Device, "/dev/ttyUSB0");
    EXPECT_EQ(came.Reason, "Input/output error");
    EXPECT_EQ(came.Problem, failure.Problem);
    EXPECT_TRUE(came.Readout);
    EXPECT_EQ(came.Phase, dpDspPage);
    EXPECT_EQ(came.Page, 2);
    // Asked of the failure that came back, so the fields this answer rests on must have survived
    // the journey.
    EXPECT_TRUE(came.FlashTouched());
    // The loop counts from the first phase to dpDspPage and relies on the values being
    // consecutive. A phase added behind dpDspPage is covered only once the end of the loop is
    // moved.
    for (int phase = dpBeforeDownload; phase <= dpDspPage; ++phase) {
        TStepEvent at(tsFailed);
        at.Failure.Kind = fkNoResponse;
        at.Failure.Phase = static_cast<TDownloadPhase>(phase);
        EXPECT_EQ(Parsed(StepLine(at)).Step.Failure.Phase, phase)
            << DownloadPhaseName(at.Failure.Phase);
    }

    // The same holds for the steps between tsNote and tsBox: each needs a name that leads back to
    // it, both directly and through a whole line.
    for (int step = tsNote; step <= tsBox; ++step) {
        const std::string name = StepName(static_cast<TTransferStep>(step));
        SCOPED_TRACE(name);
        EXPECT_EQ(StepNamed(name), static_cast<TTransferStep>(step));
        EXPECT_EQ(Parsed(StepLine(TStepEvent(static_cast<TTransferStep>(step)))).Step.Step, step);
    }
}

TEST(EventLine, TheFirstLineSaysTheProtocol) {
    const TRadioEvent hello = Parsed(HelloLine());
    EXPECT_EQ(hello.Kind, ekHello);
    EXPECT_EQ(hello.Protocol, EventProtocol);
    // A different protocol number is still read as a hello, so the receiver can say which protocol
    // the child speaks. Refusing it is left to the bench.
    EXPECT_EQ(ParseEventLine(R"({"event":"hello","protocol":2})").Protocol, 2);
}

// Texts travel by their stable names, so a line means the same text to a
// parent whatever order the definitions were linked in.
TEST(EventLine, TextsTravelByTheirNames) {
    // One text is nested inside another, and the inner ones have to go by name too.
    const QByteArray line = StepLine(TStepEvent(
        tsFailed, Text(otNoResponseAt, {Text(otCodeDownloadInSentence), Text(otWhereErasing)})));
    for (const char* name :
         {"\"otNoResponseAt\"", "\"otCodeDownloadInSentence\"", "\"otWhereErasing\""})
        EXPECT_TRUE(line.contains(name)) << name << " in " << line.toStdString();
    // A text of the Qt layer (a settings file's problem inside a session's box)
    // is found as well as the session's own.
    const TOperatorText box = Text(otSettingsUnusable, {Text(otSettingsLineNoName, {"7"})});
    // Comparing the whole text also checks the line number "7", which sits two levels down.
    EXPECT_EQ(Parsed(StepLine(TStepEvent(tsBox, box))).Step.Text, box);
}

// A name this build does not know is shown as the words that came, and the
// texts around it keep their own.
TEST(EventLine, AnUnknownNameBecomesItsWords) {
    // When the outer name is unknown, the name itself is shown and its arguments are dropped:
    // "otNoSuchText" remains and "x" is lost. When only an inner name is unknown, the outer text
    // stays and gets "later" as its argument. Without a usable name the text is empty.
    const struct {
        const char* name;
        const char* line;
        TOperatorText text;
    } rows[] = {
        {"alone", R"({"event":"step","step":"note","text":{"id":"otNoSuchText","args":["x"]}})",
         Verbatim("otNoSuchText")},
        {"nested",
         R"({"event":"step","step":"note","text":{"id":"otWrongTarget","args":[{"id":"later"}]}})",
         Text(otWrongTarget, {Verbatim("later")})},
        {"no name", R"({"event":"step","step":"note","text":{"args":["x"]}})", TOperatorText{}},
        {"a name that is not a string",
         R"({"event":"step","step":"note","text":{"id":[1],"args":[]}})", TOperatorText{}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TRadioEvent event = ParseEventLine(row.line);
        ASSERT_EQ(event.Kind, ekStep);
        EXPECT_EQ(event.Step.Text, row.text);
    }
}

// Fixes parts of the ranking, not all of it: for example an unexpected error outranks a failed
// transfer, which outranks a stop by the operator. In the row with the lost cable the winner
// stands in the middle, so taking the first or the last outcome would not do. No radios at all
// count as success.
TEST(BenchOutcome, TheMostSeriousOutcomeWins) {
    struct Row {
        std::vector<TSessionOutcome> outcomes;
        TSessionOutcome expected;
    };
    const Row rows[] = {
        {{}, soSuccess},
        {{soSuccess, soSuccess}, soSuccess},
        {{soSuccess, soNoAnswer, soSuccess}, soNoAnswer},
        {{soNoAnswer, soCableLost, soWrongPassword}, soCableLost},
        {{soStopped, soTransferFailed}, soTransferFailed},
        {{soTransferFailed, soUnexpectedError}, soUnexpectedError},
        {{soWrongRadio, soPortProblem}, soPortProblem},
        {{soWrongPassword, soFileProblem}, soFileProblem},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MostSeriousOutcome(row.outcomes), row.expected);
}

} // namespace

// A radio whose last update may have left it half-written is recalled when it
// is next read: from this station's history, and through the depot from
// another station's.
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/CliProgram.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/TempDir.h"

namespace {

const std::string HalfWritten =
    "The radio may be left without working firmware: update it again before it is used.";

QJsonObject Json(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// An update sent SIGINT once `step` shows on its status lines.
TCliRun StopUpdateAt(TCliProgram& cli, const TRadioProcess& radio, const std::string& step) {
    QProcess program;
    cli.Start(program, {"update", "--port", radio.Device}, "pelican\n");
    program.setReadChannel(QProcess::StandardError);
    std::string err;
    while (err.find(step) == std::string::npos && program.waitForReadyRead(60000))
        err += program.readAllStandardError().toStdString();
    EXPECT_NE(err.find(step), std::string::npos) << err;
    ::kill(static_cast<pid_t>(program.processId()), SIGINT);
    TCliRun run = cli.Finish(program);
    run.Err = err + run.Err;
    return run;
}

// What `versions` says of the radio's last update: on its status lines and
// in --json.
struct TRecalled {
    QJsonValue Unfinished;
    std::string Err;
};

TRecalled ReadVersions(TCliProgram& cli, const TRadioProcess& radio) {
    const TCliRun run = cli.Run({"versions", "--json", "--port", radio.Device});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const QJsonObject result = Json(run.Out);
    EXPECT_TRUE(result.contains("unfinishedUpdate")) << run.Out;
    EXPECT_FALSE(result["versions"].toObject().isEmpty()) << "the reading is whole";
    return {result["unfinishedUpdate"], run.Err};
}

// The operator's words for an unfinished update started at `startedAt`
// (as --json gives it) on `station`.
std::string Notice(const QJsonValue& startedAt, const std::string& station) {
    const QString local = QDateTime::fromString(startedAt.toString(), Qt::ISODateWithMs)
                              .toLocalTime()
                              .toString("yyyy-MM-dd HH:mm");
    return "This radio's last update, at " + station + " on " + local.toStdString() +
           ", did not finish: update it again.";
}

TEST(Recall, AStopAfterTheEraseIsRecalledAtTheNextReadingUntilAnUpdateSucceeds) {
    TTempDir dir;
    TCliProgram cli(dir);
    cli.WriteSettings("[History]\nStation=Bench 3\n");
    TTempDir radioDir;
    TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, {});
    ASSERT_FALSE(radio.Device.empty());

    // A stop in the loader leaves the firmware as it was: nothing to recall.
    const TCliRun inLoader = StopUpdateAt(cli, radio, "Downloading Loader code ...");
    EXPECT_EQ(inLoader.ExitCode, 10);
    EXPECT_NE(inLoader.Err.find("Update stopped. The radio's firmware was not changed."),
              std::string::npos)
        << inLoader.Err;
    TRecalled read = ReadVersions(cli, radio);
    EXPECT_TRUE(read.Unfinished.isNull())
        << QJsonDocument(read.Unfinished.toObject()).toJson().constData();
    EXPECT_EQ(read.Err.find("did not finish"), std::string::npos) << read.Err;

    const TCliRun inErase = StopUpdateAt(cli, radio, "Erasing flash:");
    EXPECT_EQ(inErase.ExitCode, 10);
    EXPECT_NE(inErase.Err.find("Update stopped. " + HalfWritten), std::string::npos) << inErase.Err;
    read = ReadVersions(cli, radio);
    const QJsonObject unfinished = read.Unfinished.toObject();
    EXPECT_EQ(unfinished["station"].toString(), "Bench 3");
    EXPECT_EQ(unfinished["outcome"].toString(), "stopped");
    EXPECT_FALSE(unfinished["startedAt"].toString().isEmpty());
    // Said once.
    EXPECT_EQ(LinesWith(read.Err, Notice(unfinished["startedAt"], "Bench 3")), 1) << read.Err;

    const TCliRun whole = cli.Run({"update", "--port", radio.Device}, "pelican\n");
    EXPECT_EQ(whole.ExitCode, 0) << whole.Err;
    // The reading before the update says so too.
    EXPECT_EQ(LinesWith(whole.Err, Notice(unfinished["startedAt"], "Bench 3")), 1) << whole.Err;
    // The radio's process ends with its update; the same radio answers again.
    TTempDir againDir;
    TRadioProcess again(VIRTUAL_RADIO_PATH, againDir, {});
    ASSERT_FALSE(again.Device.empty());
    read = ReadVersions(cli, again);
    EXPECT_TRUE(read.Unfinished.isNull()) << "a later success clears it";
    EXPECT_EQ(read.Err.find("did not finish"), std::string::npos) << read.Err;
}

TEST(Recall, AnotherStationsUnfinishedUpdateIsRecalledThroughTheDepot) {
    TPostgresServer server;
    ASSERT_EQ(server.Problem(), "") << "the test's PostgreSQL server";
    TTempDir firstDir, secondDir;
    TCliProgram first(firstDir), second(secondDir);
    first.WriteSettings("[History]\nStation=Bench 3\nDatabase=" + server.Uri().toStdString() +
                        "\n");
    second.WriteSettings(
        "[History]\nStation=Bench 5\nDatabase=" + server.Uri("station_b").toStdString() + "\n");

    // The radio falls silent a few hundred pairs into its code.
    {
        TTempDir radioDir;
        TRadioProcess silent(VIRTUAL_RADIO_PATH, radioDir, {"--silent-after", "3000"});
        ASSERT_FALSE(silent.Device.empty());
        const TCliRun run = first.Run({"update", "--json", "--port", silent.Device}, "pelican\n");
        EXPECT_EQ(run.ExitCode, 6) << run.Err;
        const QJsonObject result = Json(run.Out);
        EXPECT_EQ(result["outcome"].toString(), "no-answer");
        EXPECT_TRUE(result["text"].toString().toStdString().ends_with(" " + HalfWritten))
            << run.Out;
        EXPECT_EQ(result["failure"].toObject()["image"].toString(), "code") << run.Out;
        EXPECT_EQ(result["failure"].toObject()["flashTouched"].toBool(false), true) << run.Out;
    }

    // The second station never saw the radio: only the depot knows.
    TTempDir radioDir;
    TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, {});
    ASSERT_FALSE(radio.Device.empty());
    const TRecalled read = ReadVersions(second, radio);
    const QJsonObject unfinished = read.Unfinished.toObject();
    EXPECT_EQ(unfinished["station"].toString(), "Bench 3");
    EXPECT_EQ(unfinished["outcome"].toString(), "no-answer");
    EXPECT_EQ(LinesWith(read.Err, Notice(unfinished["startedAt"], "Bench 3")), 1) << read.Err;
}

// A failure in the loader is named so, and leaves the radio as it was.
TEST(HalfWritten, ALoaderFailureSaysTheFirmwareWasNotChanged) {
    TTempDir dir;
    TCliProgram cli(dir);
    TTempDir radioDir;
    TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, {"--verify-fail-at", "1:1234"});
    ASSERT_FALSE(radio.Device.empty());

    const TCliRun run = cli.Run({"update", "--json", "--port", radio.Device}, "pelican\n");

    EXPECT_EQ(run.ExitCode, 8) << run.Err;
    const QJsonObject result = Json(run.Out);
    EXPECT_EQ(result["text"].toString(), "Flash Verify failed at address: 0x00001234 The radio's "
                                         "firmware was not changed.");
    const QJsonObject failure = result["failure"].toObject();
    EXPECT_EQ(failure["kind"].toString(), "verify");
    EXPECT_EQ(failure["image"].toString(), "loader");
    EXPECT_EQ(failure["flashTouched"].toBool(true), false);
    EXPECT_EQ(failure["download"].toString(), "Loader");
    EXPECT_EQ(failure["where"].toString(), "Loader, pair 1");
    EXPECT_NE(run.Err.find("The radio's firmware was not changed."), std::string::npos) << run.Err;
}

} // namespace

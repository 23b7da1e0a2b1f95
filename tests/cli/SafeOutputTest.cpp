// Outside words on brantwick-cli's standard output: device paths from the
// settings file in `ports`, as text and as --json.
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "multiradio/EventLine.h"
#include "platform/SafeText.h"
#include "platform/TransferObserver.h"
#include "platform/Utf8.h"
#include "tests/support/CliProgram.h"
#include "tests/support/HostileTexts.h"
#include "texts/OperatorTexts.h"

namespace {

// What the terminal would get, line breaks of the program's own aside.
bool SafeOnATerminal(std::string out) {
    std::erase(out, '\n');
    return IsShownSafe(out);
}

TEST(SafeOutput, PortsShowsHostileDevicePathsSafelyAsTextAndAsJson) {
    TTempDir dir;
    TCliProgram cli(dir);
    // The settings file refuses control characters and broken UTF-8 itself
    // (the setting's port then has no device); what it lets through, such as
    // a direction override, is shown safe. The rest of the table reaches the
    // output through udev, which the description makes safe.
    std::vector<THostileText> texts;
    for (const THostileText& text : HostileTexts())
        if (IsUtf8(text.Outside) &&
            std::none_of(text.Outside.begin(), text.Outside.end(),
                         [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
            texts.push_back(text);
    std::string settings = "[Ports]\n";
    for (size_t i = 0; i < texts.size(); ++i)
        settings += "COM" + std::to_string(i + 1) + "=/dev/absent-" + texts[i].Outside + "\n";
    cli.WriteSettings(settings);

    const TCliRun text = cli.Run({"ports"});
    ASSERT_EQ(text.ExitCode, 0) << text.Err;
    EXPECT_TRUE(SafeOnATerminal(text.Out)) << text.Out;
    const TCliRun json = cli.Run({"ports", "--json"});
    ASSERT_EQ(json.ExitCode, 0) << json.Err;
    const QJsonArray ports =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).object()["ports"].toArray();
    ASSERT_GE(ports.size(), static_cast<qsizetype>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].Name);
        const std::string device =
            ports[static_cast<qsizetype>(i)].toObject()["device"].toString().toStdString();
        const std::string problem =
            ports[static_cast<qsizetype>(i)].toObject()["problem"].toString().toStdString();
        EXPECT_TRUE(IsShownSafe(device)) << device;
        EXPECT_TRUE(IsShownSafe(problem)) << problem;
        if (device.empty())
            continue; // refused by the settings file
        EXPECT_EQ(device, "/dev/absent-" + texts[i].Shown);
        EXPECT_NE(text.Out.find("/dev/absent-" + texts[i].Shown), std::string::npos) << text.Out;
    }
}

} // namespace

namespace {

// A radio's process that says one step whose words are the whole table, one
// string per line of its own, and ends without a result.
TEST(SafeOutput, TheBenchPrintsWhatItsChildrenSaySafely) {
    TTempDir dir;
    TCliProgram cli(dir);
    cli.WriteSettings("[Ports]\nCOM1=/dev/absent-1\nCOM2=/dev/absent-2\n");
    // Written as the radio's process writes its lines, whatever their form.
    std::string lines = HelloLine().toStdString();
    for (const THostileText& text : HostileTexts())
        lines += StepLine(TStepEvent(tsDownloadingLoader, Verbatim(text.Outside))).toStdString();
    WriteFile(dir.File("lines"), lines);
    const std::string child = dir.File("child");
    WriteFile(child, "#!/bin/sh\ncat '" + dir.File("lines") + "'\nexit 1\n");
    ::chmod(child.c_str(), 0755);

    QProcess program;
    QProcessEnvironment environment = cli.Environment();
    environment.insert("BRANTWICK_CLI", QString::fromStdString(child));
    program.setProcessEnvironment(environment);
    program.start(CLI_PATH, {"versions", "--port", "COM1", "--port", "COM2"});
    ASSERT_TRUE(program.waitForFinished(60000));
    const std::string err = program.readAllStandardError().toStdString();
    EXPECT_TRUE(SafeOnATerminal(err)) << err;
    for (const THostileText& text : HostileTexts()) {
        SCOPED_TRACE(text.Name);
        for (const char* port : {"COM1: ", "COM2: "})
            EXPECT_NE(err.find(port + text.Shown + "\n"), std::string::npos) << err;
    }
}

} // namespace

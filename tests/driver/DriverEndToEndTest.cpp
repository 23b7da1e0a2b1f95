// Whole updates from the Start button through the real port component to the
// virtual-radio program on a pseudo-terminal. These take real time.
#include <QProcess>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/PortProbe.h"
#include "platform/qt/QtMessagePump.h"
#include "platform/qt/QtPortComponent.h"
#include "platform/qt/QtResourceStore.h"
#include "tests/driver/DriverFixture.h"

namespace {

// Each test runs one virtual radio as a child process. SetUp points the COM1 setting at the link
// that process will create, and does so before the port component is built from the settings.
// Tests then start the radio, build the form and press Start, in that order.
class DriverEndToEnd : public TDriverFixture {
  protected:
    void SetUp() override {
        TDriverFixture::SetUp();
        Settings->SetValue("Ports/COM1", RadioLink());
        m_Port = std::make_unique<TQtPortComponent>(*Settings);
    }

    void TearDown() override {
        // The form was given the port and the pump by reference, but as the first member declared
        // here it would be destroyed after them. Dropping it now keeps that order right.
        Form.reset();
        // Still running when a test has failed early or never asked the radio to stop.
        if (m_Radio.state() != QProcess::NotRunning) {
            m_Radio.kill();
            m_Radio.waitForFinished();
        }
        TDriverFixture::TearDown();
    }

    QString RadioLink() const { return Dir.filePath("radio-port"); }

    void StartRadio(const QStringList& options = {}) {
        m_Radio.start(VIRTUAL_RADIO_PATH,
                      QStringList{"--link", RadioLink(), "--report", Dir.filePath("report.json"),
                                  "--save-dir", Dir.filePath("saved")} +
                          options);
        ASSERT_TRUE(m_Radio.waitForStarted());
        // A started process has not necessarily made its link yet. This polls for up to 100 x 50
        // ms, about 5 seconds; exists() follows the link, so its target must be there too.
        for (int i = 0; i < 100 && !QFile::exists(RadioLink()); ++i)
            QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(RadioLink()));
    }

    // The radio saves the code image when the end message arrives, which can be
    // after the window has closed the port: wait for it to exit on its own.
    std::string RadioReportAfterEnd() {
        // Only for a radio started with --exit-after-end; another would run until the 10 second
        // wait fails.
        EXPECT_TRUE(m_Radio.waitForFinished(10000));
        return ReadWhole(Dir.filePath("report.json"));
    }

    std::string RadioReport() {
        // For a radio that does not exit by itself. The report is read only once the process is
        // gone.
        m_Radio.terminate();
        EXPECT_TRUE(m_Radio.waitForFinished(5000));
        return ReadWhole(Dir.filePath("report.json"));
    }

    TBrantwickMainDispForm& MakeForm(TResourceStore& resources) {
        Form = std::make_unique<TBrantwickMainDispForm>(resources, *Settings, *m_Port, m_Pump,
                                                        "/opt/brantwick/Brantwick");
        return *Form;
    }

    // Pass false when the radio has exited, because the probe needs a live device behind the link.
    void ExpectEndedClean(bool radioStillThere = true) {
        EXPECT_FALSE(Form->m_UpdateInProgress);
        EXPECT_EQ(Form->m_StartButton->text(), "&Start");
        EXPECT_FALSE(m_Port->IsOpen());
        if (radioStillThere) {
            EXPECT_TRUE(ProbeDevice(RadioLink().toStdString())) << "the port is free again";
        }
        EXPECT_TRUE(LeftInTmp().empty());
    }

    std::unique_ptr<TBrantwickMainDispForm> Form;

  private:
    std::unique_ptr<TQtPortComponent> m_Port;
    TQtMessagePump m_Pump;
    QProcess m_Radio;
};

TEST_F(DriverEndToEnd, ApplicationUpdateLeavesTheImagesInTheRadio) {
    const TTestImages images;
    WriteFirmwareSet(ShortPauseAttributes(utApplication), images);
    auto resources = MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString());
    StartRadio({"--boot", "1.3", "--exit-after-end"});
    TBrantwickMainDispForm& form = MakeForm(*resources);
    PressStart(form, "pelican");

    EXPECT_EQ(form.m_StatusLabel->text(), "Download finished.");
    EXPECT_TRUE(Boxes.empty());
    // This wait must come before the saved images are read, since they are complete only when the
    // radio has exited.
    const std::string report = RadioReportAfterEnd();
    EXPECT_NE(report.find("\"violations\": []"), std::string::npos) << report;
    const std::vector<uint8_t> loader = AsSent(images.appLoader);
    const std::vector<uint8_t> code = AsSent(images.appCode);
    EXPECT_EQ(Difference(ReadWhole(Dir.filePath("saved/image1.bin")), loader), "");
    EXPECT_EQ(Difference(ReadWhole(Dir.filePath("saved/image2.bin")), code), "");
    ExpectEndedClean(false);
}

TEST_F(DriverEndToEnd, APortHeldByAnotherProgramIsRefused) {
    WriteFirmwareSet(ShortPauseAttributes(utApplication), TTestImages{});
    auto resources = MakeDirectoryResourceStore(Dir.filePath("firmware").toStdString());
    StartRadio();
    TBrantwickMainDispForm& form = MakeForm(*resources);
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
    const int held = ::open(RadioLink().toUtf8().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    // A flock belongs to the open file description, so the port component's own open of the same
    // device conflicts with it even inside this one process.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    PressStart(form, "pelican");
    ::close(held);

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].caption, "COM Port");
    EXPECT_EQ(Boxes[0].text, "Selected COM port is in use or not available.\n" + RadioLink() +
                                 ": in use by another program");
    // The lock went with close(held), so the probe in here can find the port free.
    ExpectEndedClean();
    const std::string report = RadioReport();
    // No frames shows that the refusal came before anything was sent.
    EXPECT_NE(report.find("\"frames_received\": 0"), std::string::npos) << report;
}

// The firmware set built into the program: nine code parts, 8.6 MB of S-records.
TEST_F(DriverEndToEnd, TheEmbeddedSampleSetUpdatesTheRadio) {
    TQtResourceStore resources;
    StartRadio({"--exit-after-end"});
    TBrantwickMainDispForm& form = MakeForm(resources);
    // The set allows both kinds of update, so the checked button decides that the application
    // images are the ones to compare below.
    ASSERT_EQ(form.m_Attributes.UpgradeType, utApplicationBoot);
    ASSERT_TRUE(form.m_ApplicationRadioButton->isChecked());
    PressStart(form, "pelican");

    EXPECT_EQ(form.m_StatusLabel->text(), "Download finished.");
    EXPECT_TRUE(Boxes.empty());
    const std::string report = RadioReportAfterEnd();
    EXPECT_NE(report.find("\"violations\": []"), std::string::npos) << report;
    const QString set = BRANTWICK_SET_DIR;
    std::string codeText;
    // Parts are numbered from 1 and joined in order before decoding, so the records form one
    // continuous text.
    for (int n = 1; n <= form.m_Attributes.AppCodeParts; ++n)
        codeText += ReadWhole(set + QString("/CODE_%1").arg(n));
    const std::vector<uint8_t> loader = AsSent(SRecordData(ReadWhole(set + "/LOADER_1")));
    const std::vector<uint8_t> code = AsSent(SRecordData(codeText));
    EXPECT_EQ(Difference(ReadWhole(Dir.filePath("saved/image1.bin")), loader), "");
    EXPECT_EQ(Difference(ReadWhole(Dir.filePath("saved/image2.bin")), code), "");
    ExpectEndedClean(false);
}

} // namespace

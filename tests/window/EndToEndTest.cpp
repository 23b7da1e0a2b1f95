#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

#include "platform/PortProbe.h"
#include "qt/QtMessagePump.h"
#include "qt/QtPortComponent.h"
#include "qt/Settings.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WindowControls.h"
#include "window/MainWindow.h"

namespace {

struct TRecordedBox {
    QString text;
    QString caption;
};

// The window as the program builds it, with COM 1 bound to the virtual radio.
class TWindowWithRadio : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_Dir.isValid());
        // The directory has to exist before the record is opened for writing, because QFile
        // creates a file but not its folders.
        ASSERT_TRUE(QDir(m_Dir.path()).mkpath("firmware"));
        // Series 0, Power PC, branch 1: radio type 4.
        const uint8_t record[28] = {1, 0, 0, 0, 9, 0, 0,  0, 1, 0, 0, 0, 1, 0,
                                    0, 0, 1, 0, 0, 0, 13, 0, 0, 0, 0, 1, 1, 3};
        QFile attributes(m_Dir.filePath("firmware/RESOURCEATTRIBUTES_"));
        ASSERT_TRUE(attributes.open(QIODevice::WriteOnly));
        attributes.write(reinterpret_cast<const char*>(record), sizeof record);
        // Closing flushes the buffered bytes, so the whole 28-byte record is on disk before a
        // window reads it.
        attributes.close();
        m_Resources = MakeDirectoryResourceStore(m_Dir.filePath("firmware").toStdString());
        m_Settings = std::make_unique<TSettings>(m_Dir.filePath("brantwick.ini"));
        // Nothing exists at this path yet. It appears once StartRadio has run, and a test that
        // skips that call has a missing port.
        m_Settings->SetValue("Ports/COM1", RadioLink());
        m_Port = std::make_unique<TQtPortComponent>();
        Dialogs.OnBox = [this](const QString& text, const QString& caption, QMessageBox::Icon,
                               QMessageBox::StandardButtons) {
            Boxes.push_back({text, caption});
            return QMessageBox::Ok;
        };
    }

    void TearDown() override {

        // A test that fetched the report has already stopped the radio, while one that failed
        // earlier may leave it running. Waiting after the kill reaps the process before its
        // QProcess is destroyed.
        if (m_Radio.state() != QProcess::NotRunning) {
            m_Radio.kill();
            m_Radio.waitForFinished();
        }
    }

    QString RadioLink() const { return m_Dir.filePath("radio-port"); }

    void StartRadio(const QStringList& faults = {}) {
        m_Radio.start(
            VIRTUAL_RADIO_PATH,
            QStringList{"--link", RadioLink(), "--report", m_Dir.filePath("report.json")} + faults);
        ASSERT_TRUE(m_Radio.waitForStarted());
        // A started process has not necessarily made its link yet, so this polls for up to 100 ×
        // 50 ms, about 5 seconds.
        for (int i = 0; i < 100 && !QFile::exists(RadioLink()); ++i)
            QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(RadioLink()));
    }

    // Stops the radio and returns its report.
    QString RadioReport() {
        m_Radio.terminate();
        // The report is opened only after the exit, so that it is not read half written.
        EXPECT_TRUE(m_Radio.waitForFinished(5000));
        QFile report(m_Dir.filePath("report.json"));
        EXPECT_TRUE(report.open(QIODevice::ReadOnly));
        return QString::fromUtf8(report.readAll());
    }

    std::unique_ptr<TMainWindow> MakeForm() {
        m_Assembly = std::make_unique<TAssembly>(*m_Resources, *m_Settings, *m_Port, m_Pump);
        return std::make_unique<TMainWindow>(*m_Assembly, "/opt/brantwick/Brantwick", &Dialogs);
    }

    std::vector<TRecordedBox> Boxes;

  private:
    TScriptedDialogs Dialogs;
    QTemporaryDir m_Dir;
    std::unique_ptr<TResourceStore> m_Resources;
    std::unique_ptr<TSettings> m_Settings;
    std::unique_ptr<TQtPortComponent> m_Port;
    TQtMessagePump m_Pump;
    std::unique_ptr<TAssembly> m_Assembly;
    QProcess m_Radio;
};

TEST_F(TWindowWithRadio, RetrieveFillsThePanelAndFreesThePort) {
    StartRadio();
    auto form = MakeForm();
    // Without an available port the click would end in the open box, and the label checks below
    // would fail for the wrong reason.
    ASSERT_TRUE(form->Ports().IsAvailable(0));
    Controls(*form).Retrieve->click();

    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Controls(*form).FileFormatVersion->text(), "1.2");
    EXPECT_EQ(Controls(*form).DspSoftwareVersion->text(), "1.2.3");
    EXPECT_EQ(Controls(*form).ControllerVersionHeading->text(), "Controller Version:");
    EXPECT_EQ(Controls(*form).ControllerVersion->text(), "2.0.1");
    EXPECT_EQ(Controls(*form).HardwareRevision->text(), "Not Applicable");
    EXPECT_EQ(Controls(*form).RadioSerialNumber->text(), "0A-00-FF-10-01-02-03-04");
    EXPECT_EQ(Controls(*form).BootLoadVersion->text(), "1.12");
    EXPECT_EQ(Controls(*form).TpxVersion->text(), "3.4");
    EXPECT_TRUE(Controls(*form).Retrieve->isEnabled());
    // The probe succeeds only if the window has let go of the port after the readout.
    EXPECT_TRUE(ProbeDevice(RadioLink().toStdString()));

    const QString report = RadioReport();
    EXPECT_TRUE(report.contains("\"baud_codes\": [5, 1]")) << report.toStdString();
    EXPECT_TRUE(report.contains("\"violations\": []")) << report.toStdString();
}

TEST_F(TWindowWithRadio, SilentRadioGivesTheCommunicationBox) {
    StartRadio({"--silent-on", "35"});
    auto form = MakeForm();
    Controls(*form).Retrieve->click();

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, "Communication error while retrieving version information.");
    EXPECT_EQ(Boxes[0].caption, "Communication");
    // The label still shows its placeholder, so the failed readout left no partial version behind.
    EXPECT_EQ(Controls(*form).FileFormatVersion->text(), "<Blank>");
    EXPECT_TRUE(Controls(*form).Retrieve->isEnabled());
    EXPECT_TRUE(ProbeDevice(RadioLink().toStdString()));

    const QString report = RadioReport();
    // One baud code here against two in the full readout: the exchange ended before the second was
    // used.
    EXPECT_TRUE(report.contains("\"baud_codes\": [5]")) << report.toStdString();
}

// No radio is started, so the link path does not exist and the box carries the system's reason
// after the path.
TEST_F(TWindowWithRadio, MissingPortGivesTheOpenBox) {
    auto form = MakeForm();
    Controls(*form).Retrieve->click();

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, "Selected COM port is in use or not available.\n" + RadioLink() +
                                 ": missing (No such file or directory)");
    EXPECT_EQ(Boxes[0].caption, "COM Port");
    EXPECT_TRUE(Controls(*form).Retrieve->isEnabled());
}

} // namespace

#pragma once
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

#include "images/ImageAttributes.h"
#include "qt/Settings.h"
#include "tests/support/FakePort.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScriptedDialogs.h"
#include "tools/firmware-set/FirmwareSet.h"
#include "window/MainWindow.h"

struct TRecordedBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// A window on a private settings file, a firmware set directory written by the
// test, and ports bound to files of the test's own: a port is available when
// its file exists.
class TFormFixture : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_Dir.isValid());
        ASSERT_TRUE(QDir(m_Dir.path()).mkpath("firmware"));
        // Written whole: a value set through the settings is saved at once, 64 times.
        QFile ini(m_Dir.filePath("brantwick.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Ports]\n");
        for (int n = 1; n <= PortCount; ++n)
            ini.write(QString("COM%1=%2\n").arg(n).arg(PortFile(n)).toUtf8());
        ini.close();
        Settings = std::make_unique<TSettings>(ini.fileName());
        Dialogs.OnBox = [this](const QString& text, const QString& caption, QMessageBox::Icon icon,
                               QMessageBox::StandardButtons buttons) {
            Boxes.push_back({text, caption, icon, buttons});
            return QMessageBox::Ok;
        };
    }

    void TearDown() override {}

    QString PortFile(int n) const { return m_Dir.filePath(QString("port%1").arg(n)); }

    // Only terminals are ports: each available port is a pseudo-terminal the
    // fixture keeps open, reached through the port's file.
    void MakeAvailable(const std::set<int>& portNumbers) {
        for (int n : portNumbers) {
            QFile::remove(PortFile(n));
            m_Lines.push_back(std::make_unique<TPseudoTerminal>());
            ASSERT_TRUE(
                QFile::link(QString::fromStdString(m_Lines.back()->SlavePath()), PortFile(n)));
        }
    }

    void WriteAttributeBytes(const std::vector<uint8_t>& bytes) {
        QFile file(m_Dir.filePath("firmware/RESOURCEATTRIBUTES_"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }

    // The main window's target panel and the bench's: the same panel, so the
    // same expectations (TargetPanelTest.cpp).
    enum TTargetWindow { twMainWindow, twBench };
    void ExpectTheImageChoiceOnlyForACombinedSet(TTargetWindow window);

    void WriteAttributes(const TImageAttributes& record) {
        const auto bytes = EncodeImageAttributes(record);
        WriteAttributeBytes({bytes.begin(), bytes.end()});
    }

    std::unique_ptr<TMainWindow>
    MakeForm(const QString& executablePath = "/opt/brantwick/Brantwick.exe") {
        Resources = MakeDirectoryResourceStore(m_Dir.filePath("firmware").toStdString());
        Assembly = std::make_unique<TAssembly>(*Resources, *Settings, Port, Port);
        return std::make_unique<TMainWindow>(*Assembly, executablePath, &Dialogs);
    }

    TScriptedDialogs Dialogs;
    QTemporaryDir m_Dir;
    std::vector<std::unique_ptr<TPseudoTerminal>> m_Lines;
    std::unique_ptr<TSettings> Settings;
    std::unique_ptr<TResourceStore> Resources;
    TFakePort Port;
    // The last window's: a window keeps it as long as it lives.
    std::unique_ptr<TAssembly> Assembly;
    std::vector<TRecordedBox> Boxes;
};

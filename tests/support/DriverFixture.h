/*
 * Gives window tests a disposable set of directories and a scripted operator. SetUp makes the
 * directories, redirects TMPDIR and installs the hooks that record boxes and end the password
 * dialog; TearDown puts TMPDIR back. PressStart stores the password and the ending in Typed and
 * End before it clicks, and the password hook reads them when the dialog comes up.
 */
#pragma once
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "images/ImageAttributes.h"
#include "qt/Settings.h"
#include "tests/support/FirmwareSet.h"
#include "tests/support/SavedImages.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WindowControls.h"
#include "window/MainWindow.h"
#include "window/PasswordDialog.h"

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QString. Failed comparisons then show readable text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

// --- firmware images ---

inline void WriteFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    // A fatal assertion returns from this helper only: the test is marked as failed, but the
    // caller runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ReadWhole(const QString& path) {
    QFile file(path);
    // A file that can't be opened gives the same empty string as an empty file, so a test that
    // must tell them apart has to check for existence itself.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// --- the window ---

struct TRecordedBox {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// How the operator ends the password dialog.
enum class TDialogEnd { Ok, Enter, Cancel, Escape, Close };

inline const char* DialogEndName(TDialogEnd end) {
    switch (end) {
    case TDialogEnd::Ok:
        return "OK";
    case TDialogEnd::Enter:
        return "Enter";
    case TDialogEnd::Cancel:
        return "Cancel";
    case TDialogEnd::Escape:
        return "Escape";
    case TDialogEnd::Close:
        return "close button";
    }
    return "";
}

// A private settings file, firmware set directory and TMPDIR, the window's
// boxes recorded and answered, and the password dialog answered by the test.
class TDriverFixture : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir(Dir.path()).mkpath("firmware"));
        ASSERT_TRUE(QDir(Dir.path()).mkpath("tmp"));
        // Copied before setenv below replaces the value; TearDown restores from this copy.
        if (const char* value = std::getenv("TMPDIR"))
            m_SavedTmpdir = value;
        setenv("TMPDIR", Dir.filePath("tmp").toUtf8().constData(), 1);
        Settings = std::make_unique<TSettings>(Dir.filePath("brantwick.ini"));
        Dialogs.OnBox = [this](const QString& text, const QString& caption, QMessageBox::Icon icon,
                               QMessageBox::StandardButtons buttons) {
            // Recorded before OnBox runs, so the test's handler already finds the current box at
            // the end of Boxes.
            Boxes.push_back({text, caption, icon, buttons});
            if (OnBox)
                OnBox();
            // BoxAnswer counts only where Yes is offered: set to No, it answers a Yes/No box with
            // No, while a plain OK box still gets Ok.
            return buttons.testFlag(QMessageBox::Yes) ? BoxAnswer : QMessageBox::Ok;
        };
        Dialogs.OnPassword = [this](TPasswordDialog& dialog) {
            ++DialogsShown;
            // open() shows the dialog and returns at once; exec() would block here before anything
            // could be typed.
            dialog.open();
            TPasswordControls(dialog).Field->setText(QString::fromStdString(Typed));
            switch (End) {
            case TDialogEnd::Ok:
                QTest::mouseClick(TPasswordControls(dialog).Ok, Qt::LeftButton);
                break;
            case TDialogEnd::Enter:
                QTest::keyClick(TPasswordControls(dialog).Field, Qt::Key_Return);
                break;
            case TDialogEnd::Cancel:
                QTest::mouseClick(TPasswordControls(dialog).Cancel, Qt::LeftButton);
                break;
            case TDialogEnd::Escape:
                QTest::keyClick(TPasswordControls(dialog).Field, Qt::Key_Escape);
                break;
            case TDialogEnd::Close:
                dialog.close();
                break;
            }
            // Checked after each kind of ending and whatever was typed: the dialog must not stay
            // up.
            EXPECT_FALSE(dialog.isVisible());
        };
    }

    void TearDown() override {

        // The environment belongs to the whole process, so without this the next test would
        // inherit a path into a directory that is removed with Dir.
        if (m_SavedTmpdir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_SavedTmpdir.c_str(), 1);
    }

    // The set of `images` with the record; `missing` names a part left out.
    void WriteFirmwareSet(const TImageAttributes& record, const TTestImages& images,
                          const QString& missing = {}) {
        // The leading :: is needed to reach the free function, which this member of the same name
        // hides.
        ASSERT_TRUE(::WriteFirmwareSet(Dir.filePath("firmware").toStdString(), record, images,
                                       missing.toStdString()));
    }

    QString Firmware(const QString& name) const { return Dir.filePath("firmware/" + name); }

    // Every working file the tool left in its temporary directory.
    std::vector<std::string> LeftInTmp() const {
        // Directories are listed as well as files, so even an empty one left behind shows up.
        std::vector<std::string> names;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(Dir.filePath("tmp").toStdString()))
            names.push_back(entry.path().string());
        return names;
    }

    // Presses Start with the password typed and the dialog ended as set.
    void PressStart(TMainWindow& form, const std::string& typed, TDialogEnd end = TDialogEnd::Ok) {
        // Both must be set before the click, because click() runs the connected handlers before it
        // returns and the password hook may read them then.
        Typed = typed;
        End = end;
        Controls(form).Start->click();
    }

    TScriptedDialogs Dialogs;
    // Declared before Settings and so destroyed after it: the directory still exists while
    // Settings is torn down.
    QTemporaryDir Dir;
    std::unique_ptr<TSettings> Settings;
    std::vector<TRecordedBox> Boxes;
    QMessageBox::StandardButton BoxAnswer = QMessageBox::Yes;
    std::function<void()> OnBox;
    std::string Typed;
    TDialogEnd End = TDialogEnd::Ok;
    int DialogsShown = 0;

  private:
    std::string m_SavedTmpdir;
};

/*
 * Builds firmware sets on disk and drives the main window through an update with no operator
 * present. Seeded bytes become S-record text, are cut into parts and are written beside the
 * encoded attribute record in a temporary directory. The fixture redirects the settings file and
 * TMPDIR there, then installs callbacks that record message boxes and answer the password dialog.
 * Those callbacks read fixture members, so a test sets its answers before the click that needs
 * them. A derived fixture has to run this SetUp before its own steps and this TearDown after them.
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
#include "tests/support/SavedImages.h"
#include "tests/support/ScriptedDialogs.h"
#include "window/BrantwickMainForm.h"
#include "window/CodeDownPassDlg.h"

// GoogleTest finds this by argument-dependent lookup, so it must stay in the global namespace like
// QString. Failed comparisons then show readable text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

// --- firmware images ---

// A recognisable run of bytes, different for every seed.
inline std::vector<uint8_t> ImageData(size_t count, uint8_t seed) {
    std::vector<uint8_t> bytes(count);
    // The cast keeps the low 8 bits. 13 * i alone would repeat every 256 bytes; i / 200 breaks
    // that pattern, so misplaced blocks show up. With seed 0x10, byte 0 is 0x10, byte 1 is 0x1D
    // and byte 200 is 16 + 2600 + 1 = 2617, stored as 0x39.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 13 + i / 200);
    return bytes;
}

// S2 (loader) or S3 (code) records of 16 data bytes, CR LF, ended by S9, as the
// firmware sets hold them.
inline std::string SRecords(const std::vector<uint8_t>& bytes, bool s3, uint32_t base) {
    std::string text;
    char field[16];
    const int addressBytes = s3 ? 4 : 3;
    for (size_t at = 0; at < bytes.size(); at += 16) {
        // The last record is shorter when the size is no multiple of 16: 1000 bytes end with 8
        // bytes at offset 992.
        const size_t n = std::min<size_t>(16, bytes.size() - at);
        const uint32_t address = base + static_cast<uint32_t>(at);
        // The count covers address, data and checksum, so a full S3 record has 16 + 4 + 1 = 21 and
        // starts "S315", and a full S2 record starts "S214". The checksum includes the count,
        // hence the starting value.
        unsigned sum = static_cast<unsigned>(n + addressBytes + 1);
        std::snprintf(field, sizeof field, "S%c%02X", s3 ? '3' : '2',
                      static_cast<unsigned>(n + addressBytes + 1));
        text += field;
        // The address goes out high byte first: 0x10010 in an S3 record is 00010010.
        for (int i = addressBytes - 1; i >= 0; --i) {
            const unsigned byte = (address >> (8 * i)) & 0xFF;
            std::snprintf(field, sizeof field, "%02X", byte);
            text += field;
            sum += byte;
        }
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(field, sizeof field, "%02X", bytes[at + i]);
            text += field;
            sum += bytes[at + i];
        }
        // The checksum is the ones' complement of the sum's low byte. The closing S9 record below
        // follows the same rule: 03 + 00 + 00 gives FC.
        std::snprintf(field, sizeof field, "%02X\r\n", ~sum & 0xFF);
        text += field;
    }
    return text + "S9030000FC\r\n";
}

// Cuts S-record text into `parts` pieces of whole lines.
inline std::vector<std::string> SplitLines(const std::string& text, int parts) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        // Each piece keeps its line end, and the text must finish with a newline, as SRecords
        // output does.
        const size_t end = text.find('\n', at) + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    std::vector<std::string> out(static_cast<size_t>(parts));
    // Spreads the lines evenly and in order, so joining the parts restores the text. 1000 code
    // bytes give 63 data records and the S9 line; 64 lines in 3 parts fall as 22, 21 and 21, with
    // S9 in the last.
    for (size_t i = 0; i < lines.size(); ++i)
        out[i * static_cast<size_t>(parts) / lines.size()] += lines[i];
    return out;
}

// The four images of a test set; the boot ones differ from the application ones.
struct TTestImages {
    // None of the four sizes is a multiple of 16, so each image ends in a short record; 300 bytes
    // are 18 full records and one of 12.
    std::vector<uint8_t> appLoader = ImageData(300, 0x10);
    std::vector<uint8_t> appCode = ImageData(1000, 0x40);
    std::vector<uint8_t> bootLoader = ImageData(200, 0x70);
    std::vector<uint8_t> bootCode = ImageData(500, 0xA0);
};

// Series 1 on the ARM platform, branch 1: radio type 1, whose erase pause is short.
inline TImageAttributes ShortPauseAttributes(uint8_t upgradeType) {
    TImageAttributes record;
    // WriteFirmwareSet writes one application loader, one boot loader and one boot code file
    // whatever the record says, so those counts have to stay 1. Only AppCodeParts changes how many
    // files are written.
    record.AppLoaderParts = 1;
    record.AppCodeParts = 3;
    record.BootLoaderParts = 1;
    record.BootCodeParts = 1;
    record.BootMajor = 1;
    record.BootMinor = 5;
    record.Series = 1;
    record.Platform = 0;
    record.Branch = 1;
    record.UpgradeType = upgradeType;
    return record;
}

inline void WriteFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    // A failed ASSERT leaves only this function; the caller carries on with the file missing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ReadWhole(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing image shows up as a difference and
    // not as a crash.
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
        // Copied because setenv may invalidate the pointer getenv returned. An unset TMPDIR leaves
        // the copy empty, which TearDown takes as the sign to unset it again.
        if (const char* value = std::getenv("TMPDIR"))
            m_SavedTmpdir = value;
        setenv("TMPDIR", Dir.filePath("tmp").toUtf8().constData(), 1);
        Settings = std::make_unique<TSettings>(Dir.filePath("brantwick.ini"));
        Dialogs.OnBox = [this](const QString& text, const QString& caption, QMessageBox::Icon icon,
                               QMessageBox::StandardButtons buttons) {
            // Recorded before the hook runs, so OnBox can look at the box. BoxAnswer is read after
            // it, so the hook can also choose the reply; a box without a Yes button gets Ok.
            Boxes.push_back({text, caption, icon, buttons});
            if (OnBox)
                OnBox();
            return buttons.testFlag(QMessageBox::Yes) ? BoxAnswer : QMessageBox::Ok;
        };
        Dialogs.OnPassword = [this](TCodeDownPassDispDlg& dialog) {
            ++DialogsShown;
            // open() shows the dialog without blocking, which lets the clicks and keys below be
            // sent from this same callback.
            dialog.open();
            dialog.m_PasswordEdit->setText(QString::fromStdString(Typed));
            switch (End) {
            case TDialogEnd::Ok:
                QTest::mouseClick(dialog.m_OkButton, Qt::LeftButton);
                break;
            case TDialogEnd::Enter:
                QTest::keyClick(dialog.m_PasswordEdit, Qt::Key_Return);
                break;
            case TDialogEnd::Cancel:
                QTest::mouseClick(dialog.m_CancelButton, Qt::LeftButton);
                break;
            case TDialogEnd::Escape:
                QTest::keyClick(dialog.m_PasswordEdit, Qt::Key_Escape);
                break;
            case TDialogEnd::Close:
                dialog.close();
                break;
            }
            // Whichever way was chosen, the dialog must be closed by now.
            EXPECT_FALSE(dialog.isVisible());
        };
    }

    void TearDown() override {

        if (m_SavedTmpdir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_SavedTmpdir.c_str(), 1);
    }

    // The set of `images` with the record; `missing` names a part left out.
    void WriteFirmwareSet(const TImageAttributes& record, const TTestImages& images,
                          const QString& missing = {}) {
        const auto bytes = EncodeImageAttributes(record);
        WriteFile(Firmware("RESOURCEATTRIBUTES_"), std::string(bytes.begin(), bytes.end()));
        // Only the application code is split. Its base, 0x10000, differs from the loaders' 0x2000
        // and the boot code's 0.
        const std::vector<std::string> codeParts =
            SplitLines(SRecords(images.appCode, true, 0x10000), record.AppCodeParts);
        WriteFile(Firmware("LOADER_1"), SRecords(images.appLoader, false, 0x2000));
        // File names count from 1, the vector from 0.
        for (int n = 1; n <= record.AppCodeParts; ++n)
            WriteFile(Firmware(QString("CODE_%1").arg(n)), codeParts[size_t(n - 1)]);
        WriteFile(Firmware("LOADER_BOOT_1"), SRecords(images.bootLoader, false, 0x2000));
        WriteFile(Firmware("CODE_BOOT_1"), SRecords(images.bootCode, true, 0x0));
        // `missing` is a bare part name such as CODE_2, removed after the complete set was
        // written.
        if (!missing.isEmpty())
            QFile::remove(Firmware(missing));
    }

    QString Firmware(const QString& name) const { return Dir.filePath("firmware/" + name); }

    // Every working file the tool left in its temporary directory.
    std::vector<std::string> LeftInTmp() const {
        std::vector<std::string> names;
        // The walk lists directories too, so an empty one left behind also counts.
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(Dir.filePath("tmp").toStdString()))
            names.push_back(entry.path().string());
        return names;
    }

    // Presses Start with the password typed and the dialog ended as set.
    void PressStart(TBrantwickMainDispForm& form, const std::string& typed,
                    TDialogEnd end = TDialogEnd::Ok) {
        // Set before the click, because the password callback reads both while click() is still
        // running.
        Typed = typed;
        End = end;
        form.m_StartButton->click();
    }

    TScriptedDialogs Dialogs;
    // Declared before Settings, so the directory is removed after the settings object is
    // destroyed.
    QTemporaryDir Dir;
    std::unique_ptr<TSettings> Settings;
    std::vector<TRecordedBox> Boxes;
    QMessageBox::StandardButton BoxAnswer = QMessageBox::Yes;
    // Optional hook, run during each box, for a test that must act while the window waits for an
    // answer.
    std::function<void()> OnBox;
    std::string Typed;
    TDialogEnd End = TDialogEnd::Ok;
    int DialogsShown = 0;

  private:
    std::string m_SavedTmpdir;
};

#pragma once
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "passwords/FactoryPasswords.h"
#include "platform/SettingsStore.h"
#include "settingsfile/KnownSettings.h"
#include "settingsfile/SettingsText.h"

// The program's settings file (INI): the user's ~/.config/Brantwick/brantwick.ini,
// read over the system-wide /etc/xdg/Brantwick/brantwick.ini (over the same
// file in each folder of XDG_CONFIG_DIRS, in its order, where that is set),
// which is never written. The factory password digests are the exception: a
// system-wide one holds over the user's own.
// No file that is not a regular file is ever opened by QSettings, so a FIFO or
// a device where a settings file should be cannot make the program wait.
class TSettings final : public TSettingsStore {
  public:
    TSettings();
    // Only this file (tests, the demo, administrators); the system-wide file
    // still decides the factory passwords it holds.
    explicit TSettings(const QString& filePath);
    ~TSettings() override;
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    QString Value(const QString& key, const QString& fallback = QString()) const;
    // The value as written in the file: one the INI reader split at its commas
    // into a list is joined again. Nothing when the key is absent.
    std::optional<QString> RawValue(const QString& key) const;
    // False when the value did not reach the file; `error` then names the file
    // and the cause. A file that cannot be read as written is not rewritten.
    bool SetValue(const QString& key, const QString& value, QString* error = nullptr);
    // The file SetValue writes.
    QString FilePath() const;
    // The first system-wide file, whether or not it exists.
    QString SystemFilePath() const;
    // Whether SetValue writes a system-wide file itself.
    bool WritesSystemFile() const;
    // Made for one file alone: another program reading the same settings
    // must be given that file.
    bool ReadsOnlyItsFile() const { return m_WrittenOnly; }

    // Empty while every file the settings come from is missing or sound;
    // otherwise "<file>: <why it cannot be relied on>". Read again whenever a
    // file changes on disk.
    TOperatorText ProblemText() const;
    // Problem(), or else why a file the factory passwords may come from cannot
    // be trusted with them: others may write it or its folder.
    TOperatorText PasswordProblemText() const;
    // The same in English.
    QString Problem() const;
    QString PasswordProblem() const;

    // The seam the core reads the settings through; FileProblem is
    // PasswordProblem.
    std::optional<std::string> Text(const std::string& key) const override;
    TOperatorText FileProblem() const override;
    bool Store(const std::string& key, const std::string& value, std::string* error) override;
    std::vector<TOperatorText> Notices() const override;
    std::vector<TSettingsLayer> SystemFirstLayers(const std::string& key) const override;

  private:
    struct TSource {
        QString path;
        // The state on disk the rest was found for.
        QByteArray stamp;
        TOperatorText problem;
        // Settings in the file that nothing reads where they stand.
        std::vector<TMisplacedSetting> misplaced;
        // Only while the file is a sound regular file or absent.
        std::unique_ptr<QSettings> reader;
    };
    TSettings(const QString& written, bool writtenOnly);
    // Checks every file changed on disk before QSettings may read it.
    void Refresh() const;
    void Refresh(TSource& source) const;
    // Where a factory password is looked for, first to last.
    std::vector<const TSource*> PasswordOrder() const;
    // The file whose digest for `key` counts; nullptr: none has one.
    const TSource* PasswordSource(const QString& key) const;
    std::vector<TSettingsLayer> Layers(const std::vector<const TSource*>& order,
                                       const QString& key) const;
    std::optional<QVariant> Lookup(const QString& key) const;
    bool Holds(const TSource& source, const QString& key) const;

    // The written file first, then the system-wide ones but that one.
    mutable std::vector<TSource> m_Sources;
    // Indices into m_Sources in the order of XDG_CONFIG_DIRS, the written
    // file among them where it is one; else last.
    std::vector<size_t> m_PasswordOrder;
    bool m_WritesSystemFile = false;
    // Only the written file counts, but for the factory passwords.
    bool m_WrittenOnly;
};

// [History] Database: the depot's PostgreSQL URI, or empty for this
// station's history alone.
QString HistoryDatabase(const TSettings& settings);

// The COM number the operator chose last in the window, for its next start;
// 0 when none is remembered.
int LastChosenComNumber(const TSettings& settings);
// Not remembering it is no error worth a word: the window goes on.
void RememberChosenComNumber(TSettings& settings, int comNumber);

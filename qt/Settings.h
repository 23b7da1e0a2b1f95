#pragma once
#include <QByteArrayView>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/SettingsStore.h"

// The program's settings file (INI): the user's ~/.config/Brantwick/brantwick.ini,
// read over the system-wide /etc/xdg/Brantwick/brantwick.ini, which is never written.
class TSettings final : public TSettingsStore {
  public:
    TSettings();
    // Only this file, no system-wide fallback: tests and the demo use a private one.
    explicit TSettings(const QString& filePath);
    ~TSettings() override;

    QString Value(const QString& key, const QString& fallback = QString()) const;
    // The value as written in the file: one the INI reader split at its commas
    // into a list is joined again. Nothing when the key is absent.
    std::optional<QString> RawValue(const QString& key) const;
    // False when the value did not reach the file; `error` then names the file
    // and the cause.
    bool SetValue(const QString& key, const QString& value, QString* error = nullptr);
    QString FilePath() const;

    // Empty while every file the settings come from is missing or sound;
    // otherwise "<file>: <why it cannot be relied on>". Read again whenever a
    // file changes on disk.
    QString Problem() const;

    // The seam the core reads the settings through.
    std::optional<std::string> Text(const std::string& key) const override;
    std::string FileProblem() const override;
    bool Store(const std::string& key, const std::string& value, std::string* error) override;

  private:
    struct TCheck {
        QByteArray stamp;
        QString problem;
    };
    std::unique_ptr<QSettings> MakeStore() const;

    QString m_FilePath;
    QStringList m_Files;
    std::unique_ptr<QSettings> m_Settings;
    mutable std::map<QString, TCheck> m_Checks;
};

// Why `text` is not a settings file QSettings reads as written, or empty. INI
// readers forgive a lot: a quote left open swallows the lines after it, a
// stray byte turns into a key, so these are refused here.
QString SettingsTextProblem(QByteArrayView text);

// Settings files beyond this are refused unread.
inline constexpr qsizetype MaxSettingsFileBytes = 1 << 20;

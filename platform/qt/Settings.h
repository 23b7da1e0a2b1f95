#pragma once
#include <QSettings>
#include <QString>
#include <memory>

// The program's settings file (INI): the user's ~/.config/Brantwick/brantwick.ini,
// read over the system-wide /etc/xdg/Brantwick/brantwick.ini, which is never written.
class TSettings {
  public:
    TSettings();
    // Only this file, no system-wide fallback: tests and the demo use a private one.
    explicit TSettings(const QString& filePath);
    ~TSettings();

    QString Value(const QString& key, const QString& fallback = QString()) const;
    void SetValue(const QString& key, const QString& value);
    QString FilePath() const;

  private:
    std::unique_ptr<QSettings> m_Settings;
};

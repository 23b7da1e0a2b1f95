#include "platform/qt/Settings.h"

// QSettings' own scopes give the user file and the read-only XDG system file
// behind it, whatever names the application object carries.
TSettings::TSettings()
    : m_Settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Brantwick"),
                                             QStringLiteral("brantwick"))) {}

TSettings::TSettings(const QString& filePath)
    : m_Settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

TSettings::~TSettings() = default;

QString TSettings::Value(const QString& key, const QString& fallback) const {
    return m_Settings->value(key, fallback).toString();
}

void TSettings::SetValue(const QString& key, const QString& value) {
    m_Settings->setValue(key, value);
    m_Settings->sync();
}

QString TSettings::FilePath() const {
    return m_Settings->fileName();
}

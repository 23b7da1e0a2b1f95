#pragma once
#include <QFile>
#include <QString>
#include <string>

// One file of the firmware set this program embeds; empty when absent.
inline std::string EmbeddedResource(const QString& name) {
    QFile file(":/firmware/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

/*
 * Writes a JSON object as indented text and flushes it before returning to the caller.
 */
#include "cli/JsonOutput.h"

#include <QJsonDocument>

void PrintJson(const QJsonObject& object, std::FILE* out) {
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), out);
    std::fflush(out);
}

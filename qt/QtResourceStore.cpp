/*
 * Looks up an embedded file by name, ignoring case, and returns a pointer and size instead of a
 * copy. Uncompressed entries point straight into the resource data; compressed ones are unpacked
 * once into a map that the store owns.
 */
#include "qt/QtResourceStore.h"

#include <QDir>
#include <QResource>
#include <stdexcept>

TQtResourceStore::TQtResourceStore(QString directory) : m_Directory(std::move(directory)) {}

TResourceStore::TResource TQtResourceStore::Find(std::string_view name, std::string_view /*type*/) {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const QStringList entries = QDir(m_Directory).entryList(QDir::Files);
    for (const QString& entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        const QString path = m_Directory + QLatin1Char('/') + entry;
        const QResource resource(path);
        if (!resource.isValid())
            throw std::runtime_error("cannot read resource " + path.toStdString());
        if (resource.compressionAlgorithm() == QResource::NoCompression) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(resource.data());
            return {true, {bytes, static_cast<size_t>(resource.size())}};
        }
        // Bytes handed out from here belong to the map, so they last only as long as the store.
        // Later insertions do not move existing map entries, so earlier results stay valid.
        auto it = m_Uncompressed.find(path);
        if (it == m_Uncompressed.end()) {
            QByteArray data = resource.uncompressedData();
            // Null data is a failure only for an entry with a size; an empty one may be null.
            if (data.isNull() && resource.size() > 0)
                throw std::runtime_error("cannot uncompress resource " + path.toStdString());
            it = m_Uncompressed.emplace(path, std::move(data)).first;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(it->second.constData());
        return {true, {bytes, static_cast<size_t>(it->second.size())}};
    }
    return {};
}

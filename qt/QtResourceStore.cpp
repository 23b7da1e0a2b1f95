#include "qt/QtResourceStore.h"

#include <QDir>
#include <QResource>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The mappings of files that are not writable: only there do dropped pages
// come back as they were. Memory handed to Qt's resource system at run time
// may be the heap, where they would come back as zeros.
struct TMapping {
    uintptr_t Low, High;
};
std::vector<TMapping> ReadOnlyFileMappings() {
    std::vector<TMapping> mappings;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device;
        unsigned long long inode = 0;
        fields >> range >> permissions >> offset >> device >> inode;
        const size_t dash = range.find('-');
        if (dash == std::string::npos || inode == 0 || permissions.size() < 4 ||
            permissions[1] == 'w')
            continue;
        mappings.push_back(
            {static_cast<uintptr_t>(std::stoull(range.substr(0, dash), nullptr, 16)),
             static_cast<uintptr_t>(std::stoull(range.substr(dash + 1), nullptr, 16))});
    }
    return mappings;
}

} // namespace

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
            const std::span<const uint8_t> data{bytes, static_cast<size_t>(resource.size())};
            if (std::none_of(m_InPlace.begin(), m_InPlace.end(),
                             [&](const TInPlace& kept) { return kept.Data.data() == bytes; }))
                m_InPlace.push_back({data});
            return {true, data};
        }
        auto it = m_Uncompressed.find(path);
        if (it == m_Uncompressed.end()) {
            QByteArray data = resource.uncompressedData();
            if (data.isNull() && resource.size() > 0)
                throw std::runtime_error("cannot uncompress resource " + path.toStdString());
            it = m_Uncompressed.emplace(path, std::move(data)).first;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(it->second.constData());
        return {true, {bytes, static_cast<size_t>(it->second.size())}};
    }
    return {};
}

void TQtResourceStore::ReleaseResident() {
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::vector<TMapping> mappings;
    for (TInPlace& entry : m_InPlace) {
        // Whole pages inside the entry only.
        const auto first = reinterpret_cast<uintptr_t>(entry.Data.data());
        const uintptr_t begin = (first + page - 1) / page * page;
        const uintptr_t end = (first + entry.Data.size()) / page * page;
        if (!entry.Checked) {
            if (mappings.empty())
                mappings = ReadOnlyFileMappings();
            entry.FromFile = std::any_of(mappings.begin(), mappings.end(), [&](const TMapping& m) {
                return begin >= m.Low && end <= m.High;
            });
            entry.Checked = true;
        }
        if (end > begin && entry.FromFile)
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    }
}

#pragma once
#include <QByteArray>
#include <QString>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/ResourceStore.h"

// The firmware set embedded in the executable as Qt resources. The resource
// type is not kept by Qt's resource system; every entry counts as "TEXT".
class TQtResourceStore final : public TResourceStore {
  public:
    explicit TQtResourceStore(QString directory = QStringLiteral(":/firmware"));
    TResource Find(std::string_view name, std::string_view type) override;
    // Unmaps the pages of the entries handed out in place, where they lie in
    // a read-only mapping of a file (the program): they are read from the
    // file again when next touched. Each process of a bench would otherwise
    // keep the whole set resident to the end.
    void ReleaseResident() override;

  private:
    QString m_Directory;
    // Compressed entries only: the embedded set itself is stored uncompressed
    // and is handed out in place.
    std::map<QString, QByteArray> m_Uncompressed;
    struct TInPlace {
        std::span<const uint8_t> Data;
        bool Checked = false; // whether it lies in a read-only mapping of a file
        bool FromFile = false;
    };
    std::vector<TInPlace> m_InPlace;
};

#pragma once
#include <QByteArray>
#include <QString>
#include <map>
#include <string>

#include "platform/ResourceStore.h"

// The firmware set embedded in the executable as Qt resources. The resource
// type is not kept by Qt's resource system; every entry counts as "TEXT".
class TQtResourceStore final : public TResourceStore {
  public:
    explicit TQtResourceStore(QString directory = QStringLiteral(":/firmware"));
    TResource Find(std::string_view name, std::string_view type) override;

  private:
    QString m_Directory;
    // Compressed entries only: the embedded set itself is stored uncompressed
    // and is handed out in place.
    std::map<QString, QByteArray> m_Uncompressed;
};

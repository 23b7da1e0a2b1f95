#pragma once
#include <QComboBox>
#include <QString>

#include "window/HistoryReader.h"

// The choice of where a history view reads: this station's file, or the
// depot [History] Database names. The depot is offered only when one is
// named; the tooltip says so while it is not.
class THistorySourceBox final : public QComboBox {
    Q_OBJECT

  public:
    THistorySourceBox(const QString& depotUri, QWidget* parent = nullptr);

    THistoryOrigin Origin() const;
    void SetOrigin(THistoryOrigin origin);
    bool DepotOffered() const { return m_DepotOffered; }
    // "Reading this station's history…" or the depot's.
    QString ReadingText() const;

  signals:
    void OriginChanged();

  private:
    bool m_DepotOffered = false;
};

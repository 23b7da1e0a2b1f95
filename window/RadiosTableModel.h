#pragma once
#include <QAbstractTableModel>
#include <QIcon>
#include <QSet>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "history/HistoryFile.h"

// One radio as the Radios view shows it, made from its summary off the
// window's thread. Texts many radios share (a label, a station, a set of
// versions) share one buffer, so a hundred thousand radios stay small.
struct TRadioRow {
    using TTime = std::optional<std::chrono::system_clock::time_point>;
    QString SerialNumber;
    // The last successful update: what it sent, what the radio said after,
    // when, where and by whom.
    QString Firmware;
    QString SetSha256;
    QString MainVersions;
    QString AllVersions; // a line each, for the tooltip
    TTime UpdatedAt;
    QString UpdatedAtStation;
    QString Technician;
    // The newest record that read the radio, of either kind.
    TTime ReadAt;
    QString ReadAtStation;
    // An update since the last success whose download began and did not end
    // well; empty when there is none.
    QString Unfinished;
    QString UnfinishedDetails;
    bool NeedsUpdate() const { return !Unfinished.isEmpty(); }
};

// Hands out one shared copy of each equal text.
class TSharedTexts {
  public:
    QString Shared(const QString& text);

  private:
    QSet<QString> m_Texts;
};

// In the operator's language; safe on any thread.
TRadioRow RadioRowOf(const TRadioSummary& radio, TSharedTexts& shared);

// The radios for a table view, by serial number, as they stream in from the
// reader a batch at a time.
class TRadiosTableModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    // Whether a radio needs its update again comes first after its serial
    // number: it is what the view is opened for.
    enum TColumn {
        rcSerialNumber,
        rcNeedsUpdate,
        rcFirmware,
        rcSetSha256,
        rcVersionsAfter,
        rcUpdatedAt,
        rcUpdatedAtStation,
        rcTechnician,
        rcReadAt,
        rcReadAtStation,
        rcColumnCount
    };

    explicit TRadiosTableModel(QObject* parent = nullptr);

    void Clear();
    void Append(std::vector<TRadioRow> rows);
    int NeedingUpdate() const { return m_NeedingUpdate; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    QVariant Text(const TRadioRow& row, int column) const;
    QVariant ToolTip(const TRadioRow& row, int column) const;

    std::vector<TRadioRow> m_Rows;
    int m_NeedingUpdate = 0;
    QIcon m_NeedsUpdateIcon;
};

// How many digits of a set's SHA-256 a cell shows; the tooltip has them all.
inline constexpr int ShortSha256Digits = 12;

#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "history/HistoryStore.h"

// A page of the history: what one read brings, and what the view asks for
// each time it is scrolled to the end of what it has.
inline constexpr int HistoryPageRows = 200;

// The station's records for a table view, newest first, read from the store
// a page at a time as the view asks for more: a million records cost what
// was scrolled through, not what the file holds. Only the cells' texts are
// kept, never the records.
class THistoryTableModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum TColumn {
        hcStarted,
        hcKind,
        hcSerialNumber,
        hcOutcome,
        hcPort,
        hcFirmware,
        hcSeconds,
        hcOperator,
        hcStation,
        hcText,
        hcColumnCount
    };

    explicit THistoryTableModel(THistoryStore& store, int pageRows = HistoryPageRows,
                                QObject* parent = nullptr);

    // Starts again from the newest record `filter` lets through, with its
    // first page read; its Limit and After are the model's own.
    void SetFilter(const THistoryFilter& filter);
    const THistoryFilter& Filter() const { return m_Filter; }
    // Why the last read failed; empty after a read that worked.
    const TOperatorText& Problem() const { return m_Problem; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

  signals:
    // A page could not be read; the rows read before it stay.
    void ReadFailed();

  private:
    using TCells = std::array<QString, hcColumnCount>;
    // Appends the page after m_After to `rows`; false when the store failed.
    bool ReadPage(std::vector<TCells>& rows);

    THistoryStore& m_Store;
    const int m_PageRows;
    THistoryFilter m_Filter;
    std::vector<TCells> m_Rows;
    // The last record read: the next page starts after it.
    std::optional<THistoryPosition> m_After;
    bool m_AtEnd = false;
    TOperatorText m_Problem;
};

#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "history/HistoryFile.h"
#include "window/HistoryReader.h"

// A page of the history: what one read brings, and what the view asks for
// each time it is scrolled to the end of what it has.
inline constexpr int HistoryPageRows = 200;

// The records for a table view, newest first, read a page at a time as the
// view asks for more: a million records cost what was scrolled through, not
// what the history holds. The reader brings each page from its thread; only
// the cells' texts are kept, never the records.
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

    // The reader's records are the model's: nothing else may ask it for them.
    explicit THistoryTableModel(THistoryReader& reader, int pageRows = HistoryPageRows,
                                QObject* parent = nullptr);

    // Starts again, empty, from the newest record of `origin` that `filter`
    // lets through, and asks for its first page; its Limit and After are the
    // model's own. The caller restarts the reader first.
    void SetFilter(THistoryOrigin origin, const THistoryFilter& filter);
    const THistoryFilter& Filter() const { return m_Filter; }
    THistoryOrigin Origin() const { return m_Origin; }
    // Why the last read failed; empty after a read that worked.
    const TOperatorText& Problem() const { return m_Problem; }
    // A page was asked for and has not come yet.
    bool Reading() const { return m_Asked; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

  signals:
    // A page came; `first` when it is a filter's first.
    void PageRead(bool first);
    // A page could not be read; the rows read before it stay.
    void ReadFailed();

  private:
    using TCells = std::array<QString, hcColumnCount>;
    void AskForPage();
    void TakePage(const THistoryPage& page);
    void TakeFailure(THistoryQuestion question, const TOperatorText& problem);

    THistoryReader& m_Reader;
    const int m_PageRows;
    THistoryOrigin m_Origin = hoStation;
    THistoryFilter m_Filter;
    std::vector<TCells> m_Rows;
    // The last record read: the next page starts after it.
    std::optional<THistoryPosition> m_After;
    bool m_AtEnd = true;
    bool m_Asked = false;
    TOperatorText m_Problem;
};

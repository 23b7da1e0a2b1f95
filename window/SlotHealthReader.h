#pragma once
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <string>

#include "texts/OperatorTexts.h"

class QThread;

// The warnings of this station's slots (session/SlotHealth.h), read from the
// history on a thread of its own so that the window never waits for the
// file. Each Refresh reads afresh; one asked while a read runs follows it.
class TSlotHealthReader final : public QObject {
    Q_OBJECT
  public:
    TSlotHealthReader(QString historyFile, std::string station, QObject* parent = nullptr);
    // Waits for a read under way: it holds a connection of its own.
    ~TSlotHealthReader() override;

    void Refresh();
    // By the slot's label (SlotLabel); empty before the first read, and
    // while the history cannot be read.
    const std::map<std::string, TOperatorText>& Warnings() const { return m_Warnings; }

  signals:
    // A read found other warnings than the last one.
    void Changed();

  private:
    void Start();
    void Take(const std::map<std::string, TOperatorText>& warnings);

    QString m_HistoryFile;
    std::string m_Station;
    std::map<std::string, TOperatorText> m_Warnings;
    QThread* m_Thread = nullptr;
    bool m_Again = false;
};

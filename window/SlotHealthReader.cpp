/*
 * Reads the slot warnings on a worker thread and hands them to the thread this object lives on.
 * Refresh starts a read or marks one to follow, and the finished signal brings the result to Take.
 * A non-null m_Thread means a read is under way.
 */
#include "window/SlotHealthReader.h"

#include <QThread>
#include <vector>

#include "history/HistoryStore.h"
#include "session/SlotHealth.h"

TSlotHealthReader::TSlotHealthReader(QString historyFile, std::string station, QObject* parent)
    : QObject(parent), m_HistoryFile(std::move(historyFile)), m_Station(std::move(station)) {}

TSlotHealthReader::~TSlotHealthReader() {
    if (m_Thread) {
        m_Thread->wait();
        delete m_Thread;
    }
}

void TSlotHealthReader::Refresh() {
    if (m_Thread) {
        // Three calls during one read set the same flag and cause one further read.
        m_Again = true;
        return;
    }
    Start();
}

void TSlotHealthReader::Start() {
    m_Again = false;
    auto found = std::make_shared<std::map<std::string, TOperatorText>>();
    m_Thread = QThread::create([file = m_HistoryFile, station = m_Station, found] {
        THistoryStore history(file, QString(), THistoryStore::huRead, station);
        std::vector<THistoryRecord> updates;
        // A failed read leaves the map empty, so Take clears earlier warnings.
        if (!history.SlotUpdates(station, updates, nullptr))
            return;
        for (const TSlotWarning& warning : SlotWarnings(updates))
            (*found)[warning.Slot] = SlotWarningText(warning);
    });
    // With this as context the handler runs on this object's thread, so m_Thread and m_Again need
    // no lock.
    connect(m_Thread, &QThread::finished, this, [this, found] {
        m_Thread->deleteLater();
        m_Thread = nullptr;
        Take(*found);
        if (m_Again)
            Start();
    });
    m_Thread->start();
}

void TSlotHealthReader::Take(const std::map<std::string, TOperatorText>& warnings) {
    if (warnings == m_Warnings)
        return;
    m_Warnings = warnings;
    emit Changed();
}

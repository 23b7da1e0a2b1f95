/*
 * Runs the lock holder as a child process and ties the lock to that process's standard input; Held
 * tells whether the lock was really taken.
 */
#pragma once
#include <QProcess>
#include <string>

// Another program holding the history's write lock (hold-history-lock) for as
// long as this lives, or until Release.
class THistoryLock {
  public:
    THistoryLock(const std::string& holderProgram, const std::string& historyFile) {
        m_Holder.start(QString::fromStdString(holderProgram),
                       {QString::fromStdString(historyFile)});
        // The 30 seconds for the first output outlast the 20 the holder itself may wait for a busy
        // database.
        Held = m_Holder.waitForStarted(5000) && m_Holder.waitForReadyRead(30000) &&
               m_Holder.readLine().trimmed() == "held";
    }
    ~THistoryLock() { Release(); }
    THistoryLock(const THistoryLock&) = delete;
    THistoryLock& operator=(const THistoryLock&) = delete;

    void Release() {
        if (m_Holder.state() == QProcess::NotRunning)
            return;
        // End of input makes the holder roll back and exit; kill is the fallback.
        m_Holder.closeWriteChannel();
        if (!m_Holder.waitForFinished(10000))
            m_Holder.kill();
        m_Holder.waitForFinished(5000);
    }
    std::string Errors() { return m_Holder.readAllStandardError().toStdString(); }

    bool Held = false;

  private:
    QProcess m_Holder;
};

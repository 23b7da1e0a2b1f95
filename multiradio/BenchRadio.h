#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <string>

#include "multiradio/EventLine.h"
#include "platform/PortChoice.h"
#include "session/SessionOutcome.h"

// What every radio of a bench runs: the command line program, one process
// per radio, so that a radio that hangs or a session that crashes takes
// nothing with it but its own update.
struct TBenchCommand {
    QString Program; // brantwick-cli
    QString Command; // "update" or "versions"
    bool Boot = false;
    QString SettingsFile; // empty: the user's settings
    // versions only: a poll, which leaves no record.
    bool Unrecorded = false;
};

// The command line program beside this one: $BRANTWICK_CLI when set, else
// brantwick-cli in this program's folder, else the build tree's, else PATH.
QString RadioProgram();

// One radio of a bench: its own process, its events as they come, its result
// at the end. A process that ends without a result (killed, crashed), with
// an exit status its result does not give, or that speaks another protocol
// ends the radio as an unexpected error that says so.
class TBenchRadio final : public QObject {
    Q_OBJECT
  public:
    TBenchRadio(TPortChoice port, TBenchCommand command, QObject* parent = nullptr);
    // Still running: asked to stop as Stop asks, given time to put the radio
    // back in order, and only then killed.
    ~TBenchRadio() override;
    TBenchRadio(const TBenchRadio&) = delete;
    TBenchRadio& operator=(const TBenchRadio&) = delete;

    const TPortChoice& Port() const { return m_Port; }
    const TBenchCommand& Command() const { return m_Command; }
    // `password` goes to the process's standard input and nowhere else.
    void Start(const std::optional<std::string>& password);
    // As the Stop button: the process's session stops and cleans up. One
    // still running after StopGraceMs is killed.
    void Stop();
    static constexpr int StopGraceMs = 5000;
    bool Running() const { return m_Started && !m_Finished; }
    bool Finished() const { return m_Finished; }
    bool StopRequested() const { return m_StopRequested; }

    // Once finished: the result object as `--json` prints it for one radio.
    const QJsonObject& Result() const { return m_Result; }
    TSessionOutcome Outcome() const { return m_Outcome; }
    // Whether the process said how its session ended, rather than ending
    // without a word (killed, crashed, never started).
    bool ResultReceived() const { return m_Finished && m_Ended.Empty(); }
    // The result's text in the operator's language.
    QString ResultText() const;
    qint64 ProcessId() const;

  signals:
    void EventReceived(const TRadioEvent& event);
    void RadioFinished();

  private:
    void HandPassword();
    void ReadEvents();
    void ReadErrors();
    void ProcessEnded(int exitCode, QProcess::ExitStatus status);
    // `how` says how the process ended.
    void EndWithoutResult(TOperatorText how);
    // The radio ends as an unexpected error, as `ending` says.
    void EndBadly(TOperatorText ending);
    void Event(const TRadioEvent& event);
    void Kill();

    TPortChoice m_Port;
    TBenchCommand m_Command;
    QProcess m_Process;
    // The password until the process has started and taken it.
    QByteArray m_PasswordLine;
    QByteArray m_Pending;
    QByteArray m_ErrorTail;
    QJsonObject m_Result;
    TSessionOutcome m_Outcome = soUnexpectedError;
    // Set when the process's own result does not stand.
    TOperatorText m_Ended;
    QTimer m_KillTimer;
    bool m_Greeted = false;
    int m_RefusedProtocol = 0; // the other protocol a process spoke, once refused
    bool m_PastErase = false;
    bool m_Killed = false;
    bool m_Started = false;
    bool m_Finished = false;
    bool m_StopRequested = false;
};

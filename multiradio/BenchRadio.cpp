/*
 * Runs one radio's session in a child process and turns its output into events and one final
 * result. Start launches the process, HandPassword feeds its standard input once it runs, and
 * ReadEvents cuts standard output into lines that Event filters and passes on. When the process
 * ends, ProcessEnded weighs the result line against the exit status. Every way to the end sets
 * m_Finished, which keeps RadioFinished to a single emission.
 */
#include "multiradio/BenchRadio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>

#include "history/ResultJson.h"
#include "multiradio/MultiradioTexts.h"
#include "qt/Translations.h"

namespace {

// What a process may print on standard error that is still kept: enough to
// say why it ended, not a log.
constexpr qsizetype ErrorTailBytes = 4096;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

QString RadioProgram() {
    const QString given = qEnvironmentVariable("BRANTWICK_CLI");
    if (!given.isEmpty())
        return given;
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {here.filePath("brantwick-cli"), here.filePath("../cli/brantwick-cli")})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    const QString onPath = QStandardPaths::findExecutable("brantwick-cli");
    // With nothing found the bare name goes back, so the failure appears when a radio is started,
    // as that radio's own error text.
    return onPath.isEmpty() ? QStringLiteral("brantwick-cli") : onPath;
}

TBenchRadio::TBenchRadio(TPortChoice port, TBenchCommand command, QObject* parent)
    : QObject(parent), m_Port(std::move(port)), m_Command(std::move(command)) {
    m_Process.setProgram(m_Command.Program);
    QStringList arguments{m_Command.Command, "--port", Q(m_Port.Name), "--events"};
    if (m_Command.Boot)
        arguments << "--boot";
    if (!m_Command.SettingsFile.isEmpty())
        arguments << "--settings" << m_Command.SettingsFile;
    if (m_Command.Unrecorded)
        arguments << "--unrecorded";
    m_Process.setArguments(arguments);
    connect(&m_Process, &QProcess::readyReadStandardOutput, this, &TBenchRadio::ReadEvents);
    connect(&m_Process, &QProcess::readyReadStandardError, this, &TBenchRadio::ReadErrors);
    connect(&m_Process, &QProcess::finished, this, &TBenchRadio::ProcessEnded);
    connect(&m_Process, &QProcess::started, this, &TBenchRadio::HandPassword);
    m_KillTimer.setSingleShot(true);
    // The grace is a promise to the child: a coarse timer may fire early.
    m_KillTimer.setTimerType(Qt::PreciseTimer);
    m_KillTimer.setInterval(StopGraceMs);
    connect(&m_KillTimer, &QTimer::timeout, this, &TBenchRadio::Kill);
    // A process that fails to start emits neither started nor finished, so HandPassword and
    // ProcessEnded do not run: the password is wiped and the radio ended here.
    connect(&m_Process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            m_PasswordLine.fill('\0');
            EndWithoutResult(Text(otBenchNotStarted, {m_Process.errorString().toStdString()}));
        }
    });
}

TBenchRadio::~TBenchRadio() {
    m_PasswordLine.fill('\0');
    if (m_Process.state() == QProcess::NotRunning)
        return;
    // Cut off first, because the waits below can deliver the process's signals, which would run
    // slots and emit RadioFinished from an object being destroyed.
    m_Process.disconnect(this);
    m_Process.terminate();
    // After a Stop only the rest of its grace is waited for: stopped 2000 ms ago, the process has
    // 3000 ms left. Without one it gets the full 5000 ms, and the caller is blocked meanwhile.
    if (!m_Process.waitForFinished(m_KillTimer.isActive() ? m_KillTimer.remainingTime()
                                                          : StopGraceMs)) {
        m_Process.kill();
        m_Process.waitForFinished(1000);
    }
}

void TBenchRadio::Start(const std::optional<std::string>& password) {
    if (m_Started)
        return;
    m_Started = true;
    // Written once the process runs: waiting here for it to start would hold
    // up the window's event loop, and with it every other radio.
    if (password)
        m_PasswordLine = QByteArray::fromStdString(*password) + '\n';
    m_Process.start(QIODevice::ReadWrite);
}

void TBenchRadio::HandPassword() {
    if (!m_PasswordLine.isEmpty()) {
        m_Process.write(m_PasswordLine);
        m_PasswordLine.fill('\0');
        m_PasswordLine.clear();
    }
    // Closed with or without a password, so that a child reading its input meets the end instead
    // of waiting. QProcess sends what was written before it closes the channel.
    m_Process.closeWriteChannel();
}

void TBenchRadio::Stop() {
    if (!Running() || m_StopRequested)
        return;
    m_StopRequested = true;
    // The program's own termination handling stops its session as Stop does;
    // one that ignores it would hold the bench for ever.
    m_Process.terminate();
    m_KillTimer.start();
}

void TBenchRadio::Kill() {
    if (m_Process.state() == QProcess::NotRunning)
        return;
    // ProcessEnded needs this to tell the bench's own kill from a crash, since the exit status
    // does not.
    m_Killed = true;
    m_Process.kill();
}

qint64 TBenchRadio::ProcessId() const {
    return m_Process.processId();
}

QString TBenchRadio::ResultText() const {
    // m_Ended is held as a text of the table, so it can be composed in the operator's language
    // here, while m_Result carries the English words.
    if (!m_Ended.Empty())
        return Q(ComposeText(m_Ended, OperatorTextTranslator()));
    return m_Result.value("text").toString();
}

void TBenchRadio::ReadEvents() {
    // A read may stop in the middle of a line. Of {"a":1}, a newline and {"b", the first eight
    // bytes are taken as one event and {"b" stays in m_Pending until its newline comes.
    m_Pending += m_Process.readAllStandardOutput();
    qsizetype start = 0;
    for (qsizetype end; (end = m_Pending.indexOf('\n', start)) >= 0; start = end + 1) {
        Event(ParseEventLine(m_Pending.mid(start, end - start)));
    }
    m_Pending.remove(0, start);
}

void TBenchRadio::Event(const TRadioEvent& event) {
    if (event.Kind == ekUnreadable || m_RefusedProtocol || m_Finished)
        return;
    // The first readable event settles the protocol and is not passed on itself; unreadable lines
    // before it have been skipped above.
    if (!m_Greeted) {
        // A process that does not say its protocol is of the time before
        // there was one.
        const int protocol = event.Kind == ekHello ? event.Protocol : 2;
        if (protocol != EventProtocol) {
            m_RefusedProtocol = protocol;
            Stop();
            return;
        }
        m_Greeted = true;
        return;
    }
    if (event.Kind == ekHello)
        return;
    // The result is the last line; one after it is not the process's own.
    if (!m_Result.isEmpty())
        return;
    if (event.Kind == ekStep) {
        const TTransferStep step = event.Step.Step;
        // Once set it stays set, whatever steps follow, because ProcessEnded chooses the text for
        // a killed process by it.
        m_PastErase = m_PastErase || step == tsErasePause || step == tsDownloadingCode ||
                      step == tsDownloadingPage;
    }
    if (event.Kind == ekResult) {
        m_Result = event.Result;
        // An outcome name this build lacks counts as soUnexpectedError, and ProcessEnded then
        // expects the exit code of that outcome.
        m_Outcome = OutcomeNamed(m_Result.value("outcome").toString().toStdString())
                        .value_or(soUnexpectedError);
    }
    emit EventReceived(event);
}

void TBenchRadio::ReadErrors() {
    m_ErrorTail += m_Process.readAllStandardError();
    // Keeps the newest bytes: with 4000 held and 200 more read, the oldest 104 go.
    if (m_ErrorTail.size() > ErrorTailBytes)
        m_ErrorTail = m_ErrorTail.right(ErrorTailBytes);
}

void TBenchRadio::ProcessEnded(int exitCode, QProcess::ExitStatus status) {
    // What is left in the pipes is read before anything is judged, so that a result line still
    // waiting there counts below.
    ReadEvents();
    ReadErrors();
    m_KillTimer.stop();
    if (m_Finished)
        return;
    // Tested before the kill: a refused process that ignored Stop has been killed too, and the
    // protocol is the reason to show.
    if (m_RefusedProtocol) {
        EndBadly(Text(otBenchOtherProtocol,
                      {m_Command.Program.toStdString(), std::to_string(m_RefusedProtocol),
                       std::to_string(EventProtocol)}));
        return;
    }
    // A kill outweighs a result line already received, which EndBadly replaces.
    if (m_Killed) {
        EndBadly(Text(m_PastErase ? otBenchKilledPastErase : otBenchKilledUnfinished,
                      {std::to_string(StopGraceMs / 1000)}));
        return;
    }
    const TOperatorText how = status == QProcess::CrashExit
                                  ? Text(otBenchKilledOrCrashed)
                                  : Text(otBenchExitCode, {std::to_string(exitCode)});
    // A result stands only if the process exited normally with the code that belongs to its
    // outcome. Otherwise the text quotes the outcome it named next to how it really ended.
    if (!m_Result.isEmpty() &&
        (status == QProcess::CrashExit || exitCode != ExitCodeFor(m_Outcome))) {
        const std::string said = m_Result.value("outcome").toString().toStdString();
        EndBadly(Text(otBenchExitDisagrees, {said, how}));
        return;
    }
    if (m_Result.isEmpty()) {
        EndWithoutResult(how);
        return;
    }
    m_Finished = true;
    emit RadioFinished();
}

void TBenchRadio::EndWithoutResult(TOperatorText how) {
    EndBadly(Text(otBenchEndedWithoutResult, {std::move(how)}));
}

void TBenchRadio::EndBadly(TOperatorText ending) {
    if (m_Finished)
        return;
    // Set before the signal, so that Running is already false for whoever handles RadioFinished.
    m_Finished = true;
    m_KillTimer.stop();
    m_Ended = std::move(ending);
    m_Outcome = soUnexpectedError;
    // In English for --json, as every result text is.
    m_Result = ResultJson(m_Command.Command, soUnexpectedError, ComposeText(m_Ended));
    m_Result["port"] = Q(m_Port.Name);
    m_Result["device"] = Q(m_Port.Device);
    m_Result["errorOutput"] = QString::fromLocal8Bit(m_ErrorTail).trimmed();
    emit RadioFinished();
}

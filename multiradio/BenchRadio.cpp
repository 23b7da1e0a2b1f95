#include "multiradio/BenchRadio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>

#include "history/ResultJson.h"

namespace {

// What a process may print on standard error that is still kept: enough to
// say why it ended, not a log.
constexpr qsizetype ErrorTailBytes = 4096;

const char* const EndedWithoutResult = QT_TRANSLATE_NOOP(
    "TBenchRadio", "The program updating this radio ended without a result (%1).");
const char* const EndedWithCode = QT_TRANSLATE_NOOP("TBenchRadio", "exit code %1");
const char* const EndedByCrash = QT_TRANSLATE_NOOP("TBenchRadio", "it was killed or crashed");
const char* const NotStarted = QT_TRANSLATE_NOOP("TBenchRadio", "it could not be started: %1");
const char* const OtherProtocol =
    QT_TRANSLATE_NOOP("TBenchRadio", "%1 speaks protocol %2, this program %3.");
const char* const ExitDisagrees =
    QT_TRANSLATE_NOOP("TBenchRadio", "The program updating this radio reported \"%1\", but how it "
                                     "ended does not agree (%2): its result cannot be trusted.");
const char* const KilledUnfinished = QT_TRANSLATE_NOOP(
    "TBenchRadio", "The program updating this radio did not stop within %1 seconds and was "
                   "killed: the update did not end cleanly.");
const char* const KilledPastErase = QT_TRANSLATE_NOOP(
    "TBenchRadio", "The program updating this radio did not stop within %1 seconds and was "
                   "killed after the radio's flash was erased: the radio may be half-written; "
                   "update it again before it is used.");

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
    connect(&m_Process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            m_PasswordLine.fill('\0');
            EndWithoutResult(NotStarted, m_Process.errorString());
        }
    });
}

TBenchRadio::~TBenchRadio() {
    m_PasswordLine.fill('\0');
    if (m_Process.state() == QProcess::NotRunning)
        return;
    m_Process.disconnect(this);
    m_Process.terminate();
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
    m_Killed = true;
    m_Process.kill();
}

qint64 TBenchRadio::ProcessId() const {
    return m_Process.processId();
}

namespace {

// `translate` turns a pattern into the words it is shown in.
template <typename TTranslate>
QString Composed(const char* sentence, const char* how, const QStringList& arguments,
                 TTranslate translate) {
    QString text = translate(sentence);
    // `how` takes the first argument, if it has a place, and fills the
    // sentence's last place.
    QStringList places = arguments;
    if (how) {
        QString inner = translate(how);
        if (inner.contains("%1") && !places.isEmpty())
            inner = inner.arg(places.takeFirst());
        places.append(inner);
    }
    for (const QString& place : places)
        text = text.arg(place);
    return text;
}

} // namespace

QString TBenchRadio::ResultText() const {
    if (m_EndedSentence)
        return Composed(m_EndedSentence, m_EndedHow, m_EndedArguments, [](const char* pattern) {
            return QCoreApplication::translate("TBenchRadio", pattern);
        });
    return m_Result.value("text").toString();
}

void TBenchRadio::ReadEvents() {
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
        m_PastErase = m_PastErase || step == tsErasePause || step == tsDownloadingCode ||
                      step == tsDownloadingPage;
    }
    if (event.Kind == ekResult) {
        m_Result = event.Result;
        m_Outcome = OutcomeNamed(m_Result.value("outcome").toString().toStdString())
                        .value_or(soUnexpectedError);
    }
    emit EventReceived(event);
}

void TBenchRadio::ReadErrors() {
    m_ErrorTail += m_Process.readAllStandardError();
    if (m_ErrorTail.size() > ErrorTailBytes)
        m_ErrorTail = m_ErrorTail.right(ErrorTailBytes);
}

void TBenchRadio::ProcessEnded(int exitCode, QProcess::ExitStatus status) {
    ReadEvents();
    ReadErrors();
    m_KillTimer.stop();
    if (m_Finished)
        return;
    if (m_RefusedProtocol) {
        EndBadly(OtherProtocol, {m_Command.Program, QString::number(m_RefusedProtocol),
                                 QString::number(EventProtocol)});
        return;
    }
    if (m_Killed) {
        EndBadly(m_PastErase ? KilledPastErase : KilledUnfinished,
                 {QString::number(StopGraceMs / 1000)});
        return;
    }
    const QString said = m_Result.value("outcome").toString();
    if (!m_Result.isEmpty() &&
        (status == QProcess::CrashExit || exitCode != ExitCodeFor(m_Outcome))) {
        if (status == QProcess::CrashExit) {
            m_EndedHow = EndedByCrash;
            EndBadly(ExitDisagrees, {said});
        } else {
            m_EndedHow = EndedWithCode;
            EndBadly(ExitDisagrees, {QString::number(exitCode), said});
        }
        return;
    }
    if (m_Result.isEmpty()) {
        if (status == QProcess::CrashExit)
            EndWithoutResult(EndedByCrash, {});
        else
            EndWithoutResult(EndedWithCode, QString::number(exitCode));
        return;
    }
    m_Finished = true;
    emit RadioFinished();
}

void TBenchRadio::EndWithoutResult(const char* how, const QString& detail) {
    if (m_Finished)
        return;
    m_EndedHow = how;
    EndBadly(EndedWithoutResult, detail.isEmpty() ? QStringList{} : QStringList{detail});
}

void TBenchRadio::EndBadly(const char* sentence, const QStringList& arguments) {
    if (m_Finished)
        return;
    m_Finished = true;
    m_KillTimer.stop();
    m_EndedSentence = sentence;
    m_EndedArguments = arguments;
    m_Outcome = soUnexpectedError;
    // In English for --json, as every result text is.
    const QString english = Composed(sentence, m_EndedHow, arguments, [](const char* pattern) {
        return QString::fromLatin1(pattern);
    });
    m_Result = ResultJson(m_Command.Command, soUnexpectedError, english.toStdString());
    m_Result["port"] = Q(m_Port.Name);
    m_Result["device"] = Q(m_Port.Device);
    m_Result["errorOutput"] = QString::fromLocal8Bit(m_ErrorTail).trimmed();
    emit RadioFinished();
}

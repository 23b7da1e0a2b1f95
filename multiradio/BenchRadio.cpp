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
// How long a process stopped by its destructor gets to leave its radio in
// order before it is killed.
constexpr int StopGraceMs = 30000;

const char* const EndedWithoutResult = QT_TRANSLATE_NOOP(
    "TBenchRadio", "The program updating this radio ended without a result (%1).");
const char* const EndedWithCode = QT_TRANSLATE_NOOP("TBenchRadio", "exit code %1");
const char* const EndedByCrash = QT_TRANSLATE_NOOP("TBenchRadio", "it was killed or crashed");
const char* const NotStarted = QT_TRANSLATE_NOOP("TBenchRadio", "it could not be started: %1");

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
    m_Process.setArguments(arguments);
    connect(&m_Process, &QProcess::readyReadStandardOutput, this, &TBenchRadio::ReadEvents);
    connect(&m_Process, &QProcess::readyReadStandardError, this, &TBenchRadio::ReadErrors);
    connect(&m_Process, &QProcess::finished, this, &TBenchRadio::ProcessEnded);
    connect(&m_Process, &QProcess::started, this, &TBenchRadio::HandPassword);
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
    if (!m_Process.waitForFinished(StopGraceMs)) {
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
    // The program's own termination handling stops its session as Stop does.
    m_Process.terminate();
}

qint64 TBenchRadio::ProcessId() const {
    return m_Process.processId();
}

QString TBenchRadio::ResultText() const {
    if (m_EndedHow) {
        QString how = QCoreApplication::translate("TBenchRadio", m_EndedHow);
        if (how.contains("%1"))
            how = how.arg(m_EndedDetail);
        return QCoreApplication::translate("TBenchRadio", EndedWithoutResult).arg(how);
    }
    return m_Result.value("text").toString();
}

void TBenchRadio::ReadEvents() {
    m_Pending += m_Process.readAllStandardOutput();
    qsizetype start = 0;
    for (qsizetype end; (end = m_Pending.indexOf('\n', start)) >= 0; start = end + 1) {
        const TRadioEvent event = ParseEventLine(m_Pending.mid(start, end - start));
        if (event.Kind == ekResult) {
            m_Result = event.Result;
            m_Outcome = OutcomeNamed(m_Result.value("outcome").toString().toStdString())
                            .value_or(soUnexpectedError);
        }
        if (event.Kind != ekUnreadable)
            emit EventReceived(event);
    }
    m_Pending.remove(0, start);
}

void TBenchRadio::ReadErrors() {
    m_ErrorTail += m_Process.readAllStandardError();
    if (m_ErrorTail.size() > ErrorTailBytes)
        m_ErrorTail = m_ErrorTail.right(ErrorTailBytes);
}

void TBenchRadio::ProcessEnded(int exitCode, QProcess::ExitStatus status) {
    ReadEvents();
    ReadErrors();
    if (m_Finished)
        return;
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
    m_Finished = true;
    m_EndedHow = how;
    m_EndedDetail = detail;
    m_Outcome = soUnexpectedError;
    // In English for --json, as every result text is.
    const QString english = QString::fromLatin1(EndedWithoutResult)
                                .arg(detail.isEmpty() ? QString::fromLatin1(how)
                                                      : QString::fromLatin1(how).arg(detail));
    m_Result = ResultJson(m_Command.Command, soUnexpectedError, english.toStdString());
    m_Result["port"] = Q(m_Port.Name);
    m_Result["device"] = Q(m_Port.Device);
    m_Result["errorOutput"] = QString::fromLocal8Bit(m_ErrorTail).trimmed();
    emit RadioFinished();
}

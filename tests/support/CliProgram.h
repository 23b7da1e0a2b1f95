#pragma once
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/TempDir.h"

// How one brantwick-cli run ended. Ended is false when it had to be killed
// for not ending in time.
struct TCliRun {
    bool Ended = false;
    bool Crashed = false; // ended by a signal it did not handle
    int ExitCode = -1;
    std::string Out;
    std::string Err;
    double Seconds = 0; // from start to end, or to the kill
};

// brantwick-cli as a station runs it: a settings file of its own, the data and
// config folders and TMPDIR in the test's folder, English output.
class TCliProgram {
  public:
    explicit TCliProgram(const TTempDir& dir) : m_Dir(dir) {
        std::filesystem::create_directories(m_Dir.File("tmp"));
    }

    std::string Settings() const { return m_Dir.File("brantwick.ini"); }
    void WriteSettings(const std::string& text) const { WriteFile(Settings(), text); }
    std::string DataFolder() const { return m_Dir.File("data/Brantwick"); }
    std::string HistoryFile() const { return DataFolder() + "/brantwick-history.sqlite"; }

    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", QString::fromStdString(m_Dir.File("tmp")));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(m_Dir.File("config")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(m_Dir.File("data")));
        environment.insert("LANGUAGE", "");
        environment.insert("LC_ALL", "C.UTF-8");
        return environment;
    }

    // `prefix` runs the program, e.g. {"setpriv", ...}; `umaskInChild` is the
    // umask it starts with.
    void Start(QProcess& program, const std::vector<std::string>& args,
               const std::string& input = {}, const std::vector<std::string>& prefix = {},
               mode_t umaskInChild = 022) {
        program.setProcessEnvironment(Environment());
        program.setChildProcessModifier([umaskInChild] { ::umask(umaskInChild); });
        QStringList list;
        for (const std::string& arg : prefix)
            list << QString::fromStdString(arg);
        list << CLI_PATH;
        for (const std::string& arg : args)
            list << QString::fromStdString(arg);
        list << "--settings" << QString::fromStdString(Settings());
        m_Clock.start();
        program.start(list.front(), list.mid(1));
        if (!program.waitForStarted())
            return;
        program.write(input.data(), static_cast<qint64>(input.size()));
        program.closeWriteChannel();
    }

    // Waits at most `ms` for the end; a program still running then is killed.
    TCliRun Finish(QProcess& program, int ms = 180000) {
        TCliRun run;
        // waitForFinished is false for a program that has ended already.
        run.Ended = program.state() == QProcess::NotRunning || program.waitForFinished(ms);
        run.Seconds = double(m_Clock.nsecsElapsed()) / 1e9;
        if (!run.Ended) {
            program.kill();
            program.waitForFinished(5000);
        }
        run.Crashed = program.exitStatus() != QProcess::NormalExit;
        run.ExitCode = program.exitCode();
        run.Out = program.readAllStandardOutput().toStdString();
        run.Err += program.readAllStandardError().toStdString();
        return run;
    }

    TCliRun Run(const std::vector<std::string>& args, const std::string& input = {},
                int ms = 180000) {
        QProcess program;
        Start(program, args, input);
        return Finish(program, ms);
    }

    // Seconds since the last Start.
    double Elapsed() const { return double(m_Clock.nsecsElapsed()) / 1e9; }

  private:
    const TTempDir& m_Dir;
    QElapsedTimer m_Clock;
};

// Lines of `text` that hold `part`.
inline int LinesWith(const std::string& text, const std::string& part) {
    int count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.substr(start, end - start).find(part) != std::string::npos)
            ++count;
        start = end + 1;
    }
    return count;
}

// The records of `history --json` whose serial number is `serial`.
inline std::vector<QJsonObject> RecordsOf(const std::string& historyJson,
                                          const std::string& serial) {
    std::vector<QJsonObject> found;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(historyJson));
    for (const QJsonValue& value : document.array())
        if (value.toObject()["serialNumber"].toString().toStdString() == serial)
            found.push_back(value.toObject());
    return found;
}

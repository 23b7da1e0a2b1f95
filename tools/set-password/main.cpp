// brantwick-set-password: stores a new factory password as a salted digest.
//
//   brantwick-set-password [--settings FILE] ApplicationPassword|BootPassword
//
// The password is read from standard input: typed twice without echo on a
// terminal, or the first line of piped input. Without --settings the user's
// own settings file is changed. The password itself is never shown or written.
#include <QCoreApplication>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "qt/Settings.h"
#include "passwords/FactoryPasswords.h"

namespace {

termios SavedTerminal;
volatile std::sig_atomic_t EchoOff = 0;

void RestoreEcho() {
    if (EchoOff != 0) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &SavedTerminal);
        EchoOff = 0;
    }
}

// An interrupted prompt must not leave the operator's terminal silent.
void OnSignal(int signal) {
    RestoreEcho();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Stops one byte past the longest password, which is then refused.
bool ReadLine(std::string& line) {
    line.clear();
    char c;
    while (line.size() <= MaxPasswordBytes) {
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
    }
    return true;
}

bool ReadSilently(const char* prompt, std::string& line) {
    std::cerr << prompt << std::flush;
    termios silent = SavedTerminal;
    silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
    silent.c_lflag |= ECHONL;
    EchoOff = 1;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) != 0) {
        EchoOff = 0;
        return false;
    }
    const bool ok = ReadLine(line);
    RestoreEcho();
    return ok;
}

int Usage(int status) {
    (status == 0 ? std::cout : std::cerr)
        << "Usage: brantwick-set-password [--settings FILE] ApplicationPassword|BootPassword\n"
           "Reads the new password from standard input and stores its salted digest.\n";
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brantwick"));
    QCoreApplication::setApplicationName(QStringLiteral("Brantwick"));

    QString settingsFile;
    std::string setting;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h"))
            return Usage(0);
        if (args[i] == QLatin1String("--settings") && i + 1 < args.size())
            settingsFile = args[++i];
        else if (setting.empty() && !args[i].startsWith(QLatin1Char('-')))
            setting = args[i].toStdString();
        else
            return Usage(2);
    }
    if (setting != ApplicationPasswordSetting && setting != BootPasswordSetting)
        return Usage(2);

    std::string password;
    if (isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &SavedTerminal) == 0) {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGHUP, OnSignal);
        std::string again;
        if (!ReadSilently("New password: ", password)) {
            std::cerr << "No password read; nothing changed.\n";
            return 1;
        }
        // No second entry for a password that is refused anyway.
        if (const std::string problem = PasswordProblem(password); !problem.empty()) {
            std::cerr << problem << "; nothing changed.\n";
            return 1;
        }
        if (!ReadSilently("Repeat password: ", again)) {
            std::cerr << "No password read; nothing changed.\n";
            return 1;
        }
        if (password != again) {
            std::cerr << "The two entries differ; nothing changed.\n";
            return 1;
        }
    } else if (!ReadLine(password)) {
        std::cerr << "No password read; nothing changed.\n";
        return 1;
    }
    if (!password.empty() && password.back() == '\r')
        password.pop_back();

    std::unique_ptr<TSettings> settings = settingsFile.isEmpty()
                                              ? std::make_unique<TSettings>()
                                              : std::make_unique<TSettings>(settingsFile);
    std::string error;
    const bool stored = StoreFactoryPassword(*settings, setting.c_str(), password, &error);
    std::fill(password.begin(), password.end(), '\0');
    if (!stored) {
        std::cerr << error << "; nothing changed.\n";
        return 1;
    }
    std::cerr << setting << " changed in " << settings->FilePath().toStdString() << ".\n";
    return 0;
}

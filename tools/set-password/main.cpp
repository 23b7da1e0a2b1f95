// brantwick-set-password: stores a new factory password as a salted digest.
//
//   brantwick-set-password [--settings FILE] ApplicationPassword|BootPassword
//   brantwick-set-password --help | --version
//
// The password is read from standard input: typed twice without echo on a
// terminal, or the first line of piped input. Without --settings the user's
// own settings file is changed. The password itself is never shown or written.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "passwords/FactoryPasswords.h"
#include "platform/StandardStreams.h"
#include "qt/Settings.h"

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

const char* const Description =
    "Stores a new factory password as a salted digest in the settings file.\n"
    "The password is read from standard input: typed twice without echo on a\n"
    "terminal, or the first line of piped input.";

int Usage(const QCommandLineParser& parser, const QString& error) {
    std::cerr << "brantwick-set-password: " << error.toStdString() << "\n"
              << parser.helpText().toStdString();
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    PrepareStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brantwick"));
    QCoreApplication::setApplicationName(QStringLiteral("Brantwick"));

    QCommandLineParser parser;
    parser.setApplicationDescription(Description);
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    const QCommandLineOption version({"v", "version"}, "Show the version and exit.");
    const QCommandLineOption settingsOption(
        "settings", "Change this settings file instead of the user's own.", "FILE");
    parser.addOptions({help, version, settingsOption});
    parser.addPositionalArgument("setting", "ApplicationPassword or BootPassword.",
                                 "ApplicationPassword|BootPassword");
    if (!parser.parse(QCoreApplication::arguments()))
        return Usage(parser, parser.errorText());
    if (parser.isSet(help)) {
        std::cout << parser.helpText().toStdString();
        return 0;
    }
    if (parser.isSet(version)) {
        std::cout << "brantwick-set-password " << BRANTWICK_VERSION << "\n";
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return Usage(parser, positional.isEmpty() ? "no setting named" : "one setting at a time");
    const std::string setting = positional.front().toStdString();
    if (setting != ApplicationPasswordSetting && setting != BootPasswordSetting)
        return Usage(parser, "no setting " + positional.front());
    const QString settingsFile = parser.value(settingsOption);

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

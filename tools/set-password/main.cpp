// brantwick-set-password: stores a new factory password as a salted digest.
//
//   brantwick-set-password [--settings FILE] ApplicationPassword|BootPassword
//   brantwick-set-password --help | --version
//
// The password is read from standard input: typed twice without echo on a
// terminal, or the first line of piped input, by the rules every program here
// reads a password with. Without --settings the user's own settings file is
// changed. A password the system-wide file holds is not stored elsewhere,
// where it would not count. The password itself is never shown or written.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "passwords/FactoryPasswords.h"
#include "passwords/PasswordInput.h"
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

// The password, or nothing once it has said why.
std::optional<std::string> ReadPassword() {
    TPasswordInput input = ReadPasswordInput(STDIN_FILENO, "standard input", [] { return true; });
    if (input.Result == piPassword)
        return std::move(input.Password);
    std::cerr << (input.Result == piNothing ? std::string("No password read")
                                            : ComposeText(input.Problem))
              << "; nothing changed.\n";
    return std::nullopt;
}

std::optional<std::string> ReadSilently(const char* prompt) {
    std::cerr << prompt << std::flush;
    termios silent = SavedTerminal;
    silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
    silent.c_lflag |= ECHONL;
    EchoOff = 1;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) != 0) {
        EchoOff = 0;
        std::cerr << "The terminal's echo cannot be turned off; nothing changed.\n";
        return std::nullopt;
    }
    std::optional<std::string> line = ReadPassword();
    RestoreEcho();
    return line;
}

// Typed twice on a terminal, else the first line of the input.
std::optional<std::string> AskPassword() {
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &SavedTerminal) != 0)
        return ReadPassword();
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);
    std::optional<std::string> password = ReadSilently("New password: ");
    if (!password)
        return std::nullopt;
    // No second entry for a password that is refused anyway.
    if (const std::string problem = PasswordProblem(*password); !problem.empty()) {
        WipePassword(*password);
        std::cerr << problem << "; nothing changed.\n";
        return std::nullopt;
    }
    std::optional<std::string> again = ReadSilently("Repeat password: ");
    const bool same = again && *again == *password;
    if (again)
        WipePassword(*again);
    if (!same) {
        WipePassword(*password);
        if (again)
            std::cerr << "The two entries differ; nothing changed.\n";
        return std::nullopt;
    }
    return password;
}

// A file made here holds digests only its owner reads, except the
// system-wide one, which every user's programs must read. An existing file
// keeps its mode unless others may write it, which would void its passwords.
// True when the file was made here (its folder stays).
bool PrepareFile(const TSettings& settings) {
    const QString path = settings.FilePath();
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (stat(name.constData(), &info) == 0) {
        constexpr mode_t OthersWrite = S_IWGRP | S_IWOTH;
        if (S_ISREG(info.st_mode) && (info.st_mode & OthersWrite) != 0 &&
            chmod(name.constData(), info.st_mode & 07777 & ~OthersWrite) == 0)
            std::cerr << path.toStdString()
                      << " was writable by other users; now only its owner may change it.\n";
        return false;
    }
    // Whatever else is wrong is for the settings to say.
    if (errno != ENOENT)
        return false;
    const bool system = settings.WritesSystemFile();
    // Its folder too: one its group may write (a umask of 002) voids it.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        const QByteArray folderName = QFile::encodeName(folder);
        const mode_t folderMode = system ? 0755 : 0700;
        if (!QDir().mkpath(QFileInfo(folder).absolutePath()) ||
            mkdir(folderName.constData(), folderMode) != 0)
            return false;
        chmod(folderName.constData(), folderMode);
    }
    const mode_t mode = system ? 0644 : 0600;
    const int fd =
        open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    // The umask may not take the readers' bits off the system-wide file.
    fchmod(fd, mode);
    close(fd);
    return true;
}

const char* const Description =
    "Stores a new factory password as a salted digest in the settings file.\n"
    "The password is read from standard input: typed twice without echo on a\n"
    "terminal, or the first line of piped input (one trailing LF or CR LF is\n"
    "dropped). A password set in the system-wide settings file holds over the\n"
    "user's own; it is changed there, with --settings, by its owner.";

int Usage(const QCommandLineParser& parser, const QString& error) {
    std::cerr << "brantwick-set-password: " << error.toStdString() << "\n"
              << parser.helpText().toStdString();
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    PrepareStandardStreams();
    // The password stays in this short process's memory, freed or not,
    // until it ends.
    KeepPasswordsOutOfCoreDumps();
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

    std::unique_ptr<TSettings> settings = settingsFile.isEmpty()
                                              ? std::make_unique<TSettings>()
                                              : std::make_unique<TSettings>(settingsFile);
    // Said before the password is typed for nothing.
    if (const std::string held = PasswordSettingOverride(*settings, setting.c_str());
        !held.empty()) {
        std::cerr << held << "; nothing changed.\n";
        return 1;
    }
    std::optional<std::string> password = AskPassword();
    if (!password)
        return 1;
    // Refused before a file is made for it.
    if (const std::string problem = PasswordProblem(*password); !problem.empty()) {
        WipePassword(*password);
        std::cerr << problem << "; nothing changed.\n";
        return 1;
    }

    const bool made = PrepareFile(*settings);
    std::string error;
    const bool stored = StoreFactoryPassword(*settings, setting.c_str(), *password, &error);
    WipePassword(*password);
    if (!stored) {
        if (made && QFileInfo(settings->FilePath()).size() == 0)
            QFile::remove(settings->FilePath());
        std::cerr << error << "; nothing changed.\n";
        return 1;
    }
    std::cerr << setting << " changed in " << settings->FilePath().toStdString() << ".\n";
    return 0;
}

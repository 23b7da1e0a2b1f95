#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "images/FirmwareSetCheck.h"
#include "history/HistoryThreads.h"
#include "images/WorkingDirectory.h"
#include "platform/StandardStreams.h"
#include "qt/Assembly.h"
#include "qt/QtResourceStore.h"
#include "qt/TerminationSignals.h"
#include "qt/Translations.h"
#include "window/MainWindow.h"

namespace {

// Merely marked for translation here; the lookup happens in DescribeOptions, once an application
// object exists.
const char* const Description =
    QT_TRANSLATE_NOOP("brantwick",
                      R"(Reloads the firmware of a two-way portable radio over a serial cable, with
the firmware set built into this program, and reads the radio's versions.

Settings: ~/.config/Brantwick/brantwick.ini, over /etc/xdg/Brantwick/brantwick.ini.
The user needs access to the cable's serial port (on Debian: the dialout group).
The usual Qt options (-platform, -style...) are accepted as well.)");

// Qt's own options (-platform, -style...) are only known once QApplication has
// taken them out, but --help and --version must be answered without a display,
// before QApplication exists.
bool AsksHelpOrVersion(int argc, char* argv[]) {
    // Stops at "--", after which everything is a plain argument: "brantwick -- --help" is not a
    // help request and is later refused as an unexpected argument.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

const char* const BenchOption = "bench";

void DescribeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QCoreApplication::translate("brantwick", Description));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        BenchOption, QCoreApplication::translate(
                         "brantwick", "Opens the bench, for several radios at once, instead of "
                                      "the window for one radio.")));
}

int AnswerHelpOrVersion(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("brantwick");
    const TTranslations translations;
    QCommandLineParser parser;
    DescribeOptions(parser);
    // The result is ignored on purpose of the answer: "--help --bogus" still prints the help and
    // returns 0. parse() also leaves printing and exiting to this function, where process() would
    // do both itself.
    parser.parse(QCoreApplication::arguments());
    // Version wins when both are asked for; "--help-all" gets the same text as "--help".
    if (parser.isSet("version")) {
        TQtResourceStore resources;
        std::printf("brantwick %s\n%s\n", BRANTWICK_VERSION,
                    FirmwareSetVersionLine(resources).c_str());
        return 0;
    }
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return 0;
}

QIcon WindowIcon() {
    QIcon icon;
    // One arg() fills both places of %1, so 16 gives ":/icons/16x16/brantwick.png".
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/%1x%1/brantwick.png").arg(size));
    return icon;
}

void ShowException(const std::exception& error) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                          QString::fromLocal8Bit(error.what()));
}

// An exception that escapes an event handler is shown and the loop goes on.
class TBrantwickApplication final : public QApplication {
  public:
    using QApplication::QApplication;

    // Qt delivers events through here, which makes it the one place to catch what a handler
    // throws. Types not derived from std::exception still pass through.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            ShowException(error);
        }
        // Reached only after an exception: the event counts as not handled.
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    PrepareStandardStreams();
    if (AsksHelpOrVersion(argc, argv))
        return AnswerHelpOrVersion(argc, argv);
    TBrantwickApplication application(argc, argv);
    const TTranslations translations;
    QApplication::setApplicationName("Brantwick");
    QApplication::setApplicationVersion(BRANTWICK_VERSION);
    QGuiApplication::setDesktopFileName("org.brantwick.Brantwick");
    QApplication::setWindowIcon(WindowIcon());
    bool bench = false;
    {
        // What is left once Qt took its own options: anything else is a mistake.
        QCommandLineParser parser;
        DescribeOptions(parser);
        if (!parser.parse(QCoreApplication::arguments()) ||
            !parser.positionalArguments().isEmpty()) {
            const QString error =
                parser.errorText().isEmpty()
                    ? QCoreApplication::translate("brantwick", "unexpected argument %1")
                          .arg(parser.positionalArguments().front())
                    : parser.errorText();
            std::fprintf(stderr, "brantwick: %s\n%s\n", error.toLocal8Bit().constData(),
                         QCoreApplication::translate("brantwick", "Try 'brantwick --help'.")
                             .toLocal8Bit()
                             .constData());
            return 2;
        }
        bench = parser.isSet(BenchOption);
    }
    try {
        // Before anything is written: a kill must not leave the firmware behind.
        TTerminationSignals termination;
        TMainWindow* window = nullptr;
        bool terminated = false;
        termination.OnSignal = [&](int) {
            terminated = true;
            if (window)
                window->EndOnTerminationSignal();
        };
        TWorkingDirectory::RemoveStale();
        TAssembly assembly;
        TMainWindow form(assembly, QCoreApplication::applicationFilePath());
        window = &form;
        // A signal during construction (a box open) came before the loop ran.
        if (!terminated) {
            if (bench)
                form.ShowBench();
            else
                form.show();
            QApplication::exec();
        }
        window = nullptr;
    } catch (const std::exception& error) {
        ShowException(error);
    }
    if (HistoryThreadLeftRunning()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}

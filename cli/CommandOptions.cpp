/*
 * Declares the program's options, builds its help text and judges whether a parsed command line
 * makes sense. OptionRules is the one table behind this: DescribeCommandLine registers the option
 * of each row with the parser, and CheckCommandLine later walks the same rows against what was
 * parsed. The rows point into the TCommandOptions they were made from, so that object has to
 * outlive them. A caller describes the parser first, then parses, then checks. Usage errors carry
 * English source texts that are only marked for translation, with their %1 and %2 handed over
 * separately.
 */
#include "cli/CommandOptions.h"

#include "session/BenchOutcome.h"

#include <QCoreApplication>

#include "session/SessionOutcome.h"

namespace {

// QT_TRANSLATE_NOOP only marks the text; this constant is set before main runs, so the lookup
// waits for DescribeCommandLine. The whole literal, line breaks and indentation included, is the
// key of that lookup: changing one space here makes an existing translation miss, and the help
// falls back to English. The %1 near the end is still open at this point.
const char* const Description =
    QT_TRANSLATE_NOOP("brantwick-cli",
                      R"(Updates a radio with the firmware set built into this program, or reads
its versions, over a serial port.

Commands:
  ports     every port COM1-COM64, its device, its slot (the adapter's USB
            path, or its name under [Slots]), and whether it can be opened;
            a slot whose recent updates fail or need resends clearly more
            often than the station's other slots is flagged (--present: only
            the ports whose device exists)
  doctor    checks each port (--port, else every present one) for what the
            host does to it: holders, permission, ModemManager, brltty, USB
            autosuspend, latency timer; each finding with its fix
  info      the embedded firmware set: target radio, upgrade type, label and
            digest, and each image's size and SHA-256, checked against the
            digests the set carries
  versions  the radio's version information (needs --port)
  update    a whole update with the embedded set (needs --port; --boot picks
            the boot images of a set that carries both)
            Both take several --port: every radio at once, each in its own
            process; --json then prints one object with each radio's result
            under "results"
  history   the updates and readouts recorded on this station, newest first
            (--serial, --since, --outcome, --kind and --limit choose; --json or
            --csv for machines; --depot reads every station's, from the depot)
  radios    one row per radio the history knows: the firmware its last
            successful update sent, when, where and by whom, its last reading,
            and whether an update since did not finish (--needs-update: only
            those; --serial, --depot, --json and --csv as for history)
  depot init
            makes or migrates the depot's schema and its roles brantwick_station
            and brantwick_reader (--database URI, as the depot's owner)

The factory password is the first line of standard input (without echo on a
terminal) or of --password-file; one LF or CR LF ending it is dropped. Progress
goes to standard error; results to standard output.

With several ports the exit code is 0 when every radio succeeded, else the
code of the most serious failure among them, in this order: %1 (a radio that may be half-written first).)");

// Every command; `depot` takes the word `init` after it.
const QStringList Commands = {"ports",   "info",   "versions", "update",
                              "history", "radios", "depot",    "doctor"};

// An empty list lets every command through, so a row written without TakenBy restricts nothing.
// With {} `history` passes; with {"update"} `versions` does not.
bool Takes(const QStringList& commands, const QString& command) {
    return commands.isEmpty() || commands.contains(command);
}

// The first name the option was built with, without dashes, which is why the messages write "--%1"
// themselves. For Help that would be "h", but no row brings Help into a message.
std::string Name(const QCommandLineOption& option) {
    return option.names().front().toStdString();
}

} // namespace

// An option built with a value name, such as "PORT" or "FILE", takes a value; one without is a
// plain flag. Dropping that last argument would therefore turn the option into a flag and leave
// its value to be read as a positional word.
TCommandOptions::TCommandOptions()
    : Help({"h", "help"}, QCoreApplication::translate("brantwick-cli", "Show this help and exit.")),
      Version("version",
              QCoreApplication::translate("brantwick-cli", "Show the version and exit.")),
      Port("port",
           QCoreApplication::translate("brantwick-cli", "The port: COM1-COM64 or a device path."),
           "PORT"),
      Boot("boot", QCoreApplication::translate(
                       "brantwick-cli", "update: the boot images of a set that carries both.")),
      PasswordFile("password-file",
                   QCoreApplication::translate(
                       "brantwick-cli", "update: read the password from FILE, not standard input."),
                   "FILE"),
      Json("json", QCoreApplication::translate("brantwick-cli",
                                               "Print one JSON result object on standard output.")),
      Events("events",
             QCoreApplication::translate(
                 "brantwick-cli", "versions, update: print each event as one JSON line on "
                                  "standard output, the result last (for programs that drive "
                                  "several radios).")),
      Unrecorded("unrecorded",
                 QCoreApplication::translate(
                     "brantwick-cli", "versions: leave no record in the history or the update "
                                      "log (the hands-free bench's polls of idle slots).")),
      Settings("settings",
               QCoreApplication::translate(
                   "brantwick-cli", "Use only this settings file (for tests and administrators); "
                                    "the default is the user's settings over the system-wide "
                                    "ones."),
               "FILE"),
      Serial("serial",
             QCoreApplication::translate(
                 "brantwick-cli", "history, radios: records of this serial number, or of those "
                                  "holding this part of one (dashes and case do not matter)."),
             "S"),
      Since(
          "since",
          QCoreApplication::translate("brantwick-cli", "history: records from DATE (ISO 8601) on."),
          "DATE"),
      Outcome("outcome",
              QCoreApplication::translate("brantwick-cli", "history: records that ended so."),
              "NAME"),
      Kind("kind",
           QCoreApplication::translate("brantwick-cli", "history: update or readout records only."),
           "KIND"),
      Limit("limit", QCoreApplication::translate("brantwick-cli", "history: the newest N records."),
            "N"),
      Csv("csv",
          QCoreApplication::translate("brantwick-cli", "history, radios: CSV with a header row.")),
      Depot("depot",
            QCoreApplication::translate(
                "brantwick-cli", "history, radios: read the depot (every station's records).")),
      NeedsUpdate("needs-update",
                  QCoreApplication::translate(
                      "brantwick-cli", "radios: only those whose last update did not finish.")),
      Database("database",
               QCoreApplication::translate(
                   "brantwick-cli", "depot init: the depot's postgresql:// URI, as its owner."),
               "URI"),
      Report("report",
             QCoreApplication::translate("brantwick-cli",
                                         "history: the latest update of the radio "
                                         "--serial names, as a one-page PDF report "
                                         "for its owner, written to FILE."),
             "FILE"),
      Present("present", QCoreApplication::translate(
                             "brantwick-cli", "ports: only the ports whose device exists.")) {}

// Each row holds addresses of members of `o`, so calling this with a temporary would leave the
// pointers dangling once the statement ends. Row order matters twice: it is the order of the help,
// and within each pass of CheckCommandLine the first offending row decides which error is
// reported. The designated initialisers have to follow the order of the fields in TOptionRule.
std::vector<TOptionRule> OptionRules(const TCommandOptions& o) {
    // The commands that cannot run without a port. `doctor` also takes --port but is not in this
    // list, since it can go without one.
    const QStringList onRadio{"versions", "update"};
    const char* const updateOnly =
        QT_TRANSLATE_NOOP("brantwick-cli", "--boot and --password-file are for update");
    // A clash needs to stand in one of the two rows only, because the check starts from any set
    // option and looks for the others. For example `history --report a.pdf --csv` gets past the
    // Csv row, which names only Json, and is caught by the Report row as "--report takes no
    // --csv". --port has no Once, as repeating it is how several radios are named.
    return {
        {.Option = &o.Help},
        {.Option = &o.Version},
        {.Option = &o.Port,
         .TakenBy = {"versions", "update", "doctor"},
         .NotTakenText =
             QT_TRANSLATE_NOOP("brantwick-cli", "--port is for versions, update and doctor"),
         .NeededBy = onRadio,
         .MissingText = QT_TRANSLATE_NOOP("brantwick-cli", "%1 needs --port")},
        {.Option = &o.Boot, .TakenBy = {"update"}, .NotTakenText = updateOnly},
        {.Option = &o.PasswordFile,
         .TakenBy = {"update"},
         .NotTakenText = updateOnly,
         .Once = true},
        {.Option = &o.Json},
        {.Option = &o.Events,
         .TakenBy = onRadio,
         .NotTakenText = QT_TRANSLATE_NOOP("brantwick-cli", "--events is for versions and update"),
         .NotWith = {&o.Json},
         .NotWithText = QT_TRANSLATE_NOOP("brantwick-cli", "--json or --events, not both")},
        {.Option = &o.Unrecorded,
         .TakenBy = {"versions"},
         .NotTakenText = QT_TRANSLATE_NOOP("brantwick-cli", "--unrecorded is for versions")},
        {.Option = &o.Settings, .Once = true},
        {.Option = &o.Serial, .TakenBy = {"history", "radios"}, .Once = true},
        {.Option = &o.Since, .TakenBy = {"history"}, .Once = true},
        {.Option = &o.Outcome, .TakenBy = {"history"}, .Once = true},
        {.Option = &o.Kind, .TakenBy = {"history"}, .Once = true},
        {.Option = &o.Limit, .TakenBy = {"history"}, .Once = true},
        {.Option = &o.Csv,
         .TakenBy = {"history", "radios"},
         .NotWith = {&o.Json},
         .NotWithText = QT_TRANSLATE_NOOP("brantwick-cli", "--json or --csv, not both")},
        {.Option = &o.Depot, .TakenBy = {"history", "radios"}},
        {.Option = &o.NeedsUpdate, .TakenBy = {"radios"}},
        {.Option = &o.Database,
         .TakenBy = {"depot"},
         .NeededBy = {"depot"},
         .MissingText = QT_TRANSLATE_NOOP("brantwick-cli", "depot init needs --database"),
         .Once = true},
        {.Option = &o.Report,
         .TakenBy = {"history"},
         .Once = true,
         .NotWith = {&o.Since, &o.Outcome, &o.Kind, &o.Limit, &o.Csv, &o.Json},
         .NotWithText = QT_TRANSLATE_NOOP("brantwick-cli", "--report takes no --%1")},
        {.Option = &o.Present, .TakenBy = {"ports"}},
    };
}

// Has to run before the command line is parsed: the parser knows only the options added to it, and
// takes others for errors.
void DescribeCommandLine(QCommandLineParser& parser, const TCommandOptions& options) {
    // Help and messages in the operator's language; --json stays English.
    parser.setApplicationDescription(QString::fromStdString(WithSeveralRadiosExitOrder(
        QCoreApplication::translate("brantwick-cli", Description).toStdString())));
    // Registration goes through the rules, so a new option needs a row there besides its member
    // and its initialiser. Without the row the parser would not know it, the help would not list
    // it and nothing would check it.
    for (const TOptionRule& rule : OptionRules(options))
        parser.addOption(*rule.Option);
    // This serves the help only. The parser does not enforce the number or the spelling of
    // positional words; CheckCommandLine does that.
    parser.addPositionalArgument(
        "command",
        QCoreApplication::translate(
            "brantwick-cli", "ports, info, versions, update, history, radios or depot init."));
}

// Both parts are converted to the locale's 8-bit encoding before they are joined, so the result is
// in one encoding. The exit code texts are looked up under their own context, "ExitCodeHelp";
// under "brantwick-cli" they would not be found there and would stay English.
std::string HelpText(const QCommandLineParser& parser) {
    const std::string exitCodes = ExitCodeHelp([](const char* source) {
        return QCoreApplication::translate("ExitCodeHelp", source).toLocal8Bit().toStdString();
    });
    return parser.helpText().toLocal8Bit().toStdString() + exitCodes;
}

// Compares the whole list, so `depot` alone, `init depot` and `depot init now` are all refused.
bool IsDepotInit(const QStringList& positional) {
    return positional == QStringList{"depot", "init"};
}

// The || binds tighter than the ?:, so either condition leads to front(). {"info"} gives "info",
// {"depot", "init"} gives "depot" and {"info", "ports"} gives an empty string. {"depot"} alone
// gives "depot" as well, so a caller cannot tell from the result that `init` is missing.
QString CommandOf(const QStringList& positional) {
    return positional.size() == 1 || IsDepotInit(positional) ? positional.front() : QString();
}

// Settles the command first, then makes three passes over the rules: missing or misplaced options,
// repeats, clashes. `versions --json --events` is thus told that it needs --port before anything
// is said about the clash. Only presence and number are judged; the value of --limit, say, is not
// looked at. --help without a command counts as "no command given", so help and version have to be
// handled before this call.
std::optional<TUsageError> CheckCommandLine(const QCommandLineParser& parser,
                                            const TCommandOptions& options) {
    const QStringList positional = parser.positionalArguments();
    const QString command = CommandOf(positional);
    const bool depotInit = IsDepotInit(positional);
    // Comes before the count, since `depot` alone is one known word and would pass both tests
    // below, and `depot migrate` would be answered with "one command at a time". The isEmpty test
    // guards front(), which must not be called on an empty list.
    if (!positional.isEmpty() && positional.front() == "depot" && !depotInit)
        return Usage(QT_TRANSLATE_NOOP("brantwick-cli", "depot takes init"));
    // Past this point there is either a single word or `depot init`, so `command` is the word to
    // judge.
    if (positional.size() != 1 && !depotInit)
        return positional.isEmpty()
                   ? Usage(QT_TRANSLATE_NOOP("brantwick-cli", "no command given"))
                   : Usage(QT_TRANSLATE_NOOP("brantwick-cli", "one command at a time"));
    // Tested before the options: an unknown command is in no TakenBy list, so `frob --port COM3`
    // would otherwise be blamed on --port.
    if (!Commands.contains(command))
        return Usage(QT_TRANSLATE_NOOP("brantwick-cli", "unknown command %1"),
                     {command.toStdString()});

    const std::vector<TOptionRule> rules = OptionRules(options);
    for (const TOptionRule& rule : rules) {
        const bool set = parser.isSet(*rule.Option);
        // A row with NeededBy has to bring its MissingText, for there is no general wording to
        // fall back on as there is for NotTakenText.
        if (!set && rule.NeededBy.contains(command))
            return Usage(rule.MissingText, {command.toStdString()});
        // Without a text of its own the row's list makes the message: `info --serial 12` gives
        // "--serial is for history, radios".
        if (set && !Takes(rule.TakenBy, command))
            return rule.NotTakenText
                       ? Usage(rule.NotTakenText)
                       : Usage(QT_TRANSLATE_NOOP("brantwick-cli", "--%1 is for %2"),
                               {Name(*rule.Option), rule.TakenBy.join(", ").toStdString()});
    }
    // values() holds one entry for each time the option was given with a value, and none for a
    // flag, so Once has an effect only on options that take a value.
    for (const TOptionRule& rule : rules)
        if (rule.Once && parser.values(*rule.Option).size() > 1)
            return Usage(QT_TRANSLATE_NOOP("brantwick-cli", "--%1 is given more than once"),
                         {Name(*rule.Option)});
    // The message names the first clashing option in the order of NotWith, not in the order typed.
    for (const TOptionRule& rule : rules)
        if (parser.isSet(*rule.Option))
            for (const QCommandLineOption* other : rule.NotWith)
                if (parser.isSet(*other))
                    return Usage(rule.NotWithText, {Name(*other)});
    return std::nullopt;
}

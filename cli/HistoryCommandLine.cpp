/*
 * Reads the options of `history` and `radios`, picks the source of the records and passes both to
 * the command that prints them. For `history` the options become a request or a usage error before
 * a source is opened, so a bad value is reported without loading settings or reaching the depot.
 * The request then leads either to a report on one radio or to a filtered listing; `radios` skips
 * it and fills its own filter from two options.
 */
#include "cli/HistoryCommandLine.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "cli/HistoryCommand.h"
#include "cli/RadiosCommand.h"
#include "history/HistorySource.h"
#include "qt/Assembly.h"
#include "qt/Settings.h"
#include "session/SerialNumber.h"

namespace {

std::string S(const QString& text) {
    return text.toStdString();
}

// What history is asked for: a report of one radio, or records that pass
// a filter.
struct THistoryRequest {
    // Empty unless a report is asked for; RunHistoryCommandLine chooses between report and listing
    // by this alone.
    std::string ReportSerial;
    THistoryFilter Filter;
};

std::variant<THistoryRequest, TUsageError> ReadHistoryRequest(const QCommandLineParser& parser,
                                                              const TCommandOptions& o) {
    THistoryRequest request;
    if (parser.isSet(o.Report)) {
        // A report is about exactly one radio, so a part of a serial number, which the listing
        // accepts, is refused here. An absent --serial gives an empty text and ends in the same
        // error.
        const std::optional<std::string> whole = WholeSerialNumber(S(parser.value(o.Serial)));
        if (!whole)
            return Usage(QT_TRANSLATE_NOOP("brantwick-cli",
                                           "--report needs --serial with the radio's "
                                           "whole serial number (16 hex digits)"));
        request.ReportSerial = *whole;
        // The filter options are neither read nor checked for a report.
        return request;
    }
    THistoryFilter& filter = request.Filter;
    filter.SerialNumber = S(parser.value(o.Serial));
    filter.SerialPart = true;
    filter.Kind = S(parser.value(o.Kind));
    if (parser.isSet(o.Kind) && filter.Kind != "update" && filter.Kind != "readout")
        return Usage(QT_TRANSLATE_NOOP("brantwick-cli", "--kind takes update or readout, not %1"),
                     {S(parser.value(o.Kind))});
    filter.Outcome = S(parser.value(o.Outcome));
    if (parser.isSet(o.Outcome) && !IsHistoryOutcome(parser.value(o.Outcome))) {
        std::string names;
        for (const std::string& name : HistoryOutcomeNames())
            names += (names.empty() ? "" : ", ") + name;
        return Usage(
            QT_TRANSLATE_NOOP("brantwick-cli", "no outcome is called %1; --outcome takes %2"),
            {S(parser.value(o.Outcome)), names});
    }
    // The assignment inside the condition is meant: it stores the instant and tests whether there
    // is one. Without --since the filter's field keeps its default.
    if (parser.isSet(o.Since) && !(filter.Since = ParseSince(parser.value(o.Since))))
        return Usage(QT_TRANSLATE_NOOP("brantwick-cli",
                                       "--since takes an ISO 8601 date or date and time, not %1"),
                     {S(parser.value(o.Since))});
    // Stays true when --limit is absent, since toInt is not called then.
    bool number = true;
    // The filter holds 0 only when --limit is absent, so an explicit 0 is refused below along with
    // negative numbers. Text such as "ten" sets `number` to false.
    filter.Limit = parser.isSet(o.Limit) ? parser.value(o.Limit).toInt(&number) : 0;
    if (!number || filter.Limit < 0 || (parser.isSet(o.Limit) && filter.Limit == 0))
        return Usage(QT_TRANSLATE_NOOP("brantwick-cli", "--limit takes a positive number, not %1"),
                     {S(parser.value(o.Limit))});
    return request;
}

} // namespace

int RunHistoryCommandLine(const QCommandLineParser& parser, const TCommandOptions& o,
                          const QString& command) {
    const bool json = parser.isSet(o.Json);
    const bool history = command == "history";
    // Keeps its defaults for `radios`, which never looks at it.
    THistoryRequest request;
    if (history) {
        auto read = ReadHistoryRequest(parser, o);
        if (const TUsageError* error = std::get_if<TUsageError>(&read))
            return ReportUsageError(*error, json, command);
        request = std::get<THistoryRequest>(std::move(read));
    }
    // --json wins when --csv is given too.
    const THistoryFormat format = json ? hfJson : (parser.isSet(o.Csv) ? hfCsv : hfTable);
    std::unique_ptr<THistorySource> source;
    if (parser.isSet(o.Depot)) {
        const auto settings = LoadSettings(parser.value(o.Settings));
        TOperatorText problem;
        // No source means the depot could not be used; `problem` then goes out the same way as a
        // bad option.
        source = DepotHistory(HistoryDatabase(*settings), problem);
        if (!source)
            return ReportUsageError(Usage(problem), json, command);
    } else {
        source = FileHistory(HistoryFilePath());
    }
    // The chosen format plays no part in a report.
    if (history && !request.ReportSerial.empty())
        return RunHistoryReport(*source, request.ReportSerial, parser.value(o.Report));
    if (history)
        return RunHistory(*source, request.Filter, format);
    // Only these two options narrow `radios`; filters such as --kind or --since are not looked at
    // for it.
    TRadioFilter chosen;
    chosen.SerialNumber = S(parser.value(o.Serial));
    chosen.NeedsUpdateOnly = parser.isSet(o.NeedsUpdate);
    return RunRadios(*source, chosen, format);
}

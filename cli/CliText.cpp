/*
 * Turns message sources and operator texts into the words shown to the operator and the English
 * kept for JSON. Usage errors carry both, so ReportUsageError can print one and store the other.
 */
#include "cli/CliText.h"

#include <QCoreApplication>
#include <cstdio>

#include "cli/JsonOutput.h"
#include "history/ResultJson.h"
#include "qt/Translations.h"
#include "texts/TextFormat.h"

std::string Tr(const char* source, const std::vector<std::string>& arguments) {
    // Translated first and filled afterwards, so a translation may put %1 and %2 in another order.
    return FormatText(QCoreApplication::translate("brantwick-cli", source).toStdString(),
                      arguments);
}

std::string Shown(const TOperatorText& text) {
    return ComposeText(text, OperatorTextTranslator());
}

std::string Untranslated(const char* source, const std::vector<std::string>& arguments) {
    return FormatText(source, arguments);
}

TUsageError Usage(const char* source, const std::vector<std::string>& arguments) {
    return {Untranslated(source, arguments), Tr(source, arguments)};
}

TUsageError Usage(const TOperatorText& text) {
    return {ComposeText(text), ComposeText(text, OperatorTextTranslator())};
}

TUsageError ParseError(QCommandLineParser& parser, const QStringList& arguments) {
    // Needs a parser that has already failed. Its text is taken first because the second parse
    // replaces it; `english` stays in force until the function returns.
    const std::string shown = parser.errorText().toStdString();
    const TUntranslated english("QCommandLineParser");
    parser.parse(arguments);
    return {parser.errorText().toStdString(), shown};
}

int ReportUsageError(const TUsageError& error, bool json, const QString& command) {
    std::fprintf(stderr, "brantwick-cli: %s\n%s\n", error.Shown.c_str(),
                 Tr(QT_TRANSLATE_NOOP("brantwick-cli", "Try 'brantwick-cli --help'.")).c_str());
    if (json)
        PrintJson(ResultJson(command, soUsageError, error.English));
    return ExitCodeFor(soUsageError);
}

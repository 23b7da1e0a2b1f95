#pragma once
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "texts/OperatorTexts.h"

// This program's own texts are Qt translate calls in the context
// "brantwick-cli", each source marked where it stands with
// QT_TRANSLATE_NOOP("brantwick-cli", ...). Places are filled as the operator
// text table fills its own, so %1 means the same in both.

// `source` as the operator reads it.
std::string Tr(const char* source, const std::vector<std::string>& arguments = {});
// A text of the operator text table as the operator reads it.
std::string Shown(const TOperatorText& text);
// `source` as --json keeps it, in English.
std::string Untranslated(const char* source, const std::vector<std::string>& arguments = {});

// Why the command line cannot be carried out: in the operator's language on
// standard error, and in English in the --json result object.
struct TUsageError {
    std::string English;
    std::string Shown;
};

// One of this program's texts, its places filled with words.
TUsageError Usage(const char* source, const std::vector<std::string>& arguments = {});
// One of the operator text table's.
TUsageError Usage(const TOperatorText& text);
// Why the arguments do not parse, in Qt's own words: in English as well as in
// the operator's language, parsed a second time with Qt's texts untranslated.
TUsageError ParseError(QCommandLineParser& parser, const QStringList& arguments);

// Printed once on standard error; with --json the result object says it
// too. Returns the usage error's exit code.
int ReportUsageError(const TUsageError& error, bool json, const QString& command);

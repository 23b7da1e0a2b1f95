#pragma once
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "cli/CliText.h"

// Every option of brantwick-cli, described in the operator's language (so
// made once the translations are in place).
struct TCommandOptions {
    TCommandOptions();

    QCommandLineOption Help;
    QCommandLineOption Version;
    QCommandLineOption Port;
    QCommandLineOption Boot;
    QCommandLineOption PasswordFile;
    QCommandLineOption Json;
    QCommandLineOption Events;
    QCommandLineOption Unrecorded;
    QCommandLineOption Settings;
    QCommandLineOption Serial;
    QCommandLineOption Since;
    QCommandLineOption Outcome;
    QCommandLineOption Kind;
    QCommandLineOption Limit;
    QCommandLineOption Csv;
    QCommandLineOption Depot;
    QCommandLineOption NeedsUpdate;
    QCommandLineOption Database;
    QCommandLineOption Report;
    QCommandLineOption Present;
};

// Which commands take an option and which cannot go without it.
struct TOptionRule {
    const QCommandLineOption* Option;
    // Empty: every command takes it.
    QStringList TakenBy = {};
    // Its usage error with a command that does not take it; null:
    // "--<option> is for <TakenBy>".
    const char* NotTakenText = nullptr;
    QStringList NeededBy = {};
    // Its usage error when missing, %1 the command.
    const char* MissingText = nullptr;
    // The parser would quietly take the last of two.
    bool Once = false;
    // Options it cannot go with, and what is said when one comes with it
    // (%1 the other option).
    std::vector<const QCommandLineOption*> NotWith = {};
    const char* NotWithText = nullptr;
};

// The rules, one row per option in the help's order.
std::vector<TOptionRule> OptionRules(const TCommandOptions& options);

// The help's description, the list of commands and the exit codes after it.
void DescribeCommandLine(QCommandLineParser& parser, const TCommandOptions& options);
std::string HelpText(const QCommandLineParser& parser);

// `depot init` is one command in two words.
bool IsDepotInit(const QStringList& positional);
// The command the words name, as its result object names it: the one word
// given (known or not), "depot" for depot init; empty for none or several.
QString CommandOf(const QStringList& positional);
// The first usage error in the commands given, and then in the options set
// for it, if any.
std::optional<TUsageError> CheckCommandLine(const QCommandLineParser& parser,
                                            const TCommandOptions& options);

#pragma once
#include <QCommandLineParser>
#include <QString>

#include "cli/CommandOptions.h"

// `history` and `radios` as the command line gives them: their filters read
// from the options (a value they cannot take is a usage error), their
// source this station's file or, with --depot, the depot.
int RunHistoryCommandLine(const QCommandLineParser& parser, const TCommandOptions& options,
                          const QString& command);

#pragma once
#include <QByteArray>
#include <QJsonObject>

#include "cli/HistoryCommand.h"
#include "history/HistorySource.h"

// `radios`: one row per radio the history knows, by serial number: the
// firmware its last successful update sent and its versions after, when,
// where and by whom; its last reading; and whether an update since did not
// finish ("needs update"). ecOtherFailure when the source cannot be read.
int RunRadios(THistorySource& source, const TRadioFilter& filter, THistoryFormat format);

// One radio as `radios --json` prints it.
QJsonObject RadioJson(const TRadioSummary& radio);
QByteArray RadiosCsvHeader();
QByteArray RadioCsvRow(const TRadioSummary& radio);

#pragma once
#include <QJsonObject>

#include "session/SessionRecord.h"

// One update or readout as `--json` and `history --json` print it: port,
// device, serialNumber, versionsBefore, versionsAfter, firmwareLabel,
// setSha256, startedAt, endedAt, durationSeconds, outcome, exitCode, text,
// kind, station, operator, afterReading, adapter. Versions are an object of
// the seven version keys, or null when the radio was not read.
QJsonObject RecordJson(const TSessionRecord& record);

#pragma once
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "history/HistorySource.h"
#include "session/RecordFields.h"
#include "texts/OperatorTexts.h"

class QCoreApplication;

// The report a technician hands the radio's owner: one update on one A4 page,
// in the installed language. Its serial number, the versions read before and
// after side by side with the version panel's labels, the firmware's label
// and set digest, the station, the technician, when, how long, and how it
// ended, in words and in the text the technician was shown.
//
// Written to a file beside `path` and renamed into place, readable by all
// (0644): `path` holds the whole report or what it held before. A path that
// is anything but a regular file (a folder, a FIFO) is refused untouched.
// Empty when written; else why not. Needs a QGuiApplication (see
// ReportApplication).
TOperatorText WriteUpdateReport(const THistoryRecord& entry, const QString& path);

// What a report is of: the newest record of kind update of the radio whose
// whole serial number is `serialNumber` in `source` (this station's file or
// the depot); readouts are no updates. Nothing, with `problem`, when it
// cannot be read or holds no update of it.
std::optional<THistoryRecord> LatestUpdate(THistorySource& source, const std::string& serialNumber,
                                           TOperatorText& problem);

// A QGuiApplication on the offscreen platform: what a program that only
// writes reports runs, with no display (over ssh too).
std::unique_ptr<QCoreApplication> ReportApplication(int& argc, char** argv);

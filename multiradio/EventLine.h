#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/TransferObserver.h"
#include "session/SessionRecord.h"

// One radio's session as a stream of lines, one JSON object each, from the
// process that runs it to the one that shows it. Texts travel by their names
// with their arguments, so the watcher composes them in its own language.
// Raised whenever a line's meaning changes: the watcher refuses a process of
// another protocol, since the sibling program may come from another build.
constexpr int EventProtocol = 3;

enum TEventKind : int32_t {
    ekUnreadable, // not a line of this stream
    ekHello,      // the first line: which protocol the rest speaks
    ekStep,
    ekProgressRange,
    ekProgressPosition,
    ekProgressLabel,
    ekRadioRead,
    ekRadioWait, // a reply overdue, or the wait over
    ekResult,    // the last line: the result object as --json prints it
};

struct TRadioEvent {
    TEventKind Kind = ekUnreadable;
    int32_t Protocol = 0;      // ekHello
    TStepEvent Step;           // ekStep
    int32_t Minimum = 0;       // ekProgressRange
    int32_t Maximum = 0;       // ekProgressRange
    int32_t Position = 0;      // ekProgressPosition
    TOperatorText Label;       // ekProgressLabel
    std::string SerialNumber;  // ekRadioRead
    int32_t SecondsWaited = 0; // ekRadioWait: 0 once the wait is over
    std::vector<TVersionLine> Versions;
    bool AfterUpdate = false;
    QJsonObject Result; // ekResult
};

QByteArray HelloLine();
QByteArray StepLine(const TStepEvent& event);
QByteArray ProgressRangeLine(int32_t minimum, int32_t maximum);
QByteArray ProgressPositionLine(int32_t position);
QByteArray ProgressLabelLine(const TOperatorText& label);
QByteArray RadioReadLine(const TSessionRecord& record, bool afterUpdate);
QByteArray RadioWaitLine(int32_t secondsWaited);
QByteArray ResultLine(const QJsonObject& result);

// A step's stable word in the lines: "erase-pause", "failed"...
std::string StepName(TTransferStep step);
std::optional<TTransferStep> StepNamed(const std::string& name);

// One line, without its newline.
TRadioEvent ParseEventLine(const QByteArray& line);

#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "session/SessionRecord.h"

// Outcomes of a record that has no session outcome (yet).
inline constexpr char InProgressOutcome[] = "in-progress";
inline constexpr char CutShortOutcome[] = "cut-short";
// Every outcome a record can hold, in the outcome table's order, then those
// two: what a filter on the outcome takes.
std::vector<std::string> HistoryOutcomeNames();

// One record as the history keeps it. Outcome is OutcomeName() of the
// session's outcome, "in-progress", or "cut-short" for a record whose process
// ended without completing it; only a completed one has an exit code. While in
// progress, Record.Result.Text is what the operator saw last.
struct THistoryRecord {
    // Unique across stations: what keeps a record from reaching the depot twice.
    std::string RecordId;
    // Grows with every state of the record a session hands over, so an older
    // state (from a spool, say) never overwrites a newer one.
    int64_t Revision = 0;
    TSessionRecord Record;
    std::string Outcome;
    std::optional<int> ExitCode;
    // Made while a depot was configured, and not yet taken by it.
    bool DepotPending = false;
};

// A time the history keeps in microseconds; a damaged file may hold any
// number, so it is clamped to what the clock can hold.
std::chrono::system_clock::time_point TimeOfMicroseconds(int64_t microseconds);

// The record as it stands once its session ended, or while it runs.
THistoryRecord CompletedRecord(const TSessionRecord& record);

// An ordered set of named words: a record's versions, its images' digests.
struct TFieldEntry {
    std::string Key;
    std::string Value;
    bool operator==(const TFieldEntry&) const = default;
};
using TFieldEntries = std::vector<TFieldEntry>;

// A field's value; monostate: none (SQL NULL, JSON null, an empty CSV cell).
// Times are microseconds since the epoch.
using TFieldValue = std::variant<std::monostate, int64_t, double, bool, std::string, TFieldEntries>;

enum TFieldType { ftText, ftInteger, ftReal, ftBoolean, ftTime, ftEntries };

// When the update log writes a field's line: as the session begins, as the
// radio is read before the download (or by the readout), after it, at the end.
enum TLogPhase { lpNone, lpBegin, lpReadBefore, lpReadAfter, lpEnd };

// One field of the record and every place that shows or keeps it. A null
// name leaves the field out of that place.
struct TRecordField {
    const char* Name; // for errors and people reading this table
    TFieldType Type;
    const char* JsonKey; // --json, history --json; the CSV's heading too
    bool InCsv;
    // The column in both stores: SQLite with its type (a time gets a second,
    // exact column of microseconds), PostgreSQL with its own.
    const char* Column;
    const char* SqliteType;
    const char* SqliteExactColumn; // ftTime only
    const char* PostgresType;
    // The history schema that added the column: a migration to it adds it.
    int SqliteSince;
    // "label: value"; entries are "label key: value" (or "label: key value"
    // where LogKeyAfterLabel is false); an empty value is left out when
    // LogOmitEmpty; a readout leaves out fields only an update has.
    const char* LogLabel;
    TLogPhase LogPhase;
    bool LogOmitEmpty;
    bool LogKeyedLines;
    bool UpdatesOnly;
    TFieldValue (*Get)(const THistoryRecord&);
    // Null: the field is derived from others and not read back.
    void (*Set)(THistoryRecord&, const TFieldValue&);
    // The log's words where they are not the stored value's.
    std::string (*LogText)(const THistoryRecord&) = nullptr;
};

// Every field, in the CSV's and the log's order.
std::span<const TRecordField> RecordFields();
// The history schema the table describes.
inline constexpr int HistorySchemaVersion = 4;

// A text the history keeps in English, read back: the words of the text table
// it may hold are those texts again, anything else stays as it is written.
TOperatorText StoredText(const std::string& text);
// Versions as their keys and values, and back in the version panel's order,
// headings included.
TFieldEntries VersionEntries(const std::vector<TVersionLine>& versions);
std::vector<TVersionLine> VersionsFromEntries(const TFieldEntries& entries);

/*
 * Holds the table that ties the fields of a history record to their names and types in the stores,
 * JSON, CSV and the log, and to the functions that read and write them. Values pass through
 * TFieldValue, whose monostate means no value; the helpers before the table turn such a value back
 * into text, a number or a list without failing on another type. EveryFieldComplete checks the
 * rows at compile time. The functions after it build a record from a session, and turn version
 * lines and stored words into a form that can be kept and read back.
 */
#include "session/RecordFields.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "session/SessionTexts.h"

namespace {

using std::chrono::system_clock;

// Anything finer than a microsecond is cut off, so a time read back can differ from the original
// by less than one.
int64_t Microseconds(system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

} // namespace

// Turns a stored count back into a time, limited to what the clock can hold. Where system_clock
// counts nanoseconds in 64 bits, Most is 9223372036854775 microseconds; multiplying a larger count
// by 1000 would overflow, so it is cut to Most first.
system_clock::time_point TimeOfMicroseconds(int64_t microseconds) {
    using std::chrono::duration_cast;
    constexpr int64_t Most =
        duration_cast<std::chrono::microseconds>(system_clock::duration::max()).count();
    constexpr int64_t Least =
        duration_cast<std::chrono::microseconds>(system_clock::duration::min()).count();
    return system_clock::time_point(duration_cast<system_clock::duration>(
        std::chrono::microseconds(std::clamp(microseconds, Least, Most))));
}

namespace {

system_clock::time_point TimeOf(int64_t microseconds) {
    return TimeOfMicroseconds(microseconds);
}

// Another type and no value both read as empty text, so a setter need not check before it assigns.
std::string TextOf(const TFieldValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

// Accepts the forms in which one value may arrive: flags are INTEGER in one store and boolean in
// the other, and the flag setters test the result against 0 for both. A real number loses its
// fraction, 2.9 giving 2, and text or no value gives 0.
int64_t IntegerOf(const TFieldValue& value) {
    if (const int64_t* number = std::get_if<int64_t>(&value))
        return *number;
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag ? 1 : 0;
    if (const double* real = std::get_if<double>(&value))
        return static_cast<int64_t>(*real);
    return 0;
}

bool Known(const TFieldValue& value) {
    return !std::holds_alternative<std::monostate>(value);
}

// An empty list is kept as no value; EntriesOf reads that back as an empty list, so nothing
// changes on the way.
TFieldValue EntriesOrNone(TFieldEntries entries) {
    if (entries.empty())
        return std::monostate{};
    return entries;
}

TFieldEntries EntriesOf(const TFieldValue& value) {
    const TFieldEntries* entries = std::get_if<TFieldEntries>(&value);
    return entries ? *entries : TFieldEntries();
}

// Short names for the table's columns of flags.
constexpr bool OmitEmpty = true, Keyed = true, UpdatesOnly = true;
constexpr bool InCsv = true;

// clang-format off
constexpr std::array<TRecordField, 27> Fields = {{
    {"record id", ftText, nullptr, false, "record_id", "TEXT NOT NULL UNIQUE", nullptr,
     "text NOT NULL UNIQUE", 1, nullptr, lpNone, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.RecordId; },
     [](THistoryRecord& r, const TFieldValue& v) { r.RecordId = TextOf(v); }},
    {"revision", ftInteger, nullptr, false, "revision", "INTEGER NOT NULL DEFAULT 0", nullptr,
     nullptr, 2, nullptr, lpNone, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.Revision; },
     [](THistoryRecord& r, const TFieldValue& v) { r.Revision = IntegerOf(v); }},
    {"start", ftTime, "startedAt", InCsv, "started_at", "TEXT NOT NULL", "started_us",
     "timestamptz NOT NULL", 1, nullptr, lpNone, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return Microseconds(r.Record.StartedAt); },
     [](THistoryRecord& r, const TFieldValue& v) { r.Record.StartedAt = TimeOf(IntegerOf(v)); }},
    {"kind", ftText, "kind", InCsv, "kind", "TEXT NOT NULL", nullptr, "text NOT NULL", 1,
     nullptr, lpNone, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue {
         return std::string(r.Record.Kind == skReadout ? "readout" : "update");
     },
     [](THistoryRecord& r, const TFieldValue& v) {
         // Text other than "readout", empty text included, reads as an update.
         r.Record.Kind = TextOf(v) == "readout" ? skReadout : skUpdate;
     }},
    {"operator", ftText, "operator", InCsv, "operator", "TEXT NOT NULL", nullptr,
     "text NOT NULL", 1, "user", lpBegin, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.Record.Operator; },
     [](THistoryRecord& r, const TFieldValue& v) { r.Record.Operator = TextOf(v); }},
    {"port", ftText, "port", InCsv, "port", "TEXT NOT NULL", nullptr, "text NOT NULL", 1,
     "port", lpBegin, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.Record.Port; },
     [](THistoryRecord& r, const TFieldValue& v) { r.Record.Port = TextOf(v); }},
    {"device", ftText, "device", InCsv, "device", "TEXT NOT NULL", nullptr, "text NOT NULL", 1,
     "device", lpBegin, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.Record.Device; },
     [](THistoryRecord& r, const TFieldValue& v) { r.Record.Device = TextOf(v); }},
    // Where on the station the cable was plugged in: none for records made
    // before it was kept, empty for a port that is no USB adapter.
    {"slot", ftText, "slot", InCsv, "slot", "TEXT", nullptr, "text", 4, "slot", lpBegin,
     OmitEmpty, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.Record.Slot; },
     [](THistoryRecord& r, const TFieldValue& v) { r.Record.Slot = TextOf(v); }},
    {"process id", ftInteger, nullptr, false, "pid", "INTEGER NOT NULL", nullptr,
     "bigint NOT NULL", 1, "pid", lpBegin, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.Record.ProcessId; },
     [](THistoryRecord& r, const TFieldValue& v) { r.Record.ProcessId = IntegerOf(v); }},
    {"boot update", ftBoolean, nullptr, false, "boot_update", "INTEGER NOT NULL", nullptr,
     "boolean NOT NULL", 1, "boot", lpBegin, false, false, UpdatesOnly,
     [](const THistoryRecord& r) -> TFieldValue { return r.Record.BootUpdate; },
     [](THistoryRecord& r, const TFieldValue& v) { r.Record.BootUpdate = IntegerOf(v) != 0; },
     [](const THistoryRecord& r) { return std::string(r.Record.BootUpdate ? "yes" : "no"); }},
    {"firmware label", ftText, "firmwareLabel", InCsv, "firmware_label", "TEXT NOT NULL",
     nullptr, "text NOT NULL", 1, "firmware", lpBegin, false, false, UpdatesOnly,
     [](const THistoryRecord& r) -> TFieldValue { return r.Record.Firmware.Label; },
     [](THistoryRecord& r, const TFieldValue& v) { r.Record.Firmware.Label = TextOf(v); },
     [](const THistoryRecord& r) { return r.Record.Firmware.DisplayName(); }},
    {"set digest", ftText, "setSha256", InCsv, "set_sha256", "TEXT NOT NULL", nullptr,
     "text NOT NULL", 1, "set-sha256", lpBegin, OmitEmpty, false, UpdatesOnly,
     [](const THistoryRecord& r) -> TFieldValue { return r.Record.Firmware.SetSha256; },
     [](THistoryRecord& r, const TFieldValue& v) { r.Record.Firmware.SetSha256 = TextOf(v); }},
    {"image digests", ftEntries, nullptr, false, "image_sha256", "TEXT", nullptr, "jsonb", 1,
     "image-sha256", lpBegin, OmitEmpty, false, UpdatesOnly,
     [](const THistoryRecord& r) -> TFieldValue {
         TFieldEntries entries;
         for (const TImageDigest& image : r.Record.Firmware.Images)
             entries.push_back({image.Image, image.Sha256});
         return EntriesOrNone(std::move(entries));
     },
     [](THistoryRecord& r, const TFieldValue& v) {
         // Emptied first, since the loop appends and `r` may already hold images.
         r.Record.Firmware.Images.clear();
         for (const TFieldEntry& entry : EntriesOf(v))
             r.Record.Firmware.Images.push_back({entry.Key, entry.Value});
     }},
    {"serial number", ftText, "serialNumber", InCsv, "serial_number", "TEXT NOT NULL", nullptr,
     "text NOT NULL", 1, nullptr, lpNone, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.Record.SerialNumber(); }, nullptr},
    {"versions before", ftEntries, "versionsBefore", InCsv, "versions_before", "TEXT", nullptr,
     "jsonb", 1, "radio", lpReadBefore, false, Keyed, false,
     [](const THistoryRecord& r) -> TFieldValue {
         return EntriesOrNone(VersionEntries(r.Record.VersionsBefore));
     },
     [](THistoryRecord& r, const TFieldValue& v) {
         r.Record.VersionsBefore = VersionsFromEntries(EntriesOf(v));
     }},
    {"versions after", ftEntries, "versionsAfter", InCsv, "versions_after", "TEXT", nullptr,
     "jsonb", 1, "after", lpReadAfter, false, Keyed, false,
     [](const THistoryRecord& r) -> TFieldValue {
         return EntriesOrNone(VersionEntries(r.Record.VersionsAfter));
     },
     [](THistoryRecord& r, const TFieldValue& v) {
         r.Record.VersionsAfter = VersionsFromEntries(EntriesOf(v));
     }},
    {"adapter", ftText, "adapter", InCsv, "adapter", "TEXT NOT NULL", nullptr, "text NOT NULL", 1,
     "adapter", lpEnd, OmitEmpty, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.Record.Adapter; },
     [](THistoryRecord& r, const TFieldValue& v) { r.Record.Adapter = TextOf(v); }},
    // None for records made before it was kept, and while a session runs.
    {"resends", ftInteger, "resends", InCsv, "resends", "INTEGER", nullptr, "integer", 4,
     "resends", lpEnd, false, false, UpdatesOnly,
     [](const THistoryRecord& r) -> TFieldValue {
         // While a session runs there is no final count, and giving no value keeps that apart from
         // a finished session that resent nothing.
         if (!r.Record.Ended)
             return std::monostate{};
         return int64_t{r.Record.Resends};
     },
     [](THistoryRecord& r, const TFieldValue& v) {
         r.Record.Resends = static_cast<int32_t>(IntegerOf(v));
     }},
    {"after reading", ftText, "afterReading", InCsv, "after_reading", "TEXT NOT NULL", nullptr,
     "text NOT NULL", 1, "after", lpEnd, OmitEmpty, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return ComposeText(r.Record.AfterReading); },
     [](THistoryRecord& r, const TFieldValue& v) { r.Record.AfterReading = StoredText(TextOf(v)); }},
    {"outcome", ftText, "outcome", InCsv, "outcome", "TEXT NOT NULL", nullptr, "text NOT NULL", 1,
     "outcome", lpEnd, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.Outcome; },
     [](THistoryRecord& r, const TFieldValue& v) {
         // The name is kept even when the table does not know it. Such a name leaves
         // Result.Outcome as it was, so for these records r.Outcome is the one to go by.
         r.Outcome = TextOf(v);
         if (const std::optional<TSessionOutcome> outcome = OutcomeNamed(r.Outcome))
             r.Record.Result.Outcome = *outcome;
     }},
    {"exit code", ftInteger, "exitCode", InCsv, "exit_code", "INTEGER", nullptr, "integer", 1,
     nullptr, lpNone, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue {
         if (!r.ExitCode)
             return std::monostate{};
         return int64_t{*r.ExitCode};
     },
     [](THistoryRecord& r, const TFieldValue& v) {
         // Without the Known test, no value would go through IntegerOf as 0, which is ecSuccess,
         // and an unfinished session would look successful.
         r.ExitCode = Known(v) ? std::optional<int>(static_cast<int>(IntegerOf(v))) : std::nullopt;
     }},
    {"text", ftText, "text", InCsv, "text", "TEXT NOT NULL", nullptr, "text NOT NULL", 1, "text",
     lpEnd, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return ComposeText(r.Record.Result.Message); },
     [](THistoryRecord& r, const TFieldValue& v) {
         // Only the finished words were stored, not the definition and arguments behind them, so
         // they come back as verbatim text; no words come back as an empty TOperatorText.
         const std::string text = TextOf(v);
         r.Record.Result.Message = text.empty() ? TOperatorText{} : Verbatim(text);
     }},
    {"end", ftTime, "endedAt", InCsv, "ended_at", "TEXT", "ended_us", "timestamptz", 1, nullptr,
     lpNone, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue {
         if (!r.Record.Ended)
             return std::monostate{};
         return Microseconds(r.Record.EndedAt);
     },
     [](THistoryRecord& r, const TFieldValue& v) {
         // The end time decides whether the session counts as ended, and the getters for resends,
         // duration and the end itself ask that flag. Without a value, EndedAt goes back to the
         // clock's zero.
         r.Record.Ended = Known(v);
         r.Record.EndedAt = r.Record.Ended ? TimeOf(IntegerOf(v)) : system_clock::time_point{};
     }},
    {"duration", ftReal, "durationSeconds", InCsv, "duration_seconds", "REAL", nullptr,
     "double precision", 1, nullptr, lpNone, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue {
         if (!r.Record.Ended)
             return std::monostate{};
         return r.Record.DurationSeconds();
     },
     nullptr},
    {"station", ftText, "station", InCsv, "station", "TEXT NOT NULL", nullptr, "text NOT NULL", 1,
     nullptr, lpNone, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.Record.Station; },
     [](THistoryRecord& r, const TFieldValue& v) { r.Record.Station = TextOf(v); }},
    {"waits for the depot", ftBoolean, nullptr, false, "depot_pending",
     "INTEGER NOT NULL DEFAULT 0", nullptr, nullptr, 1, nullptr, lpNone, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.DepotPending; },
     [](THistoryRecord& r, const TFieldValue& v) { r.DepotPending = IntegerOf(v) != 0; }},
    // Whether the radio had begun erasing its flash, so may have been left
    // half-written; its column keeps the name it had when it was set at the
    // loader. None for records made before it was kept, which count as begun.
    {"flash touched", ftBoolean, nullptr, false, "download_began", "INTEGER", nullptr, "boolean",
     3, nullptr, lpNone, false, false, false,
     [](const THistoryRecord& r) -> TFieldValue { return r.Record.FlashTouched; },
     [](THistoryRecord& r, const TFieldValue& v) {
         // No value is treated apart because IntegerOf would make it false, and the report on a
         // cut-short update would then say that the firmware was not changed.
         r.Record.FlashTouched = !Known(v) || IntegerOf(v) != 0;
     }},
}};
// clang-format on

constexpr bool EveryFieldComplete() {
    // The array's size is written out, so a row too few leaves an entry with null pointers, which
    // the first test catches.
    for (const TRecordField& field : Fields) {
        // Set is not tested, because serial number and duration are computed by the record and
        // have none. A time needs an exact column beside its text one, as started_us beside
        // started_at, and no other type may have one.
        if (!field.Name || !field.Get ||
            (field.Type == ftTime) != (field.SqliteExactColumn != nullptr))
            return false;
        if (field.InCsv && !field.JsonKey)
            return false;
        if ((field.LogLabel == nullptr) != (field.LogPhase == lpNone))
            return false;
        // A row that gives a schema later than HistorySchemaVersion does not compile, so adding a
        // column of a new schema also means raising that number.
        if (field.SqliteSince < 1 || field.SqliteSince > HistorySchemaVersion)
            return false;
    }
    return true;
}
static_assert(EveryFieldComplete(), "a field without its name, value, log phase or schema");

} // namespace

std::span<const TRecordField> RecordFields() {
    return Fields;
}

// Lists the table's names of session scope, which leaves out those of the command alone, then the
// two for a record without a finished outcome.
std::vector<std::string> HistoryOutcomeNames() {
    std::vector<std::string> names;
    for (const TOutcomeRow& row : OutcomeTable())
        if (row.Scope == osSession)
            names.push_back(row.Name);
    names.push_back(InProgressOutcome);
    names.push_back(CutShortOutcome);
    return names;
}

// Gives a session's record its outcome name and exit code, both from the same TSessionOutcome. A
// session still running gets InProgressOutcome and no exit code, which the table then passes on as
// no value.
THistoryRecord CompletedRecord(const TSessionRecord& record) {
    THistoryRecord entry;
    entry.Record = record;
    if (record.Ended) {
        entry.Outcome = OutcomeName(record.Result.Outcome);
        entry.ExitCode = static_cast<int>(ExitCodeFor(record.Result.Outcome));
    } else {
        entry.Outcome = InProgressOutcome;
    }
    return entry;
}

// Finds the definition again for two fixed texts, so that they can be shown in the installed
// language. Other words, such as a version number, stay as they are.
TOperatorText StoredText(const std::string& text) {
    if (text.empty())
        return {};
    for (const TTextId id : {TTextId(otNotApplicable), TTextId(otNotReadAfterUpdate)})
        if (text == SourceText(id))
            return Text(id);
    return Verbatim(text);
}

// Keeps the key and the value of a line but not its heading, because VersionsFromEntries finds the
// heading again from the key.
TFieldEntries VersionEntries(const std::vector<TVersionLine>& versions) {
    TFieldEntries entries;
    for (const TVersionLine& line : versions)
        entries.push_back({line.Key, line.ValueText()});
    return entries;
}

// Goes through the panel's lines and takes the entry with the same key, so the stored order does
// not matter; panel lines without an entry are left out. Remaining entries follow in stored order
// with the key as heading. With panel lines a, b, c and entries x, b, a, the result is a, b, x.
std::vector<TVersionLine> VersionsFromEntries(const TFieldEntries& entries) {
    std::vector<TVersionLine> lines;
    // Marks entries already used. If a key occurs twice, its panel line takes the first and the
    // second goes to the end with the unknown ones.
    std::vector<bool> taken(entries.size(), false);
    // The panel's lines and headings, made once: a long history reads many.
    static const std::vector<TVersionLine> panel = FormatVersionLines(TVersionBlock{}, 0);
    // Copied by value, since later calls share the panel and must not see this record's values in
    // it.
    for (TVersionLine line : panel) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (taken[i] || entries[i].Key != line.Key)
                continue;
            taken[i] = true;
            line.Value = StoredText(entries[i].Value);
            lines.push_back(line);
            break;
        }
    }
    // Keys a later version may add keep their place at the end.
    for (size_t i = 0; i < entries.size(); ++i)
        if (!taken[i])
            lines.push_back(
                {Verbatim(entries[i].Key), entries[i].Key, StoredText(entries[i].Value)});
    return lines;
}

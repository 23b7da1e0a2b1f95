/*
 * Defines the wording of the messages that the history and the depot show, and gathers them in one
 * table that HistoryTexts hands out. Code elsewhere names a definition and passes values for its
 * numbered places, as the history writer does with Text. A compile-time count ties the definitions
 * to the table, so a text added without its entry stops the build.
 */
#include "history/HistoryTexts.h"

#include <iterator>

namespace {
// Must stay above the first BW_TEXT, and nothing else between here and the check below may use
// __COUNTER__, since the check takes the difference for the number of texts.
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otNoSqliteDriver,
        BW_TRANSLATE_NOOP("OperatorText", "Qt's SQLite driver (QSQLITE) is not installed"));
BW_TEXT(otFolderNotMade, BW_TRANSLATE_NOOP("OperatorText", "%1: the folder cannot be made"));
BW_TEXT(otHistorySchemaLater,
        BW_TRANSLATE_NOOP("OperatorText", "%1: written by a later Brantwick (history schema %2)"));
BW_TEXT(otDepotUnusable,
        BW_TRANSLATE_NOOP("OperatorText",
                          "[History] Database cannot be used: %1. The depot's history is not used; "
                          "records stay in this station's history."));
BW_TEXT(otDepotNotPostgres, BW_TRANSLATE_NOOP("OperatorText", "it is not a postgresql:// URI"));
BW_TEXT(otDepotHoldsPassword,
        BW_TRANSLATE_NOOP("OperatorText",
                          "it holds a password, which belongs in ~/.pgpass (or the file PGPASSFILE "
                          "names) or in a service file"));
BW_TEXT(otDepotOptionRefused,
        BW_TRANSLATE_NOOP("OperatorText", "its option %1 cannot be passed on"));
BW_TEXT(
    otNoPostgresDriver,
    BW_TRANSLATE_NOOP("OperatorText",
                      "Qt's PostgreSQL driver (QPSQL, package libqt6sql6-psql) is not installed"));
BW_TEXT(otDepotSchemaLater,
        BW_TRANSLATE_NOOP("OperatorText", "its table updates is of a later Brantwick (schema %1)"));
// The writer fills %1 with another text, either the problem the depot reported or otDepotNoAnswer,
// and %2 with the path of the history file.
BW_TEXT(
    otDepotRefusesRecords,
    BW_TRANSLATE_NOOP("OperatorText",
                      "The depot's history database cannot take records: %1\nThey wait in %2 and "
                      "go there later."));
BW_TEXT(otHistoryUnreadable,
        BW_TRANSLATE_NOOP("OperatorText", "The update history cannot be read: %1"));
BW_TEXT(otHistoryBusy,
        BW_TRANSLATE_NOOP("OperatorText", "%1 is in use by another program: records wait and are "
                                          "written once it is free"));
BW_TEXT(otHistoryFull,
        BW_TRANSLATE_NOOP("OperatorText", "%1: the disk is full: records wait and are written once "
                                          "there is room"));
BW_TEXT(otHistoryNotRegular,
        BW_TRANSLATE_NOOP("OperatorText",
                          "%1 is not a regular file: the update history is not kept there"));
BW_TEXT(otHistoryReadOnly,
        BW_TRANSLATE_NOOP("OperatorText", "%1 is read-only: records are not kept in it"));
// Put inside otDepotRefusesRecords when the writer's end runs out of time, hence a clause without
// a capital or full stop.
BW_TEXT(otDepotNoAnswer, BW_TRANSLATE_NOOP("OperatorText", "it did not answer in time"));
BW_TEXT(otDepotSchemaMissing,
        BW_TRANSLATE_NOOP("OperatorText", "it has no Brantwick schema yet: its owner makes it with "
                                          "brantwick-cli depot init --database URI"));
BW_TEXT(otDepotSchemaOlder,
        BW_TRANSLATE_NOOP("OperatorText",
                          "its schema is version %1, older than this program's %2: its owner "
                          "brings it up to date with brantwick-cli depot init --database URI"));
BW_TEXT(otDepotUnreadable,
        BW_TRANSLATE_NOOP("OperatorText", "The depot's history cannot be read: %1"));
BW_TEXT(otNoDepotConfigured,
        BW_TRANSLATE_NOOP("OperatorText",
                          "No depot is configured: [History] Database in the settings names "
                          "one."));

BW_TEXT(otLastUpdateUnfinished,
        BW_TRANSLATE_NOOP("OperatorText",
                          "This radio's last update, at %1 on %2, did not finish: update it "
                          "again."));

namespace {

// The order is free, but list each text once: the check below compares only counts, so a repeated
// entry would hide a forgotten one.
constexpr const TTextDefinition* Texts[] = {
    &otNoSqliteDriver,      &otFolderNotMade,       &otHistorySchemaLater, &otDepotUnusable,
    &otDepotNotPostgres,    &otDepotHoldsPassword,  &otDepotOptionRefused, &otNoPostgresDriver,
    &otDepotSchemaLater,    &otDepotRefusesRecords, &otHistoryUnreadable,  &otHistoryBusy,
    &otHistoryFull,         &otHistoryNotRegular,   &otHistoryReadOnly,    &otDepotNoAnswer,
    &otDepotSchemaMissing,  &otDepotSchemaOlder,    &otDepotUnreadable,    &otNoDepotConfigured,
    &otLastUpdateUnfinished};
// If TextsBefore is 0, the 21 texts take 1 to 21 and __COUNTER__ gives 22 here; 22 - 0 - 1 = 21,
// the size of the table. A new text without an entry makes it 22 against 21.
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

// The array has static storage, so its entries last as long as the program, whoever holds the
// table.
TTextTable HistoryTexts() {
    return Texts;
}

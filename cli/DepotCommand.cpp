/*
 * Parses the depot's URI, has the schema and roles set up there, and reports the outcome as one
 * line and an exit code.
 */
#include "cli/DepotCommand.h"

#include <cstdio>

#include "cli/CliText.h"
#include "cli/CliTexts.h"
#include "history/DepotSchema.h"
#include "history/HistoryDepot.h"
#include "history/HistoryTexts.h"
#include "session/ExitCodes.h"

int RunDepotInit(const QString& uri) {
    TOperatorText problem;
    const std::optional<TDepotAddress> address = ParseDepotUri(uri, problem);
    // The && keeps Init from running without an address. Both steps share `problem`, so afterwards
    // a missing `address` is what tells a refused URI from a failed Init.
    if (address && THistoryDepot::Init(*address, problem)) {
        const TOperatorText ready = Text(
            otDepotReady, {std::to_string(DepotSchemaVersion), DepotStationRole, DepotReaderRole});
        std::printf("%s\n", Shown(ready).c_str());
        return ecSuccess;
    }
    // A URI refused: why, without the station's words about its records.
    const TTextArgument why =
        !address && problem.Id == otDepotUnusable && !problem.Arguments.empty()
            ? problem.Arguments.front()
            : TTextArgument(problem);
    const TOperatorText message = Text(otDepotNotMade, {why});
    std::fprintf(stderr, "brantwick-cli: %s\n", Shown(message).c_str());
    return ecOtherFailure;
}

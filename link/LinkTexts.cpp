#include "link/LinkTexts.h"

#include <iterator>

namespace {
constexpr int TextsBefore = __COUNTER__;
} // namespace

BW_TEXT(otPortInUse,
        BW_TRANSLATE_NOOP("OperatorText", "The chosen COM port is in use or not available"));
BW_TEXT(otPortFailed,
        BW_TRANSLATE_NOOP("OperatorText", "Unable to start communication: COM port error"));

BW_TEXT(otDownloadStopped,
        BW_TRANSLATE_NOOP("OperatorText", "%1 download stopped by the operator."));
BW_TEXT(
    otNoResponse,
    BW_TRANSLATE_NOOP("OperatorText",
                      "Communication problem during %1 download: the radio stopped answering."));
BW_TEXT(otNoResponseAt,
        BW_TRANSLATE_NOOP(
            "OperatorText",
            "Communication problem during %1 download: the radio stopped answering (%2)."));
BW_TEXT(otChecksumAfterResends,
        BW_TRANSLATE_NOOP("OperatorText",
                          "%1 download failed: checksum mismatch after %3 resends."));
BW_TEXT(otChecksumAfterResendsAt,
        BW_TRANSLATE_NOOP("OperatorText",
                          "%1 download failed: checksum mismatch (%2) after %3 resends."));
BW_TEXT(otChecksumReported,
        BW_TRANSLATE_NOOP("OperatorText",
                          "%1 download failed: the radio reported a checksum mismatch."));
BW_TEXT(otChecksumReportedAt,
        BW_TRANSLATE_NOOP("OperatorText",
                          "%1 download failed: the radio reported a checksum mismatch (%2)."));
BW_TEXT(otVerifyFailed, BW_TRANSLATE_NOOP("OperatorText", "Flash Verify failed at address: 0x%1"));
BW_TEXT(otPortError, BW_TRANSLATE_NOOP("OperatorText", "COM port error on %1."));
BW_TEXT(otPortErrorBecause, BW_TRANSLATE_NOOP("OperatorText", "COM port error on %1: %2."));
BW_TEXT(otThePort, BW_TRANSLATE_NOOP("OperatorText", "the port"));
BW_TEXT(otCableLostReadout,
        BW_TRANSLATE_NOOP("OperatorText",
                          "Cable or radio disconnected while retrieving version information; "
                          "reconnect and retrieve again."));
// What became of the radio is added by the session, as for every ending.
BW_TEXT(otCableLostAt, BW_TRANSLATE_NOOP("OperatorText", "Cable or radio disconnected %1."));
BW_TEXT(otCableLostDuring,
        BW_TRANSLATE_NOOP("OperatorText", "Cable or radio disconnected during %1 download."));
BW_TEXT(otCableLostDuringAt,
        BW_TRANSLATE_NOOP("OperatorText", "Cable or radio disconnected during %1 download (%2)."));

BW_TEXT(otWaitingForRadio,
        BW_TRANSLATE_NOOP("OperatorText", "Waiting for the radio to answer… %1 s"));

BW_TEXT(otCodeDownloadInSentence, BW_TRANSLATE_NOOP("OperatorText", "code"));

namespace {

constexpr const TTextDefinition* Texts[] = {&otPortInUse,
                                            &otPortFailed,
                                            &otDownloadStopped,
                                            &otNoResponse,
                                            &otNoResponseAt,
                                            &otChecksumAfterResends,
                                            &otChecksumAfterResendsAt,
                                            &otChecksumReported,
                                            &otChecksumReportedAt,
                                            &otVerifyFailed,
                                            &otPortError,
                                            &otPortErrorBecause,
                                            &otThePort,
                                            &otCableLostReadout,
                                            &otCableLostAt,
                                            &otCableLostDuring,
                                            &otCableLostDuringAt,
                                            &otWaitingForRadio,
                                            &otCodeDownloadInSentence};
static_assert(std::size(Texts) == __COUNTER__ - TextsBefore - 1,
              "the table lists every text defined above");

} // namespace

TTextTable LinkTexts() {
    return Texts;
}

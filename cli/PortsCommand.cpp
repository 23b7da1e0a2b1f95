/*
 * Lists the COM ports in number order, as text rows or as one JSON object. RunPorts checks the
 * settings file first and stops before any probe if it has a problem. It then reads the slot
 * warnings once, and for each port joins the directory's binding, the device's description, the
 * probe's answer and the warning of its slot. Text rows are written as they are found, while JSON
 * rows are collected and printed together at the end.
 */
#include "cli/PortsCommand.h"

#include <QJsonArray>
#include <QJsonObject>
#include <map>

#include "cli/CliText.h"
#include "cli/CliTexts.h"
#include "cli/JsonOutput.h"
#include "history/ResultJson.h"
#include "platform/SafeText.h"
#include "qt/Translations.h"
#include "session/SessionRecord.h"
#include "session/SlotHealth.h"
#include "session/UpdateSession.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Each flagged slot's warning by its label; none where the history cannot
// say, which is told but stops nothing.
std::map<std::string, TOperatorText> SlotWarningsOf(THistoryStore* history,
                                                    const TSettingsStore& settings) {
    std::map<std::string, TOperatorText> warnings;
    if (!history)
        return warnings;
    std::vector<THistoryRecord> updates;
    TOperatorText problem;
    // A failed read is told on standard error and gives an empty map, so the list still comes out,
    // without warnings, and the command still succeeds.
    if (!history->SlotUpdates(StationName(settings), updates, &problem)) {
        std::fprintf(stderr, "%s\n",
                     Tr(QT_TRANSLATE_NOOP("brantwick-cli", "the slots' health is not known: %1"),
                        {Shown(problem)})
                         .c_str());
        return warnings;
    }
    // Keyed by slot label, the same text RunPorts looks up by; a second warning for one slot would
    // replace the first.
    for (const TSlotWarning& warning : SlotWarnings(updates))
        warnings[warning.Slot] = SlotWarningText(warning);
    return warnings;
}

} // namespace

int RunPorts(const TSettingsStore& settings, const TPortDirectory& directory,
             const TPortWatch& watch, THistoryStore* history, const TPortsRequest& request,
             std::FILE* out) {
    // A damaged file may bind any port anywhere: nothing is probed on a guess.
    if (const TOperatorText problem = settings.FileProblem(); !problem.Empty()) {
        const TOperatorText message = Text(otSettingsFileProblem, {problem});
        std::fprintf(stderr, "%s\n", Shown(message).c_str());
        if (request.Json) {
            // Scripts get a result object on this path too, with the cause on its own in
            // settingsProblem.
            QJsonObject result = ResultJson("ports", soSettingsProblem, ComposeText(message));
            result["settingsProblem"] = Q(ComposeText(problem));
            PrintJson(result, out);
        }
        return ExitCodeFor(soSettingsProblem);
    }
    // Read once before the loop, so the history is not asked again for each port.
    const std::map<std::string, TOperatorText> warnings = SlotWarningsOf(history, settings);
    const std::string available = Tr(QT_TRANSLATE_NOOP("brantwick-cli", "available"));
    QJsonArray ports;
    for (int n = 1; n <= PortCount; ++n) {
        const TPortChoice choice = directory.ComPort(n);
        const TPortDescription port = DescribeDevice(watch, choice.Device);
        // Skipped before the probe, so with PresentOnly a port whose device is absent is not
        // probed.
        if (request.PresentOnly && !port.Present)
            continue;
        // A problem the directory already found with the binding stands as the reason, and the
        // port is then not probed. An empty reason after both steps means the port is available.
        TOperatorText why = choice.Problem;
        if (why.Empty())
            why = directory.Probe(choice).Reason;
        const std::string problem = ComposeText(why);
        const std::string summary = Shown(PortSummary(port));
        const TSlot slot = SlotOf(port, settings);
        const std::string slotLabel = SlotLabel(slot);
        const auto warning = warnings.find(slotLabel);
        // A port outside any slot has an empty label and must not pick up a warning, even if the
        // map held one under that key.
        const bool flagged = !slotLabel.empty() && warning != warnings.end();
        const std::string& com = choice.Name;
        if (request.Json) {
            // A row has the same keys for each port: slotWarning is null when the slot is not
            // flagged, and reason and problem carry the same text, empty for an available port.
            ports.append(
                QJsonObject{{"port", Q(com)},
                            {"device", Q(ShownSafe(choice.Device))},
                            {"present", port.Present},
                            {"byId", Q(port.ById)},
                            {"vendor", Q(port.Vendor)},
                            {"model", Q(port.Model)},
                            {"usbSerial", Q(port.UsbSerial)},
                            {"usbPath", Q(port.UsbPath)},
                            {"slot", Q(slotLabel)},
                            {"slotWarning",
                             flagged ? QJsonValue(Q(ComposeText(warning->second))) : QJsonValue()},
                            {"driver", Q(port.Driver)},
                            {"available", problem.empty()},
                            {"reason", Q(ShownSafe(problem))},
                            {"problem", Q(ShownSafe(problem))}});
            continue;
        }
        // The device comes from the settings file and the reason may quote it.
        std::fprintf(out, "%-6s %-24s %s%s%s\n", com.c_str(),
                     choice.Device.empty() ? "-" : ShownSafe(choice.Device).c_str(),
                     summary.empty() ? "" : (summary + "  ").c_str(),
                     slotLabel.empty() ? "" : ("[" + slotLabel + "]  ").c_str(),
                     problem.empty() ? available.c_str() : ShownSafe(Shown(why)).c_str());
        // The warning takes a line of its own, indented seven places to start under the device
        // column: six for the port name and one space.
        if (flagged)
            std::fprintf(out, "       %s\n", Shown(warning->second).c_str());
    }
    if (request.Json) {
        QJsonObject result = ResultJson("ports", soSuccess, "");
        result["ports"] = ports;
        // Empty here, so scripts find the key after success as well as after a settings problem.
        result["settingsProblem"] = QString();
        PrintJson(result, out);
    }
    std::fflush(out);
    // Ports that cannot be opened are part of the answer and do not change the exit code.
    return ecSuccess;
}

#include "cli/PortsCommand.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>

#include "cli/CliText.h"
#include "cli/CliTexts.h"
#include "cli/JsonOutput.h"
#include "history/ResultJson.h"
#include "platform/SafeText.h"
#include "qt/PortMap.h"
#include "qt/Translations.h"
#include "qt/UdevPorts.h"
#include "session/UpdateSession.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

int RunPorts(const TSettings& settings, const TPortDirectory& directory, bool json) {
    // A damaged file may bind any port anywhere: nothing is probed on a guess.
    if (const TOperatorText problem = settings.FileProblem(); !problem.Empty()) {
        const TOperatorText message = Text(otSettingsFileProblem, {problem});
        std::fprintf(stderr, "%s\n", Shown(message).c_str());
        if (json) {
            QJsonObject result = ResultJson("ports", soSettingsProblem, ComposeText(message));
            result["settingsProblem"] = Q(ComposeText(problem));
            PrintJson(result);
        }
        return ExitCodeFor(soSettingsProblem);
    }
    const TUdevPorts database;
    const std::string available = Tr(QT_TRANSLATE_NOOP("brantwick-cli", "available"));
    QJsonArray ports;
    for (int n = 1; n <= PortCount; ++n) {
        const TPortChoice choice = directory.ComPort(n);
        TOperatorText why = choice.Problem;
        if (why.Empty())
            why = directory.Probe(choice).Reason;
        const std::string problem = ComposeText(why);
        const TPortDescription port = DescribeDevice(database, choice.Device);
        const std::string summary = Shown(PortSummary(port));
        const std::string& com = choice.Name;
        if (json)
            ports.append(QJsonObject{{"port", Q(com)},
                                     {"device", Q(ShownSafe(choice.Device))},
                                     {"present", port.Present},
                                     {"byId", Q(port.ById)},
                                     {"vendor", Q(port.Vendor)},
                                     {"model", Q(port.Model)},
                                     {"usbSerial", Q(port.UsbSerial)},
                                     {"driver", Q(port.Driver)},
                                     {"available", problem.empty()},
                                     {"reason", Q(ShownSafe(problem))},
                                     {"problem", Q(ShownSafe(problem))}});
        else
            // The device comes from the settings file and the reason may quote it.
            std::printf("%-6s %-24s %s%s\n", com.c_str(),
                        choice.Device.empty() ? "-" : ShownSafe(choice.Device).c_str(),
                        summary.empty() ? "" : (summary + "  ").c_str(),
                        problem.empty() ? available.c_str() : ShownSafe(Shown(why)).c_str());
    }
    if (json) {
        QJsonObject result = ResultJson("ports", soSuccess, "");
        result["ports"] = ports;
        result["settingsProblem"] = QString();
        PrintJson(result);
    }
    return ecSuccess;
}

/*
 * Examines the given ports, or else the present ones, and reports the findings on each with their
 * fixes. RunDoctor stops at a settings problem; otherwise one TUdevPorts object serves both the
 * search for present ports and the examination. Text is printed port by port, while JSON is
 * gathered and printed once at the end. Findings do not change the exit code, so a script has to
 * read the counts in the JSON.
 */
#include "cli/DoctorCommand.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>

#include "cli/CliText.h"
#include "cli/CliTexts.h"
#include "cli/JsonOutput.h"
#include "history/ResultJson.h"
#include "qt/PortMap.h"
#include "qt/UdevPorts.h"
#include "session/UpdateSession.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Goes through the numbers from 1 to PortCount inclusive, so the result is in COM order. A number
// whose lookup reports a problem is passed over without a message, and its device is not queried.
std::vector<TPortChoice> PresentPorts(const TPortDirectory& directory, const TPortWatch& database) {
    std::vector<TPortChoice> present;
    for (int n = 1; n <= PortCount; ++n) {
        const TPortChoice choice = directory.ComPort(n);
        if (choice.Problem.Empty() && DescribeDevice(database, choice.Device).Present)
            present.push_back(choice);
    }
    return present;
}

// Composed without a translator, so programs read the same English in every operator's language.
QJsonObject FindingJson(const TDoctorFinding& finding) {
    return {{"check", DoctorCheckName(finding.Check)},
            {"note", finding.Note},
            {"verdict", Q(ComposeText(finding.Verdict))},
            {"fix", Q(ComposeText(finding.Fix))}};
}

void PrintReport(const TPortChoice& port, const TDoctorReport& report) {
    std::string about;
    if (!report.Driver.empty())
        about += "  " + Tr(QT_TRANSLATE_NOOP("brantwick-cli", "driver %1"), {report.Driver});
    if (!report.UsbId.empty())
        about += "  " + Tr(QT_TRANSLATE_NOOP("brantwick-cli", "USB %1"), {report.UsbId});
    std::printf("%s %s%s\n", port.Name.c_str(), port.Device.c_str(), about.c_str());
    const std::vector<TDoctorFinding> problems = Problems(report);
    // Lists every finding, not just the problems, so "no problems found" can follow lines with
    // verdicts.
    for (const TDoctorFinding& finding : report.Findings) {
        std::printf("  %s\n", Shown(finding.Verdict).c_str());
        if (!finding.Fix.Empty())
            std::printf(
                "    %s\n",
                Tr(QT_TRANSLATE_NOOP("brantwick-cli", "Fix: %1"), {Shown(finding.Fix)}).c_str());
    }
    if (problems.empty())
        std::printf("  %s\n", Tr(QT_TRANSLATE_NOOP("brantwick-cli", "no problems found")).c_str());
}

} // namespace

// Ports in `given` are examined even when their device is absent, since only PresentPorts filters.
int RunDoctor(const TSettings& settings, const TPortDirectory& directory,
              const std::vector<TPortChoice>& given, bool json) {
    if (const TOperatorText problem = settings.FileProblem(); !problem.Empty()) {
        const TOperatorText message = Text(otSettingsFileProblem, {problem});
        std::fprintf(stderr, "%s\n", Shown(message).c_str());
        // The message has already gone to standard error, so standard output holds nothing but the
        // JSON object.
        if (json) {
            QJsonObject result = ResultJson("doctor", soSettingsProblem, ComposeText(message));
            result["settingsProblem"] = Q(ComposeText(problem));
            PrintJson(result);
        }
        return ExitCodeFor(soSettingsProblem);
    }
    const TUdevPorts database;
    const std::vector<TPortChoice> ports =
        given.empty() ? PresentPorts(directory, database) : given;
    // With `json` an empty list is no special case: the result simply has an empty "ports" array.
    if (ports.empty() && !json)
        std::printf("%s\n", Tr(QT_TRANSLATE_NOOP("brantwick-cli", "no port is present")).c_str());
    QJsonArray reports;
    for (const TPortChoice& port : ports) {
        const TDoctorReport report = ExamineDevice(database, port.Device);
        if (!json) {
            PrintReport(port, report);
            continue;
        }
        QJsonArray findings;
        for (const TDoctorFinding& finding : report.Findings)
            findings.append(FindingJson(finding));
        // "problems" counts only what Problems picks out, so it need not equal the length of
        // "findings".
        reports.append(QJsonObject{{"port", Q(port.Name)},
                                   {"device", Q(port.Device)},
                                   {"driver", Q(report.Driver)},
                                   {"usbId", Q(report.UsbId)},
                                   {"problems", static_cast<int>(Problems(report).size())},
                                   {"findings", findings}});
    }
    if (json) {
        QJsonObject result = ResultJson("doctor", soSuccess, "");
        result["ports"] = reports;
        PrintJson(result);
    }
    return ecSuccess;
}

#pragma once
// One update of the embedded set by brantwick-cli against its own virtual
// radio, and what that radio saw of it: the bytes' wire time and the host's
// turnaround (its reply's last byte to the next request's first byte).
#include <string>
#include <vector>

#include "bench/support/CliProcess.h"
#include "bench/support/SampleSet.h"
#include "bench/support/WireTime.h"
#include "tests/support/RadioProcess.h"

struct TUpdateFigures {
    std::string Host;
    bool Ok = false;
    std::string Problem;
    double Wall = 0;
    double Wire = 0;
    long long Count = -1, Median = -1, P99 = -1, Max = -1; // microseconds
};

// The radio's report and images after a run.
inline void ReadRadioReport(TUpdateFigures& figures, TRadioProcess& radio, const TTempDir& dir,
                            const TSampleSet& set) {
    if (!radio.Wait(20000)) {
        radio.Terminate();
        figures.Problem += " the radio did not end after the update;";
    }
    const std::string report = ReadWhole(dir.File("report.json"));
    if (report.find("\"violations\": []") == std::string::npos ||
        ReportNumber(report, "updates_completed") != 1 || ReportNumber(report, "resends") != 0)
        figures.Problem += " the radio saw something wrong;";
    if (const std::string images = set.ImagesProblem(dir); !images.empty())
        figures.Problem += " " + images + ";";
    figures.Wire = ReportWireSeconds(ReportNumber(report, "bytes_received"),
                                     ReportNumber(report, "bytes_sent"));
    figures.Count = ReportNumber(report, "count");
    figures.Median = ReportNumber(report, "median");
    figures.P99 = ReportNumber(report, "p99");
    figures.Max = ReportNumber(report, "max");
    figures.Ok = figures.Problem.empty();
}

struct TCliUpdate {
    std::string Radio; // the virtual-radio program
    std::string Cli;
    std::string Password = "pelican";
    bool Paced = true;
    // With a file, the radio writes every frame it received into it.
    std::string RecordExchanges;
    // NAME=VALUE settings added to brantwick-cli's environment.
    std::vector<std::string> Environment;
};

// One `brantwick-cli update --port P --json` with a private empty settings file.
inline TUpdateFigures RunCliUpdate(const TCliUpdate& run, const TSampleSet& set) {
    TUpdateFigures figures;
    figures.Host = "brantwick-cli";
    TTempDir dir;
    std::vector<std::string> radioOptions;
    if (run.Paced)
        radioOptions.push_back("--pace");
    if (!run.RecordExchanges.empty())
        radioOptions.insert(radioOptions.end(), {"--record-exchanges", run.RecordExchanges});
    TRadioProcess radio(run.Radio, dir, radioOptions);
    if (radio.Device.empty()) {
        figures.Problem = "the virtual radio did not start";
        return figures;
    }
    TCliProcess cli;
    if (StartCli(
            cli, run.Cli,
            {"update", "--port", radio.Device, "--settings", dir.File("brantwick.ini"), "--json"},
            dir, run.Password, run.Environment))
        WaitForCli(cli);
    figures.Wall = cli.Wall();
    if (cli.Status != 0)
        figures.Problem =
            " exit " + std::to_string(cli.Status) + ": " + ReadWhole(cli.Err).substr(0, 300) + ";";
    ReadRadioReport(figures, radio, dir, set);
    return figures;
}

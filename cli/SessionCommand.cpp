#include "cli/SessionCommand.h"

#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cli/CliText.h"
#include "cli/EventStreamFrontEnd.h"
#include "cli/JsonOutput.h"
#include "history/HistorySource.h"
#include "history/HistoryStore.h"
#include "history/ResultJson.h"
#include "history/UnfinishedUpdate.h"
#include "multiradio/EventLine.h"
#include "qt/TerminationSignals.h"
#include "qt/Translations.h"
#include "session/SessionTexts.h"
#include "session/UpdateSession.h"

namespace {

// One line on standard error, in the operator's language.
void SayProblem(const char* pattern, const std::string& problem) {
    std::fprintf(stderr, "brantwick-cli: %s\n", Tr(pattern, {problem}).c_str());
}

// The session's record of what ran; a session refused before it began one
// (an unreadable set, a signal first) leaves none, and the command's own
// stands in: what was asked, on which port, at once.
TSessionRecord RecordOf(const TUpdateSession& session, const TRadioCommand& command, bool update) {
    if (session.Record().Ended)
        return session.Record();
    TSessionRecord asked;
    asked.Kind = update ? skUpdate : skReadout;
    asked.Port = command.Port.Name;
    asked.Device = command.Port.Device;
    asked.Firmware = session.Firmware();
    asked.EndedAt = asked.StartedAt = std::chrono::system_clock::now();
    asked.Ended = true;
    return asked;
}

// What this station's history and the depot's, where one is set, say of the
// radio just read: asked on a thread of its own while the events go on, so a
// signal ends the wait at once (`ended`), whatever the depot does. Each
// source bounds its own waits; one that cannot be read says nothing.
TUnfinishedUpdate RecallUnfinishedUpdate(TAssembly& assembly, const std::string& serialNumber,
                                         const bool& ended) {
    struct TShared {
        std::mutex Lock;
        std::vector<THistorySource*> Sources; // while they are asked
        bool Cancelled = false;
        std::atomic<bool> Done{false};
        TUnfinishedUpdate Found;
    };
    const auto shared = std::make_shared<TShared>();
    const QString file = HistoryFilePath();
    const QString uri = HistoryDatabase(assembly.Settings());
    std::thread([shared, file, uri, serialNumber] {
        // Made and used on this thread only, as the sources require.
        std::unique_ptr<THistorySource> station = FileHistory(file);
        std::unique_ptr<THistorySource> depot;
        if (!uri.isEmpty()) {
            TOperatorText problem;
            depot = DepotHistory(uri, problem);
        }
        THistorySource* const sources[] = {station.get(), depot.get()};
        {
            const std::lock_guard<std::mutex> lock(shared->Lock);
            if (shared->Cancelled)
                return;
            shared->Sources.assign(std::begin(sources), std::end(sources));
        }
        TUnfinishedUpdate found = FindUnfinishedUpdate(sources, serialNumber);
        const std::lock_guard<std::mutex> lock(shared->Lock);
        shared->Sources.clear();
        shared->Found = std::move(found);
        shared->Done = true;
    }).detach();
    while (!shared->Done && !ended)
        assembly.Pump().DelayTicksWhile(1, [&] { return !shared->Done && !ended; });
    const std::lock_guard<std::mutex> lock(shared->Lock);
    if (!shared->Done) {
        shared->Cancelled = true;
        for (THistorySource* source : shared->Sources)
            if (source)
                source->Cancel();
        return {};
    }
    return shared->Found;
}

} // namespace

int RunOnRadio(const TRadioCommand& command, TAssembly& assembly) {
    // Before anything is written: a kill must not leave the firmware behind.
    TTerminationSignals termination;
    TConsoleFrontEnd frontEnd(stderr, ::isatty(STDERR_FILENO) != 0, assembly.Pump(),
                              command.Password);
    frontEnd.TranslateWith(OperatorTextTranslator());
    TUpdateSession* running = nullptr;
    THistoryStore* history = nullptr;
    bool ended = false;
    termination.OnSignal = [&](int) {
        ended = true;
        frontEnd.RequestEnd();
        if (running)
            running->Terminate();
        // A depot that keeps the end waiting is not waited for.
        if (history)
            history->Terminate();
    };

    TEventStreamFrontEnd events(stdout, frontEnd);
    TSessionFrontEnd& shown = command.Events ? static_cast<TSessionFrontEnd&>(events) : frontEnd;
    TRecordedSession& recorded = assembly.Connect(shown);
    TUpdateSession& session = recorded.Session();
    if (command.Events) {
        events.Hello();
        recorded.Session().AddRecorder(events);
    }
    recorded.Log().OnProblem = [](const std::string& problem) {
        SayProblem(QT_TRANSLATE_NOOP("brantwick-cli", "the update log cannot be written: %1"),
                   problem);
    };
    recorded.History().OnProblem = [](const TOperatorText& problem) {
        SayProblem(QT_TRANSLATE_NOOP("brantwick-cli", "the update history: %1"), Shown(problem));
    };
    running = &session;
    history = &recorded.History();
    // A signal that came before the session existed.
    assembly.Pump().ProcessMessages();

    TVersionBlock block{};
    const bool update = command.Command == QLatin1String("update");
    const bool loaded = session.LoadAttributes();
    const TSessionResult result = !loaded  ? TSessionResult{}
                                  : update ? session.Update(command.Port, command.Boot)
                                           : session.Retrieve(command.Port, block);
    running = nullptr;
    if (const std::string problem = assembly.WireTraceProblem(); !problem.empty())
        SayProblem(QT_TRANSLATE_NOOP("brantwick-cli", "the wire trace cannot be written: %1"),
                   problem);

    // What the operator is told: an unreadable set is the session's box; a
    // password that never came is said by the front end, which knows why.
    const TSessionOutcome outcome = loaded ? result.Outcome : soFileProblem;
    const TOperatorText told = !loaded ? Text(otAttributesUnreadable)
                               : outcome == soWithdrawn && result.Message.Empty()
                                   ? frontEnd.WithdrawnMessage()
                                   : result.Message;
    const bool readout = outcome == soSuccess && !update;
    const TUnfinishedUpdate recalled =
        readout ? RecallUnfinishedUpdate(assembly, session.Record().SerialNumber(), ended)
                : TUnfinishedUpdate{};
    if (recalled.Update)
        shown.ShowStep({tsNote, UnfinishedUpdateNotice(*recalled.Update)});
    if (readout)
        frontEnd.Conclude({}, {});
    else
        frontEnd.Conclude(ComposeText(told), told);

    const std::vector<TVersionLine> versions =
        readout ? FormatVersionLines(block, session.IntendedRadio()) : std::vector<TVersionLine>{};
    if (command.Json || command.Events) {
        QJsonObject object = SessionResultJson(command.Command, RecordOf(session, command, update),
                                               outcome, told, result.Failure, versions);
        if (!update)
            object["unfinishedUpdate"] = UnfinishedUpdateJson(recalled.Update);
        if (command.Events) {
            const QByteArray line = ResultLine(object);
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
            std::fflush(stdout);
        } else {
            PrintJson(object);
        }
    } else {
        for (const TVersionLine& line : versions)
            std::printf("%s: %s\n", Shown(line.Heading).c_str(), Shown(line.Value).c_str());
        std::fflush(stdout);
    }
    // The port is closed and the result told: the records go now, and a
    // signal still ends the wait.
    recorded.History().Finish([&] { assembly.Pump().ProcessMessages(); });
    return ExitCodeFor(outcome);
}

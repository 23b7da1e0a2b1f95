#include "cli/SessionCommand.h"

#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
#include "history/HistoryThreads.h"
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
// radio once the session has read it (before an update, or a readout's):
// asked on a thread of its own, so the wire never waits for a database and
// a signal ends the wait at once. Each source bounds its own waits; one that
// cannot be read says nothing.
class TRecall final : public TSessionRecorder {
  public:
    TRecall(TAssembly& assembly, const bool& ended)
        : m_Assembly(assembly), m_Ended(ended), m_Receiver(std::make_unique<QObject>()),
          m_Shared(std::make_shared<TShared>()) {
        m_Shared->Receiver = m_Receiver.get();
    }
    ~TRecall() override {
        std::unique_lock<std::mutex> lock(m_Shared->Lock);
        m_Shared->Receiver = nullptr;
        for (THistorySource* source : m_Shared->Sources)
            source->Cancel();
        // A thread still inside Qt's SQL when the program ends would take it
        // down; a depot still connecting is not waited for.
        // After a signal the thread had the history's end to finish in, and
        // nothing more is waited for.
        if (!m_Ended)
            m_Shared->Done.wait_for(lock, std::chrono::milliseconds(500),
                                    [&] { return !m_Shared->Running; });
        if (m_Shared->Running)
            NoteHistoryThreadLeftRunning();
    }
    TRecall(const TRecall&) = delete;
    TRecall& operator=(const TRecall&) = delete;

    // Runs on this thread when the answer comes.
    std::function<void(const TUnfinishedUpdate&)> OnAnswer;

    // The answer, waited for while the events go on; none when the radio
    // was never read or a signal came first.
    TUnfinishedUpdate Wait() {
        while (m_Asked && !m_Answered && !m_Ended)
            m_Assembly.Pump().DelayTicksWhile(1, [&] { return !m_Answered && !m_Ended; });
        if (!m_Answered) {
            // A signal: what the sources wait on ends now, so their thread is
            // done with them before the program ends.
            const std::lock_guard<std::mutex> lock(m_Shared->Lock);
            for (THistorySource* source : m_Shared->Sources)
                source->Cancel();
        }
        return m_Answered ? m_Found : TUnfinishedUpdate{};
    }

    void Began(const TSessionRecord&) override {}
    void RadioIdentified(const TSessionRecord& record, bool afterUpdate) override {
        if (!afterUpdate && !m_Asked && !record.SerialNumber().empty())
            Ask(record.SerialNumber());
    }
    void Step(const TStepEvent&) override {}
    void Stopped() override {}
    void Ended(const TSessionRecord&) override {}

  private:
    struct TShared {
        std::mutex Lock;
        QObject* Receiver = nullptr;
        std::vector<THistorySource*> Sources; // while they are asked
        bool Running = false;                 // the thread is not yet done with Qt
        std::condition_variable Done;
    };

    void Ask(const std::string& serialNumber) {
        m_Asked = true;
        m_Shared->Running = true;
        const QString file = HistoryFilePath();
        const QString uri = HistoryDatabase(m_Assembly.Settings());
        std::thread([shared = m_Shared, file, uri, serialNumber, this] {
            const TUnfinishedUpdate found = AskHistoryForUnfinishedUpdate(
                file, uri, serialNumber, [&shared](std::span<THistorySource* const> sources) {
                    const std::lock_guard<std::mutex> lock(shared->Lock);
                    shared->Sources.assign(sources.begin(), sources.end());
                    return shared->Receiver != nullptr;
                });
            const std::lock_guard<std::mutex> lock(shared->Lock);
            // A recall that is gone drops the answer with its posted events.
            if (shared->Receiver)
                QMetaObject::invokeMethod(
                    shared->Receiver, [this, found] { Answer(found); }, Qt::QueuedConnection);
            shared->Running = false;
            shared->Done.notify_all();
        }).detach();
    }

    void Answer(const TUnfinishedUpdate& found) {
        m_Found = found;
        m_Answered = true;
        if (OnAnswer)
            OnAnswer(found);
    }

    TAssembly& m_Assembly;
    const bool& m_Ended;
    std::unique_ptr<QObject> m_Receiver;
    std::shared_ptr<TShared> m_Shared;
    bool m_Asked = false;
    bool m_Answered = false;
    TUnfinishedUpdate m_Found;
};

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
    TRecordedSession& recorded = assembly.Connect(shown, command.Unrecorded ? rkNone : rkKept);
    TUpdateSession& session = recorded.Session();
    if (command.Events) {
        events.Hello();
        recorded.Session().AddRecorder(events);
    }
    // Said once, when the history answers: mid-update, or after a readout.
    TRecall recall(assembly, ended);
    recall.OnAnswer = [&](const TUnfinishedUpdate& found) {
        if (found.Update)
            shown.ShowStep({tsNote, UnfinishedUpdateNotice(*found.Update)});
    };
    session.AddRecorder(recall);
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
    const TUnfinishedUpdate recalled = recall.Wait();
    if (readout)
        frontEnd.Conclude({}, {});
    else
        frontEnd.Conclude(ComposeText(told), told);

    const std::vector<TVersionLine> versions =
        readout ? FormatVersionLines(block, session.IntendedRadio()) : std::vector<TVersionLine>{};
    if (command.Json || command.Events) {
        QJsonObject object = SessionResultJson(command.Command, RecordOf(session, command, update),
                                               outcome, told, result.Failure, versions);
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

// The wiring both programs share: the wire trace only where the settings ask
// for it and only once a port is wanted, and a session that records; also
// over the parts a test hands in.
#include <QString>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "platform/ResourceStore.h"
#include "qt/Assembly.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

namespace {

// Stands in for the operator without ever waiting: it gives no password and answers OK to every
// box. The texts of the boxes are kept, so a test can check what would have been shown.
class TSilentFrontEnd final : public TSessionFrontEnd {
  public:
    void ShowStep(const TStepEvent&) override {}
    void SetProgressRange(int32_t, int32_t) override {}
    void SetProgressPosition(int32_t) override {}
    std::optional<std::string> AskPassword(bool) override { return std::nullopt; }
    TBoxAnswer ShowBox(const TOperatorText& text, const TOperatorText&, TBoxKind) override {
        Boxes.push_back(ComposeText(text));
        return baOk;
    }
    void StateChanged(TSessionState) override {}
    std::vector<std::string> Boxes;
};

// A file that does not exist reads as empty text. The rows without a trace rely on this, as they
// search a log that may never have been made.
std::string ReadWhole(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Points the data and configuration folders into a temporary one, so that logs, history and traces
// of a test stay out of the user's home.
class Assembly : public testing::Test {
  protected:
    // Replaces the former content, so each row of a table starts from its own settings only.
    std::string SettingsFile(const std::string& text) {
        const std::string path = Dir.File("brantwick.ini");
        std::ofstream(path) << text;
        return path;
    }
    std::string DataFile(const char* name) const { return Dir.File("data/Brantwick/") + name; }

    // Must stay the first member: the two below call Dir.File while they are initialised, and
    // members are built in the order of declaration.
    TTempDir Dir;
    TScopedEnvironment m_Data{"XDG_DATA_HOME", Dir.File("data")};
    TScopedEnvironment m_Config{"XDG_CONFIG_HOME", Dir.File("config")};
};

TEST_F(Assembly, TheWireTraceFollowsTheSettingsAndStartsWithThePort) {
    struct Row {
        const char* name;
        std::string settings;
        bool traced;
    };
    const Row rows[] = {
        {"asked for", "[Support]\nWireTrace=true\n", true},
        {"not asked for", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the trace the row before may have left, or the check that no file exists yet
        // would fail.
        std::filesystem::remove_all(Dir.File("data"));
        TPseudoTerminal line;
        TAssembly assembly(QString::fromStdString(SettingsFile(row.settings)));
        EXPECT_EQ(assembly.Settings().FilePath().toStdString(), Dir.File("brantwick.ini"));
        EXPECT_FALSE(std::filesystem::exists(DataFile("brantwick-wire.log")))
            << "no port wanted yet";

        TPortComponent& port = assembly.Port();
        // Repeated calls must give the same object, as the port is set up through one reference
        // and could be used through another.
        EXPECT_EQ(&port, &assembly.Port());
        // The name shown and the path opened differ on purpose: the trace is expected to record
        // the by-id name, not that of the pseudo-terminal.
        port.SetPort({"/dev/serial/by-id/usb-test", line.SlavePath(), {}});
        port.Open();
        port.Close();
        EXPECT_EQ(assembly.WireTraceProblem(), "");
        const std::string trace = ReadWhole(DataFile("brantwick-wire.log"));
        EXPECT_EQ(trace.find("open /dev/serial/by-id/usb-test") != std::string::npos, row.traced)
            << trace;
    }
}

// The log and the history hear of a readout the settings refuse, under the
// port as the front end named it.
TEST_F(Assembly, TheSessionIsRecordedInTheLogAndTheHistory) {
    TAssembly assembly(QString::fromStdString(SettingsFile("")));
    TSilentFrontEnd frontEnd;
    TRecordedSession& recorded = assembly.Connect(frontEnd);
    TVersionBlock block{};
    // No path, but a problem already worded, so the retrieval has to end before any device is
    // opened.
    const TPortChoice port{"COM9", "", Verbatim("The setting Ports/COM9 is empty.")};

    EXPECT_EQ(recorded.Session().Retrieve(port, block).Outcome, soPortProblem);

    // The refusal is shown once and in the words the choice carried.
    EXPECT_EQ(frontEnd.Boxes, std::vector<std::string>{ComposeText(port.Problem)});
    const std::string log = ReadWhole(recorded.Log().FilePath());
    EXPECT_NE(log.find("port: COM9\n"), std::string::npos) << log;
    std::vector<THistoryRecord> records;
    TOperatorText error;
    // Without the flush the record might not yet be in the history when it is read.
    recorded.History().Flush();
    ASSERT_TRUE(recorded.History().Read({}, records, &error)) << ComposeText(error);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Record.Port, "COM9");
    EXPECT_EQ(records[0].Outcome, "port-problem");
    // Connect makes one session per assembly, so a second call is an error. MakeSession, used in
    // the next test, may be called again and again.
    EXPECT_THROW(assembly.Connect(frontEnd), std::logic_error);
}

// A test's window gets its session the program's way, on the test's own
// port: traced only by the trace the test gives, never by the settings.
TEST_F(Assembly, OverGivenPartsTheSessionsRunOnThemAndOnlyTheGivenTraceRecordsThePort) {
    struct Row {
        const char* name;
        bool traceGiven;
    };
    const Row rows[] = {{"trace given", true}, {"no trace given", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(Dir.File("data"));
        // Both possible places of a trace are cleared, since the first row records into this file
        // and the second must find nothing there.
        std::filesystem::remove(Dir.File("given-wire.log"));
        TPseudoTerminal line;
        // The settings ask for a trace in both rows, so a missing brantwick-wire.log shows that
        // they are not consulted for a port handed in.
        TSettings settings(QString::fromStdString(SettingsFile("[Support]\nWireTrace=true\n")));
        const auto resources = MakeDirectoryResourceStore(Dir.File("firmware"));
        TQtPortComponent port;
        TQtMessagePump pump;
        TWireTrace trace(Dir.File("given-wire.log"), 1 << 20);
        // The assembly works on the caller's own objects, as the address checks below show, so
        // they are declared before it and outlive it.
        TAssembly assembly(*resources, settings, port, pump, row.traceGiven ? &trace : nullptr);
        EXPECT_EQ(&assembly.Settings(), &settings);
        EXPECT_EQ(&assembly.Resources(), resources.get());
        EXPECT_EQ(&assembly.Pump(), &pump);

        TPortComponent& used = assembly.Port();
        // With a trace the caller gets another object that records the traffic; without one it
        // gets the given port itself.
        EXPECT_EQ(&used == &port, !row.traceGiven);
        used.SetPort({"/dev/serial/by-id/usb-test", line.SlavePath(), {}});
        used.Open();
        used.Close();
        EXPECT_EQ(assembly.WireTraceProblem(), "");
        EXPECT_EQ(ReadWhole(Dir.File("given-wire.log")).find("open /dev/serial/by-id/usb-test") !=
                      std::string::npos,
                  row.traceGiven);
        EXPECT_FALSE(std::filesystem::exists(DataFile("brantwick-wire.log")));

        // One window after another: each keeps the session it was made.
        TSilentFrontEnd frontEnd;
        const TPortChoice choice{"COM9", "", Verbatim("The setting Ports/COM9 is empty.")};
        TVersionBlock block{};
        // Each session is destroyed at the end of its round, so the second is made after the first
        // has gone, on the same assembly.
        for (int window = 0; window < 2; ++window) {
            const std::unique_ptr<TRecordedSession> recorded = assembly.MakeSession(frontEnd);
            EXPECT_EQ(recorded->Session().Retrieve(choice, block).Outcome, soPortProblem);
            // Flushed before the session goes, so that its record is there for the reader below.
            recorded->History().Flush();
        }
        std::vector<THistoryRecord> records;
        TOperatorText error;
        // A third session serves only to read the history. It must find the records of both
        // earlier ones, and just two, as the data folder was emptied at the start of the row.
        const std::unique_ptr<TRecordedSession> last = assembly.MakeSession(frontEnd);
        last->History().Flush();
        ASSERT_TRUE(last->History().Read({}, records, &error)) << ComposeText(error);
        EXPECT_EQ(records.size(), 2u);
    }
}

} // namespace

// The CLI bench on a terminal smaller than its radios: what the operator sees
// and what reaches the scrollback, read through a pseudo-terminal of a set
// size with stub children in place of real ones.
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/ioctl.h>
#include <vector>

#include "tests/support/CliProgram.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/TempDir.h"

namespace {

// Enough of a terminal to follow the bench's drawing: the cursor movements
// it uses, and the lines that scroll off the top.
class TScreen {
  public:
    explicit TScreen(size_t rows) : m_Rows(rows, std::string()) {}

    void Resize(size_t rows) { m_Rows.resize(rows); }

    void Feed(const std::string& bytes) {
        for (const char c : bytes) {
            if (!m_Escape.empty()) {
                m_Escape += c;
                if (m_Escape.size() > 1 && (std::isalpha(static_cast<unsigned char>(c)) != 0)) {
                    Control(m_Escape);
                    m_Escape.clear();
                }
            } else if (c == '\x1b') {
                m_Escape = "\x1b";
            } else if (c == '\r') {
                m_Column = 0;
            } else if (c == '\n') {
                if (++m_Row == m_Rows.size()) {
                    m_Scrolled.push_back(m_Rows.front());
                    m_Rows.erase(m_Rows.begin());
                    m_Rows.emplace_back();
                    m_Row = m_Rows.size() - 1;
                }
            } else {
                std::string& line = m_Rows[m_Row];
                if (line.size() <= m_Column)
                    line.resize(m_Column + 1, ' ');
                line[m_Column++] = c;
            }
        }
    }

    const std::vector<std::string>& Rows() const { return m_Rows; }
    const std::vector<std::string>& Scrolled() const { return m_Scrolled; }

    // The rows holding `part`, top to bottom.
    std::vector<size_t> RowsWith(const std::string& part) const {
        std::vector<size_t> found;
        for (size_t i = 0; i < m_Rows.size(); ++i)
            if (m_Rows[i].find(part) != std::string::npos)
                found.push_back(i);
        return found;
    }

  private:
    void Control(const std::string& sequence) {
        const char command = sequence.back();
        const std::string digits = sequence.substr(2, sequence.size() - 3);
        const size_t count = digits.empty() ? 1 : std::stoul(digits);
        if (command == 'A') {
            m_Row = count > m_Row ? 0 : m_Row - count; // a terminal stops at the top
        } else if (command == 'K') {
            m_Rows[m_Row].clear();
        } else if (command == 'J') {
            m_Rows[m_Row].resize(std::min(m_Rows[m_Row].size(), m_Column));
            for (size_t i = m_Row + 1; i < m_Rows.size(); ++i)
                m_Rows[i].clear();
        } else {
            ADD_FAILURE() << "a control the bench need not send: " << sequence.substr(1);
        }
    }

    std::vector<std::string> m_Rows;
    std::vector<std::string> m_Scrolled;
    size_t m_Row = 0;
    size_t m_Column = 0;
    std::string m_Escape;
};

void SetSize(const TPseudoTerminal& terminal, unsigned short rows) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = 100;
    ASSERT_EQ(ioctl(terminal.Master(), TIOCSWINSZ, &size), 0);
}

} // namespace

// 30 radios on 24 rows: two read, three whose program fails, the rest still
// running. The failed ones are drawn first though their ports come last, the
// rest are counted, and nothing scrolls while they run. Grown to 40 rows the
// terminal shows every radio; at the end each radio's line is there to read.
TEST(BenchTerminal, ThirtyRadiosOnTwentyFourRowsShowTheFailedFirstAndCountTheRest) {
    TTempDir dir;
    TCliProgram cli(dir);
    cli.WriteSettings("");

    // A real radio's reading, replayed by each stub that is to succeed.
    TTempDir radioDir;
    TRadioProcess radio(VIRTUAL_RADIO_PATH, radioDir, {}, reWhenStopped);
    ASSERT_FALSE(radio.Device.empty());
    const TCliRun reading = cli.Run({"versions", "--port", radio.Device, "--events"});
    ASSERT_EQ(reading.ExitCode, 0) << reading.Err;
    {
        std::ofstream(dir.File("reading.events")) << reading.Out;
        std::ofstream stub(dir.File("stub-cli"));
        stub << "#!/bin/sh\n"
                "for a in \"$@\"; do case \"$a\" in\n"
                "  *-done) cat '"
             << dir.File("reading.events")
             << "'; exit 0;;\n"
                "  *-fail) echo 'no radio here' >&2; exit 3;;\n"
                "esac; done\n"
                "exec sleep 60\n";
    }
    std::filesystem::permissions(dir.File("stub-cli"), std::filesystem::perms::owner_all);

    std::vector<std::string> ports;
    for (int i = 1; i <= 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/radio%02d-%s", i,
                      i <= 2    ? "done"
                      : i >= 28 ? "fail"
                                : "run");
        ports.push_back(dir.Path() + name);
    }

    TPseudoTerminal terminal;
    SetSize(terminal, 24);
    TScreen screen(24);
    QProcess program;
    QProcessEnvironment environment = cli.Environment();
    environment.insert("BRANTWICK_CLI", QString::fromStdString(dir.File("stub-cli")));
    program.setProcessEnvironment(environment);
    program.setStandardErrorFile(QString::fromStdString(terminal.SlavePath()));
    QStringList arguments{"versions", "--settings", QString::fromStdString(cli.Settings())};
    for (const std::string& port : ports)
        arguments << "--port" << QString::fromStdString(port);
    program.start(CLI_PATH, arguments);
    ASSERT_TRUE(program.waitForStarted());
    // A failed check ends the bench as the operator would, so that no stub
    // outlives the test.
    struct TEndBench {
        QProcess& Program;
        ~TEndBench() {
            if (Program.state() != QProcess::NotRunning) {
                Program.terminate();
                Program.waitForFinished(30000);
            }
        }
    } endBench{program};

    const auto readUntil = [&](const std::function<bool()>& done, int ms) {
        for (int waited = 0; waited < ms && !done(); waited += 100) {
            const std::vector<uint8_t> bytes = terminal.Read(1 << 16, 100);
            screen.Feed(std::string(bytes.begin(), bytes.end()));
        }
        return done();
    };
    const std::string counted = "… and 8 more: 6 running, 2 done";
    ASSERT_TRUE(readUntil([&] { return !screen.RowsWith(counted).empty(); }, 30000))
        << testing::PrintToString(screen.Rows());

    // 22 radios and the count fill 23 rows; the cursor waits on the last.
    EXPECT_EQ(screen.RowsWith(counted), std::vector<size_t>{22});
    EXPECT_EQ(screen.RowsWith(dir.Path() + "/radio").size(), 22u);
    for (int i = 28; i <= 30; ++i)
        EXPECT_EQ(screen.RowsWith("/radio" + std::to_string(i) + "-fail: ").size(), 1u) << i;
    EXPECT_LT(screen.RowsWith("-fail: ").back(), screen.RowsWith("-run: ").front());
    EXPECT_TRUE(screen.RowsWith("-done: ").empty());
    EXPECT_TRUE(screen.Scrolled().empty()) << testing::PrintToString(screen.Scrolled());

    SetSize(terminal, 40);
    screen.Resize(40);
    ::kill(static_cast<pid_t>(program.processId()), SIGWINCH);
    ASSERT_TRUE(
        readUntil([&] { return screen.RowsWith(dir.Path() + "/radio").size() == 30; }, 10000))
        << testing::PrintToString(screen.Rows());
    EXPECT_TRUE(screen.RowsWith("more:").empty());
    EXPECT_EQ(screen.RowsWith("/radio01-done ("), std::vector<size_t>{0}) << "ports' order";

    // Stopped as a whole, each radio's last line once; none lost to the top.
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000));
    readUntil([] { return false; }, 1000);
    std::vector<std::string> everyLine = screen.Scrolled();
    everyLine.insert(everyLine.end(), screen.Rows().begin(), screen.Rows().end());
    for (const std::string& port : ports) {
        size_t found = 0;
        for (const std::string& line : everyLine)
            found += line.starts_with(port + ":") || line.starts_with(port + " (");
        EXPECT_EQ(found, 1u) << port;
    }
    EXPECT_LE(screen.Scrolled().size(), ports.size());
    testing::Test::RecordProperty("scrolled_lines", static_cast<int>(screen.Scrolled().size()));
}

// Many updates and readouts in a row through the offscreen window and the real
// port component, the virtual radio on a pseudo-terminal, each with a fault
// drawn from a seed. After every run nothing may be left behind: the window is
// idle, the port free, no working folder, no descriptor or memory kept.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qt/QtMessagePump.h"
#include "qt/QtPortComponent.h"
#include "tests/soak/SoakOptions.h"
#include "tests/soak/SoakWindow.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/HistoryLock.h"
#include "tests/support/SilentListener.h"
#include "tests/support/UpdateLogEntries.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

enum TFault {
    sfNone,
    sfSilence,
    sfHangup,
    sfNoise,
    sfEcho,
    sfWrongSum,
    sfVerifyFailure,
    sfStop,
    sfStopInErasePause,
    sfTerminationSignal,
    sfPortHeld,
    sfTamperedSet,
    sfClosedOutput,  // brantwick-cli writing into a pipe nobody reads
    sfFifoLog,       // brantwick-cli with a FIFO where its update log goes
    sfFifoSettings,  // brantwick-cli given a FIFO as its settings file
    sfHistoryLocked, // another program holds the history's write lock over some runs
    sfDepotStalled,  // brantwick-cli with a depot that takes the connection and never answers
    sfDiskFull,      // brantwick-cli whose data folder's file system fills up mid-readout
    FaultKindCount
};

const char* FaultName(TFault fault) {
    static const char* const names[FaultKindCount] = {
        "none",           "silence",       "hang-up",
        "noise",          "echo",          "wrong sum",
        "verify failure", "Stop",          "Stop in erase pause",
        "SIGTERM",        "port held",     "tampered set",
        "closed output",  "FIFO log",      "FIFO settings",
        "history locked", "depot stalled", "disk full"};
    return names[fault];
}

// Frames the radio receives in a whole update of the soak's set and in a
// readout: a silence or a hang-up drawn below these always cuts the run short.
constexpr int UpdateFrames = 609;
constexpr int ReadoutFrames = 9;
// The readout frames up to the serial number's: the rate change and five
// queries. The boot-load and TPX versions after it are optional, so a radio
// that answers these and then falls silent is still read.
constexpr int ReadoutFramesToSerial = 6;
// Pairs of blocks in the loader image, so that a verify failure always lands.
constexpr int LoaderPairs = 8;
// Roughly how long a whole update of the soak's set takes; a Stop at a random
// moment is drawn within it.
constexpr int UpdateMilliseconds = 1500;
// Measured against the first run, not the run before, so slow growth adds up over the runs until
// it passes 20480 kB.
constexpr long RssAllowanceKilobytes = 20 * 1024;

// The steps whose status text the child's SIGTERM is aimed at, in order.
const char* const SignalSteps[] = {"Checking target radio", "Preparing to download",
                                   "Downloading Loader", "Downloading Application"};

const QString Finished = "Download finished.";
const QString Stopped = "Update stopped.";
// What an ending says of the radio's firmware, before the erase and after.
const QString NotChanged = " The radio's firmware was not changed.";
const QString MayBeHalfWritten =
    " The radio may be left without working firmware: update it again before it is used.";
bool SaysTheFirmwareState(const QString& text) {
    return text.endsWith(NotChanged) || text.endsWith(MayBeHalfWritten);
}
bool IsStopped(const QString& text) {
    return text == Stopped + NotChanged || text == Stopped + MayBeHalfWritten;
}
const QString PortRefused = "The COM port could not be opened.";
const QString PortInUseBox = "Selected COM port is in use or not available.";
// The box's second line names the device and why.
bool IsPortHeldBox(const QString& text) {
    return text.startsWith(PortInUseBox + "\n") && text.endsWith(": in use by another program");
}
const QString ReadoutFailedBox = "Communication error while retrieving version information.";
// A radio that hangs up mid-readout takes the line with it: the box says so.
const QString ReadoutCableLostBox = "Cable or radio disconnected while retrieving version "
                                    "information; reconnect and retrieve again.";

// Texts that name a step still under way: never what a run may end on.
bool NamesAStepUnderWay(const QString& status) {
    // Prefixes, as the texts go on with a detail or a count. "Downloading " takes in the loader
    // and the application, while "Download finished." does not start with it.
    for (const char* step : {"Extracting embedded files", "Checking target radio", "Downloading ",
                             "Erasing flash", "Preparing to download"})
        if (status.startsWith(step))
            return true;
    return false;
}

// One run of the sequence. Everything in it follows from the seed and the
// run number alone, so that a run can be replayed by itself.
struct TRunPlan {
    int Run = 0;
    TFault Fault = sfNone;
    bool Readout = false;
    int Number = 0;  // the frame, noise byte count or pair the fault is about
    int DelayMs = 0; // Stop's moment after Start, or after the pause began
    int SignalStep = 0;
    QString Serial;

    QStringList RadioOptions() const {
        QStringList options{"--boot", "1.3", "--serial", Serial};
        switch (Fault) {
        case sfSilence:
            return options << "--silent-after" << QString::number(Number);
        case sfHangup:
            return options << "--hangup-after" << QString::number(Number);
        case sfNoise:
            return options << "--noise" << QString::number(Number) << "--seed"
                           << QString::number(Run);
        case sfEcho:
            return options << "--echo";
        case sfWrongSum:
            return options << "--wrong-sum-at" << QString::number(Number);
        case sfVerifyFailure:
            return options << "--verify-fail-at" << QString::number(Number);
        case sfDiskFull:
            // A readout long enough for the disk to fill while it runs.
            return options << "--reply-delay-ms"
                           << "100";
        default:
            return options;
        }
    }

    std::string Describe() const {
        std::string text = FaultName(Fault);
        switch (Fault) {
        case sfSilence:
        case sfHangup:
            text += " after frame " + std::to_string(Number);
            break;
        case sfNoise:
            text += " of " + std::to_string(Number) + " bytes";
            break;
        case sfWrongSum:
        case sfVerifyFailure:
            text += " at pair " + std::to_string(Number);
            break;
        case sfStop:
        case sfStopInErasePause:
            text += " after " + std::to_string(DelayMs) + " ms";
            break;
        case sfTerminationSignal:
            text += std::string(" at \"") + SignalSteps[SignalStep] + "\"";
            break;
        case sfHistoryLocked:
            text += " for " + std::to_string(Number + 1) + " run" + (Number ? "s" : "");
            break;
        default:
            break;
        }
        return text + (Readout ? ", Retrieve" : ", Start");
    }
};

// Every round of FaultKindCount runs holds each fault once, in an order drawn
// from the seed; the details of a run come from the seed and its number.
TRunPlan PlanRun(uint32_t seed, int run) {
    const int round = (run - 1) / FaultKindCount;
    std::array<TFault, FaultKindCount> deck{};
    for (int i = 0; i < FaultKindCount; ++i)
        deck[size_t(i)] = TFault(i);
    std::seed_seq deckSeed{seed, uint32_t(round), 1u};
    std::mt19937 shuffler(deckSeed);
    for (int i = FaultKindCount - 1; i > 0; --i)
        std::swap(deck[size_t(i)], deck[shuffler() % uint32_t(i + 1)]);

    std::seed_seq runSeed{seed, uint32_t(run), 2u};
    std::mt19937 draw(runSeed);
    const auto below = [&](int bound) { return int(draw() % uint32_t(bound)); };
    TRunPlan plan;
    plan.Run = run;
    plan.Fault = deck[size_t((run - 1) % FaultKindCount)];
    switch (plan.Fault) {
    case sfNone:
    case sfSilence:
    case sfHangup:
    case sfNoise:
    case sfEcho:
    case sfPortHeld:
        plan.Readout = below(2) == 0;
        break;
    case sfHistoryLocked:
        plan.Readout = below(2) == 0;
        // The lock stays over this run and up to two after it, whatever they are.
        plan.Number = below(3);
        break;
    case sfClosedOutput:
    case sfFifoLog:
    case sfFifoSettings:
    case sfDepotStalled:
    case sfDiskFull:
        plan.Readout = true;
        break;
    default:
        break;
    }
    // The last frame (the end message, the rate change back) has no reply, so
    // neither a silence nor a hang-up there is anything the tool could see.
    const int frames = plan.Readout ? ReadoutFrames : UpdateFrames;
    switch (plan.Fault) {
    case sfSilence:
        plan.Number = below(frames - 1);
        break;
    case sfHangup:
        plan.Number = 1 + below(frames - 1);
        break;
    case sfNoise:
        plan.Number = 1 + below(8);
        break;
    case sfWrongSum:
    case sfVerifyFailure:
        plan.Number = 1 + below(LoaderPairs);
        break;
    case sfStop:
        plan.DelayMs = below(UpdateMilliseconds);
        break;
    case sfStopInErasePause:
        plan.DelayMs = below(500);
        break;
    case sfTerminationSignal:
        plan.SignalStep = below(int(std::size(SignalSteps)));
        break;
    default:
        break;
    }
    char serial[17];
    std::snprintf(serial, sizeof serial, "5A%06X%08X", unsigned(run) & 0xFFFFFF, unsigned(draw()));
    plan.Serial = serial;
    return plan;
}

// "5A0000070123ABCD" as the window shows it: "5A-00-00-07-01-23-AB-CD".
QString SerialAsShown(const QString& hex) {
    QStringList bytes;
    for (int i = 0; i < hex.size(); i += 2)
        bytes << hex.mid(i, 2).toUpper();
    return bytes.join('-');
}

// What the kernel shows as the target of an event descriptor. `Run` counts these separately and
// leaves them out of the list of kept descriptors.
constexpr char EventDescriptor[] = "anon_inode:[eventfd]";

// Open descriptors of this process, by number and what they point at, but
// the one that lists them.
std::map<int, std::string> OpenDescriptors() {
    // Listing the folder opens a descriptor that turns up in the listing. Its link reads with the
    // process number, not "self", so that is the form to compare with.
    const std::string listing = "/proc/" + std::to_string(getpid()) + "/fd";
    std::map<int, std::string> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (target.string() != listing)
            open[std::stoi(entry.path().filename().string())] = error ? "?" : target.string();
    }
    return open;
}

int EventDescriptors(const std::map<int, std::string>& open) {
    return int(std::count_if(open.begin(), open.end(),
                             [](const auto& entry) { return entry.second == EventDescriptor; }));
}

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The line looks like "VmRSS:    51200 kB": `substr(6)` cuts the label, and `stol` skips the
    // blanks and stops at the unit.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// A whole number field of the radio's report, or -1.
long long ReportNumber(const std::string& json, const std::string& key) {
    // In "frames_received": 609 the number starts after the key and four more characters: two
    // quotes, the colon and the blank. `stoll` stops at the first character that is no digit. The
    // blank after the colon must be there, or the key counts as missing.
    const size_t at = json.find("\"" + key + "\": ");
    return at == std::string::npos ? -1 : std::stoll(json.substr(at + key.size() + 4));
}

// What another program gets when it wants the port now.
bool PortIsFree(const QString& device) {
    // `O_NONBLOCK` keeps the open from waiting on the line, and `O_NOCTTY` keeps the
    // pseudo-terminal from becoming the soak's controlling terminal.
    const int fd = ::open(device.toUtf8().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Opening alone proves little, since a device can be opened twice; the lock, asked for without
    // waiting, is what another holder's lock would refuse. Closing the descriptor gives it up
    // again.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

std::vector<std::string> EntriesOf(const QString& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.toStdString()))
        names.push_back(entry.path().filename().string());
    return names;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// brantwick-cli as a script would start it, its standard output and error on
// `output`; its exit code, or -1 when it did not end within the time given
// (it is killed then).
// `errors` is its standard error when given, `input` the file it reads, and
// `whileRunning` is called every few milliseconds until it ends.
int RunCommandLine(const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, int output, int seconds,
                   int errors = -1, const char* input = "/dev/null",
                   const std::function<void()>& whileRunning = {}) {
    std::vector<std::string> argv = {CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& arg : argv)
        argp.push_back(arg.data());
    argp.push_back(nullptr);
    // The given names replace the soak's own values of them.
    std::vector<std::string> env = environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view name(*entry, std::strcspn(*entry, "="));
        if (std::none_of(environment.begin(), environment.end(), [&](const std::string& given) {
                return given.starts_with(std::string(name) + "=");
            }))
            env.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors >= 0 ? errors : output, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, CLI_PATH, &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        if (whileRunning)
            whileRunning();
        QThread::msleep(whileRunning ? 2 : 10);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fills the file system `file` is on, to the last byte it takes.
void FillUp(const std::string& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    static const char block[64 * 1024] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    while (::write(fd, block, 1) > 0) {
    }
    ::close(fd);
}

// A small tmpfs at `folder` for as long as it lives.
class TSmallFileSystem {
  public:
    explicit TSmallFileSystem(const std::string& folder) : m_Folder(folder) {
        std::filesystem::create_directories(folder);
        if (::mount("brantwick-soak", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=1m,mode=0700") != 0)
            Problem = std::strerror(errno);
    }
    ~TSmallFileSystem() {
        if (Problem.empty())
            ::umount2(m_Folder.c_str(), MNT_DETACH);
    }
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    std::string Problem; // why it could not be mounted
  private:
    std::string m_Folder;
};

// The virtual radio of one run, on the link the settings bind COM 1 to.
class TSoakRadio {
  public:
    TSoakRadio(const QDir& dir, const QStringList& options) : m_Dir(dir) {
        // What an earlier radio left goes first, so that `Saved` and `End` cannot hand back the
        // images or the report of a run before.
        QDir(m_Dir.filePath("saved")).removeRecursively();
        QFile::remove(m_Dir.filePath("report.json"));
        m_Process.start(VIRTUAL_RADIO_PATH,
                        QStringList{"--link", Link(), "--report", m_Dir.filePath("report.json"),
                                    "--save-dir", m_Dir.filePath("saved")} +
                            options);
        Started = m_Process.waitForStarted(5000);
        // The link of the previous radio may still be there: wait for this one's.
        const QString previous = QFile::symLinkTarget(Link());
        // Up to 200 looks, 10 ms apart, so about two seconds. A changed target is taken at once.
        // From the 22nd look, after some 210 ms, an unchanged one is taken too, because a new
        // pseudo-terminal can get the number of the one just closed.
        for (int i = 0; Started && i < 200; ++i) {
            m_Device = QFile::symLinkTarget(Link());
            if (!m_Device.isEmpty() && (m_Device != previous || i > 20))
                break;
            QThread::msleep(10);
        }
        // `Started` now means more than a running process: the link is there and leads to a
        // device. `Run` skips the exercise when it is false.
        Started = Started && !m_Device.isEmpty() && QFile::exists(m_Device);
    }
    ~TSoakRadio() { End(); }

    QString Link() const { return m_Dir.filePath("radio-port"); }
    bool Running() const { return m_Process.state() != QProcess::NotRunning; }
    // A radio that hangs up exits too.
    void WaitForExit() { m_Process.waitForFinished(5000); }

    // The saved image once it has `size` bytes: the radio writes it when the
    // end message arrives, which may be after the window let go of the port.
    std::string Saved(const QString& name, size_t size) {
        const QString path = m_Dir.filePath("saved/" + name);
        // Waits up to about five seconds for the size. What is there then is returned even if
        // short, so that the comparison shows the difference.
        for (int i = 0; i < 500 && size_t(QFileInfo(path).size()) < size; ++i)
            QThread::msleep(10);
        return ReadWhole(path);
    }

    // Ends the radio and returns its report.
    std::string End() {
        // SIGTERM first, then SIGKILL if five seconds were not enough. A second call, such as the
        // destructor's, finds the process ended and just reads the report again.
        if (Running()) {
            m_Process.terminate();
            if (!m_Process.waitForFinished(5000)) {
                m_Process.kill();
                m_Process.waitForFinished(5000);
            }
        }
        return ReadWhole(m_Dir.filePath("report.json"));
    }

    bool Started = false;

  private:
    QDir m_Dir;
    QProcess m_Process;
    QString m_Device;
};

// Counts of what the soak did and checked.
struct TTally {
    std::map<std::string, int> Faults;
    int Updates = 0;
    int Readouts = 0;
    int ChecksPassed = 0;
    int ChecksFailed = 0;
    int FailedRuns = 0;
    int SignalsMidUpdate = 0;
    int StopsMidUpdate = 0;
    long LargestRss = 0;
    int RecordsWaitBoxes = 0;
    std::string DiskFullSkipped; // why the disk-full runs could not fill a disk
};

class Soak : public testing::Test {
  protected:
    // Builds what the runs share: the folders, the settings, three firmware sets and, for each
    // set, a window with a port component of its own. The windows live through the whole sequence,
    // so trouble that one run leaves in them can show in the next.
    void SetUp() override {
        ASSERT_TRUE(m_Root.isValid());
        const QDir root(m_Root.path());
        for (const char* sub :
             {"tmp", "runtime", "radio", "short-pause", "long-pause", "tampered", "cli-data"})
            ASSERT_TRUE(root.mkpath(sub));
        QFile::setPermissions(root.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Temporary files of this process now land in a folder that should be empty between runs,
        // where `Run` looks for leftovers. `m_Root` was made earlier and so lies outside it.
        setenv("TMPDIR", root.filePath("tmp").toUtf8().constData(), 1);
        // Else Qt makes its runtime folder in TMPDIR.
        setenv("XDG_RUNTIME_DIR", root.filePath("runtime").toUtf8().constData(), 1);
        m_Settings = std::make_unique<TSettings>(root.filePath("brantwick.ini"));
        // The same path as `TSoakRadio::Link()` gives for the folder "radio"; if the two part,
        // COM1 no longer leads to the radio.
        m_Settings->SetValue("Ports/COM1", root.filePath("radio/radio-port"));

        // Radio type 1 pauses about a second after the loader; type 4 forty.
        TImageAttributes shortPause = ShortPauseAttributes(utApplication);
        TImageAttributes longPause = shortPause;
        longPause.Series = 0;
        WriteSet(root.filePath("short-pause"), shortPause);
        WriteSet(root.filePath("long-pause"), longPause);
        // One byte of the code changed after the set was made.
        WriteSet(root.filePath("tampered"), shortPause);
        std::string code = ReadWhole(root.filePath("tampered/CODE_2"));
        code[20] = code[20] == '0' ? '1' : '0';
        ASSERT_TRUE(WriteBytes(root.filePath("tampered/CODE_2").toStdString(), code));
        m_ShortResources = MakeDirectoryResourceStore(root.filePath("short-pause").toStdString());
        m_LongResources = MakeDirectoryResourceStore(root.filePath("long-pause").toStdString());
        m_TamperedResources = MakeDirectoryResourceStore(root.filePath("tampered").toStdString());
        m_TamperedPort = std::make_unique<TQtPortComponent>();
        m_ShortPort = std::make_unique<TQtPortComponent>();
        m_LongPort = std::make_unique<TQtPortComponent>();
        m_ShortPause =
            std::make_unique<TSoakWindow>(*m_ShortResources, *m_Settings, *m_ShortPort, m_Pump);
        m_LongPause =
            std::make_unique<TSoakWindow>(*m_LongResources, *m_Settings, *m_LongPort, m_Pump);
        m_Tampered = std::make_unique<TSoakWindow>(*m_TamperedResources, *m_Settings,
                                                   *m_TamperedPort, m_Pump);
        m_ShortPause->Show();
        m_LongPause->Show();
        m_Tampered->Show();
        // The first process Qt starts leaves descriptors it keeps for good.
        TSoakRadio warmUp(root.filePath("radio"), {});
        ASSERT_TRUE(warmUp.Started);
        QCoreApplication::processEvents();
    }

    // The windows were built on the stores, settings, ports and pump, so they go while those still
    // exist.
    void TearDown() override {
        m_ShortPause.reset();
        m_LongPause.reset();
        m_Tampered.reset();
    }

    void WriteSet(const QString& dir, const TImageAttributes& record) {
        ASSERT_TRUE(WriteFirmwareSet(dir.toStdString(), record, m_Images)) << dir.toStdString();
    }

    QDir Root() const { return QDir(m_Root.path()); }

    // One run; false when any of its checks failed (each is reported).
    bool Run(const TRunPlan& plan, TTally& tally);

    // The images of the soak: big enough that a download takes a while.
    struct TSoakImages : TTestImages {
        TSoakImages() {
            // 8 * 256 - 100 = 1948 bytes: seven full pairs of 256 and a part of the eighth, so
            // pair 8, the highest a plan can name, exists. `UpdateFrames` depends on the sizes of
            // both images and must change with them.
            appLoader = ImageData(LoaderPairs * 256 - 100, 0x11);
            appCode = ImageData(48 * 1024 + 77, 0x42);
        }
    };
    const TSoakImages m_Images;
    long m_FirstRss = -1;
    int m_FirstEventDescriptors = -1;
    // The most descriptors of the window's history file seen after a run.
    int m_HistoryDescriptors = 0;
    // How the run ended, for its line.
    QString m_Outcome;

  private:
    void Update(const TRunPlan& plan, TSoakWindow& window, TSoakRadio& radio,
                const std::function<void(bool, const std::string&)>& check, TTally& tally);
    void Readout(const TRunPlan& plan, TSoakRadio& radio,
                 const std::function<void(bool, const std::string&)>& check, TTally& tally);
    void TerminatedChild(const TRunPlan& plan, TSoakRadio& radio,
                         const std::function<void(bool, const std::string&)>& check, TTally& tally);
    void CommandLineReadout(const TRunPlan& plan, TSoakRadio& radio,
                            const std::function<void(bool, const std::string&)>& check);
    void StoreInTheWayReadout(const TRunPlan& plan,
                              const std::function<void(bool, const std::string&)>& check,
                              TTally& tally);

  protected:
    // A run's record, as every history must hold it once the faults are gone.
    struct TExpectedRecord {
        int Run;
        std::string Serial;  // as records carry it
        std::string Outcome; // the outcome name
        std::string DataHome;
    };
    // Outcomes by serial number in the history of `dataHome`; false when it
    // could not be read.
    bool HistoryOutcomes(const std::string& dataHome,
                         std::map<std::string, std::vector<std::string>>& outcomes,
                         std::string& said);
    // Every record expected so far is there, once, with its outcome. The
    // windows write from threads of their own: they are given a while.
    void CheckRecords(const std::function<void(bool, const std::string&)>& check);
    // The boxes since the last call; the one telling that records wait
    // belongs to a locked history and is counted, not judged.
    std::vector<TSoakBox> TakeBoxes(TSoakWindow& window, TTally& tally);
    void Expect(const TRunPlan& plan, const std::string& outcome, const std::string& dataHome) {
        m_Expected.push_back(
            {plan.Run, SerialAsShown(plan.Serial).toStdString(), outcome, dataHome});
    }
    std::string WindowDataHome() const { return std::getenv("XDG_DATA_HOME"); }

    std::vector<TExpectedRecord> m_Expected;
    std::unique_ptr<THistoryLock> m_HistoryLock;
    int m_LockLastRun = 0;

  private:
    QTemporaryDir m_Root{QDir::tempPath() + "/brantwick-soak.XXXXXX"};
    std::unique_ptr<TSettings> m_Settings;
    std::unique_ptr<TResourceStore> m_ShortResources;
    std::unique_ptr<TResourceStore> m_LongResources;
    std::unique_ptr<TResourceStore> m_TamperedResources;
    std::unique_ptr<TQtPortComponent> m_ShortPort;
    std::unique_ptr<TQtPortComponent> m_LongPort;
    std::unique_ptr<TQtPortComponent> m_TamperedPort;
    TQtMessagePump m_Pump;
    std::unique_ptr<TSoakWindow> m_ShortPause;
    std::unique_ptr<TSoakWindow> m_LongPause;
    std::unique_ptr<TSoakWindow> m_Tampered;
};

bool Soak::Run(const TRunPlan& plan, TTally& tally) {
    std::vector<std::string> failures;
    const auto check = [&](bool ok, const std::string& what) {
        ++(ok ? tally.ChecksPassed : tally.ChecksFailed);
        if (!ok)
            failures.push_back(what);
    };
    ++tally.Faults[FaultName(plan.Fault)];
    ++(plan.Readout ? tally.Readouts : tally.Updates);
    if (plan.Fault == sfHistoryLocked && !m_HistoryLock) {
        m_HistoryLock = std::make_unique<THistoryLock>(
            HOLD_HISTORY_LOCK_PATH, WindowDataHome() + "/Brantwick/brantwick-history.sqlite");
        check(m_HistoryLock->Held,
              "another program holds the history's lock: " + m_HistoryLock->Errors());
        m_LockLastRun = plan.Run + plan.Number;
    }
    const auto before = OpenDescriptors();
    const Clock::time_point start = Clock::now();
    TSoakWindow& window = plan.Fault == sfStopInErasePause ? *m_LongPause
                          : plan.Fault == sfTamperedSet    ? *m_Tampered
                                                           : *m_ShortPause;
    m_Outcome.clear();
    QString status;
    long long frames = -1;
    {
        TSoakRadio radio(Root().filePath("radio"), plan.RadioOptions());
        check(radio.Started, "the virtual radio started");
        if (radio.Started) {
            if (plan.Fault == sfTerminationSignal)
                TerminatedChild(plan, radio, check, tally);
            else if (plan.Fault == sfClosedOutput || plan.Fault == sfFifoLog ||
                     plan.Fault == sfFifoSettings)
                CommandLineReadout(plan, radio, check);
            else if (plan.Fault == sfDepotStalled || plan.Fault == sfDiskFull)
                StoreInTheWayReadout(plan, check, tally);
            else if (plan.Readout)
                Readout(plan, radio, check, tally);
            else
                Update(plan, window, radio, check, tally);
        }
        status = window.Status();
        if (plan.Readout)
            m_Outcome = "(readout) " + m_Outcome;
        else if (plan.Fault != sfTerminationSignal)
            m_Outcome = "\"" + status + "\"";

        check(!window.IsBusy(), "the window is idle");
        check(window.StartEnabled(), "Start is enabled");
        check(window.StartLabel() == "&Start",
              "Start is labelled Start, not " + window.StartLabel().toStdString());
        check(window.RetrieveEnabled(), "Retrieve is enabled");
        check(!NamesAStepUnderWay(status),
              "the status line names a step under way: " + status.toStdString());
        // A radio that hung up took its device with it.
        if (radio.Running())
            check(PortIsFree(radio.Link()), "another program can open and lock the port");
        check(!m_ShortPort->IsOpen() && !m_LongPort->IsOpen() && !m_TamperedPort->IsOpen(),
              "the port component is closed");
        const auto left = EntriesOf(Root().filePath("tmp"));
        check(left.empty(), "nothing left in TMPDIR, but: " + Joined(left));
        // Judge each run by what it left itself.
        for (const std::string& name : left)
            std::filesystem::remove_all(Root().filePath("tmp").toStdString() + "/" + name);
        frames = ReportNumber(radio.End(), "frames_received");
        if (plan.Fault == sfTamperedSet || plan.Fault == sfFifoSettings)
            check(frames == 0,
                  "nothing reached the radio, but " + std::to_string(frames) + " frames did");
    }
    // The window's readers of the history (the slots' health after a probe,
    // an unfinished update after a reading) hold a connection while they
    // run: a descriptor is kept only if it outlives them.
    // SQLite keeps the descriptor of a connection closed while another of
    // this process holds a lock on the file, and reuses it for the next
    // connection: the history file's descriptors may rise once, never run
    // after run.
    const std::string historyFile = WindowDataHome() + "/Brantwick/brantwick-history.sqlite";
    std::map<int, std::string> after;
    std::vector<std::string> leaked;
    int historyDescriptors = 0;
    const Clock::time_point settleBy = Clock::now() + std::chrono::seconds(5);
    do {
        QCoreApplication::processEvents();
        after = OpenDescriptors();
        leaked.clear();
        historyDescriptors = 0;
        std::vector<std::string> history;
        for (const auto& [fd, target] : after) {
            if (target.rfind(historyFile, 0) == 0)
                ++historyDescriptors;
            if (target != EventDescriptor && (!before.count(fd) || before.at(fd) != target))
                (target.rfind(historyFile, 0) == 0 ? history : leaked)
                    .push_back(std::to_string(fd) + " -> " + target);
        }
        if (m_HistoryDescriptors > 0 && historyDescriptors > m_HistoryDescriptors)
            leaked.insert(leaked.end(), history.begin(), history.end());
        if (!leaked.empty())
            QThread::msleep(20);
    } while (!leaked.empty() && Clock::now() < settleBy);
    m_HistoryDescriptors = std::max(m_HistoryDescriptors, historyDescriptors);
    check(leaked.empty(), "no descriptor kept, but: " + Joined(leaked));
    // Qt paints on a pool of threads that come and go, each with an event
    // descriptor of its own; the tool itself makes none.
    if (m_FirstEventDescriptors < 0)
        m_FirstEventDescriptors = EventDescriptors(before);
    check(EventDescriptors(after) <= m_FirstEventDescriptors + QThread::idealThreadCount(),
          std::to_string(EventDescriptors(after)) + " event descriptors, " +
              std::to_string(m_FirstEventDescriptors) + " before the first run");
    const long rss = ResidentKilobytes();
    if (m_FirstRss < 0)
        m_FirstRss = rss;
    tally.LargestRss = std::max(tally.LargestRss, rss);
    check(rss <= m_FirstRss + RssAllowanceKilobytes, "resident memory " + std::to_string(rss) +
                                                         " kB, first run's " +
                                                         std::to_string(m_FirstRss) + " kB");

    // Once the lock is gone every record held up by it is written.
    if (m_HistoryLock && plan.Run >= m_LockLastRun) {
        m_HistoryLock.reset();
        CheckRecords(check);
    }

    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("run %4d  %-44s %6.1f s %4lld frames  %s  %s\n", plan.Run, plan.Describe().c_str(),
                seconds, frames, failures.empty() ? "ok    " : "FAILED",
                m_Outcome.toStdString().c_str());
    std::fflush(stdout);
    if (failures.empty())
        return true;
    ++tally.FailedRuns;
    std::string list;
    for (const std::string& failure : failures)
        list += "\n  - " + failure;
    ADD_FAILURE() << "run " << plan.Run << " of seed " << SoakOptions.Seed << ", fault "
                  << plan.Describe() << list << "\nreplay: scripts/soak 1 --seed "
                  << SoakOptions.Seed << " --first " << plan.Run;
    return false;
}

void Soak::Update(const TRunPlan& plan, TSoakWindow& window, TSoakRadio& radio,
                  const std::function<void(bool, const std::string&)>& check, TTally& tally) {
    int held = -1;
    if (plan.Fault == sfPortHeld) {
        held = ::open(radio.Link().toUtf8().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        check(held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0, "the soak holds the port");
    }
    bool stopped = false;
    QTimer stopAtRandom;
    stopAtRandom.setSingleShot(true);
    QObject::connect(&stopAtRandom, &QTimer::timeout,
                     [&] { stopped = window.PressStopIfBusy() || stopped; });
    QTimer watchForPause;
    Clock::time_point pauseSeen{};
    QObject::connect(&watchForPause, &QTimer::timeout, [&] {
        if (pauseSeen == Clock::time_point{} && window.Status().startsWith("Erasing flash"))
            pauseSeen = Clock::now();
        if (pauseSeen != Clock::time_point{} &&
            Clock::now() - pauseSeen >= std::chrono::milliseconds(plan.DelayMs)) {
            watchForPause.stop();
            stopped = window.PressStopIfBusy() || stopped;
        }
    });
    if (plan.Fault == sfStop)
        stopAtRandom.start(plan.DelayMs);
    if (plan.Fault == sfStopInErasePause)
        watchForPause.start(5);

    window.PressStart();
    stopAtRandom.stop();
    watchForPause.stop();
    if (held >= 0)
        ::close(held);
    if (plan.Fault == sfHangup)
        radio.WaitForExit();

    const QString status = window.Status();
    const std::vector<TSoakBox> boxes = TakeBoxes(window, tally);
    if (status == Finished)
        Expect(plan, "success", WindowDataHome());
    const auto expect = [&](bool ok, const std::string& what) {
        check(ok, what + "; the status line says \"" + status.toStdString() + "\"");
    };
    switch (plan.Fault) {
    case sfNone:
        expect(status == Finished, "the update finished");
        break;
    case sfHistoryLocked:
        expect(status == Finished, "the update finished though the history is locked");
        break;
    case sfWrongSum:
        // The pair is resent four times and the radio never takes it back.
        expect(status.startsWith("Code download failed: checksum mismatch (") &&
                   status.contains(" after 4 resends. ") && SaysTheFirmwareState(status),
               "the update gave up after the resends");
        break;
    case sfSilence:
    case sfHangup:
    case sfVerifyFailure:
        expect(status != Finished && !IsStopped(status) && status != "Idle" &&
                   SaysTheFirmwareState(status),
               "the update failed and says why, and what became of the firmware");
        if (plan.Fault == sfVerifyFailure)
            expect(status.startsWith("Flash Verify failed at address: 0x"),
                   "the verify failure is named");
        break;
    case sfNoise:
    case sfEcho:
        expect(!IsStopped(status) && status != "Idle", "the update finished or says why not");
        break;
    case sfStop:
    case sfStopInErasePause:
        if (stopped)
            ++tally.StopsMidUpdate;
        expect(stopped ? IsStopped(status) : status == Finished,
               stopped ? "Stop ended the update" : "the update ended before Stop");
        if (plan.Fault == sfStopInErasePause) {
            expect(stopped, "Stop came during the erase pause");
            expect(status == Stopped + MayBeHalfWritten,
                   "a Stop in the erase pause says the radio may be half-written");
        }
        break;
    case sfPortHeld:
        expect(status == PortRefused, "the held port is refused");
        // The box's second line names the device and why.
        expect(boxes.size() == 1 && IsPortHeldBox(boxes[0].text), "the port box is shown");
        break;
    case sfTamperedSet:
        expect(boxes.size() == 1 && boxes[0].caption == "Embedded Files" &&
                   boxes[0].text.startsWith("The embedded firmware set does not match its "
                                            "digests, so nothing is sent: the code's SHA-256 is"),
               "the tampered set is refused by name");
        break;
    default:
        break;
    }
    if (plan.Fault != sfPortHeld && plan.Fault != sfHangup && plan.Fault != sfTamperedSet) {
        std::string texts;
        for (const TSoakBox& box : boxes)
            texts += " \"" + box.text.toStdString() + "\"";
        check(boxes.empty(), "no box during the update, but" + texts);
    }
    if (status == Finished) {
        const std::string loader =
            Difference(radio.Saved("image1.bin", AsSent(m_Images.appLoader).size()),
                       AsSent(m_Images.appLoader));
        const std::string code = Difference(
            radio.Saved("image2.bin", AsSent(m_Images.appCode).size()), AsSent(m_Images.appCode));
        check(loader.empty(), "the radio holds the loader: " + loader);
        check(code.empty(), "the radio holds the code: " + code);
    }
    if (plan.Fault == sfNone || plan.Fault == sfWrongSum) {
        const std::string report = radio.End();
        check(report.find("\"violations\": []") != std::string::npos,
              "the radio saw no protocol violation: " + report);
    }
}

void Soak::Readout(const TRunPlan& plan, TSoakRadio& radio,
                   const std::function<void(bool, const std::string&)>& check, TTally& tally) {
    TSoakWindow& window = *m_ShortPause;
    const QString statusBefore = window.Status();
    int held = -1;
    if (plan.Fault == sfPortHeld) {
        held = ::open(radio.Link().toUtf8().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        check(held >= 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0, "the soak holds the port");
    }
    window.PressRetrieve();
    if (held >= 0)
        ::close(held);
    if (plan.Fault == sfHangup)
        radio.WaitForExit();
    const std::vector<TSoakBox> boxes = TakeBoxes(window, tally);
    const bool read = boxes.empty() && window.SerialNumber() == SerialAsShown(plan.Serial);
    if (read)
        Expect(plan, "success", WindowDataHome());
    const bool failedBox = boxes.size() == 1 && boxes[0].text == ReadoutFailedBox;
    const std::string seen =
        "; shown: " + (boxes.empty() ? "serial " + window.SerialNumber().toStdString()
                                     : "box \"" + boxes[0].text.toStdString() + "\"");
    switch (plan.Fault) {
    case sfNone:
        check(read, "the readout shows this radio's serial number" + seen);
        break;
    case sfHistoryLocked:
        check(read,
              "the readout shows this radio's serial number though the history is locked" + seen);
        break;
    case sfSilence:
    case sfHangup: {
        // A hang-up takes the line with it, whatever was read before: the
        // operator reconnects and reads again. A silence after the serial
        // number leaves only the optional versions unread.
        if (plan.Fault == sfHangup)
            check(boxes.size() == 1 && boxes[0].text == ReadoutCableLostBox,
                  "the lost line's box is shown" + seen);
        else if (plan.Number >= ReadoutFramesToSerial)
            check(read, "the readout shows the serial number the radio gave" + seen);
        else
            check(failedBox, "the readout failure box is shown" + seen);
        break;
    }
    case sfNoise:
    case sfEcho:
        check(read || failedBox, "the readout shows the radio or says it failed" + seen);
        break;
    case sfPortHeld:
        check(boxes.size() == 1 && IsPortHeldBox(boxes[0].text), "the port box is shown" + seen);
        break;
    default:
        break;
    }
    m_Outcome = read            ? "serial " + window.SerialNumber()
                : boxes.empty() ? "nothing read, no box"
                                : "box \"" + boxes[0].text + "\"";
    check(window.Status() == statusBefore, "a readout leaves the status line alone");
    if (plan.Fault == sfNone) {
        const std::string report = radio.End();
        check(report.find("\"violations\": []") != std::string::npos,
              "the radio saw no protocol violation: " + report);
    }
}

// The window in a program of its own, killed with SIGTERM mid-update.
void Soak::TerminatedChild(const TRunPlan& plan, TSoakRadio& radio,
                           const std::function<void(bool, const std::string&)>& check,
                           TTally& tally) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TMPDIR", Root().filePath("tmp"));
    environment.insert("XDG_RUNTIME_DIR", Root().filePath("runtime"));
    child.setProcessEnvironment(environment);
    // The offscreen platform's complaints would drown the soak's lines.
    const QString errors = Root().filePath("radio/program-errors.txt");
    child.setStandardErrorFile(errors);
    child.start(SOAK_CHILD_PATH, {"--settings", Root().filePath("brantwick.ini"), "--firmware",
                                  Root().filePath("short-pause")});
    check(child.waitForStarted(5000), "the window program started");

    // Each status line is "status <text>"; the last, on the way out, "final <text>".
    bool signalled = false;
    bool midUpdate = false;
    QString final;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(90);
    while (child.state() != QProcess::NotRunning && Clock::now() < deadline) {
        if (!child.canReadLine() && !child.waitForReadyRead(100))
            continue;
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).chopped(1);
            if (line.startsWith("final "))
                final = line.mid(6);
            if (signalled || !line.startsWith("status "))
                continue;
            const QString text = line.mid(7);
            int step = -1;
            for (int i = 0; i < int(std::size(SignalSteps)); ++i)
                if (text.startsWith(SignalSteps[i]))
                    step = i;
            if (step >= plan.SignalStep || text == Finished || text.startsWith("Flash") ||
                text.startsWith("Communication")) {
                midUpdate = step >= plan.SignalStep;
                ::kill(pid_t(child.processId()), SIGTERM);
                signalled = true;
            }
        }
    }
    if (child.state() != QProcess::NotRunning) {
        check(false, "the window program ended after SIGTERM");
        child.kill();
    }
    child.waitForFinished(5000);
    while (child.canReadLine()) {
        const QString line = QString::fromUtf8(child.readLine()).chopped(1);
        if (line.startsWith("final "))
            final = line.mid(6);
    }
    if (midUpdate)
        ++tally.SignalsMidUpdate;
    check(signalled, "SIGTERM was sent");
    check(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
          "the window program exited normally with 0, not status " +
              std::to_string(child.exitCode()) + "; it wrote:\n" + ReadWhole(errors));
    m_Outcome = QString("(program) SIGTERM %1, \"%2\"")
                    .arg(midUpdate ? "mid-update" : "after the end", final);
    if (final == Finished)
        Expect(plan, "success", WindowDataHome());
    check(midUpdate ? IsStopped(final) : final == Finished,
          "the window program ended on \"" + final.toStdString() + "\"");
    check(radio.Running() && PortIsFree(radio.Link()), "the killed program's port is free");
}

// A readout by brantwick-cli with its output or its files in the way: it ends
// on its own within seconds, says what was wrong, and keeps its log whole.
void Soak::CommandLineReadout(const TRunPlan& plan, TSoakRadio& radio,
                              const std::function<void(bool, const std::string&)>& check) {
    const QDir root = Root();
    const std::string logDir = root.filePath("cli-data/Brantwick").toStdString();
    const std::string logPath = logDir + "/brantwick-update.log";
    std::filesystem::create_directories(logDir);
    std::string settings = root.filePath("brantwick.ini").toStdString();
    const size_t entriesBefore = ParseLogEntries(ReadTextFile(logPath)).size();
    if (plan.Fault == sfFifoLog) {
        std::filesystem::remove(logPath);
        check(::mkfifo(logPath.c_str(), 0600) == 0, "a FIFO lies where the log goes");
    }
    if (plan.Fault == sfFifoSettings) {
        settings = root.filePath("radio/settings-fifo").toStdString();
        std::filesystem::remove(settings);
        check(::mkfifo(settings.c_str(), 0600) == 0, "a FIFO is given as settings file");
    }
    int pipeEnds[2] = {-1, -1};
    int output = -1;
    const std::string outputPath = root.filePath("radio/cli-output.txt").toStdString();
    if (plan.Fault == sfClosedOutput) {
        check(::pipe2(pipeEnds, O_CLOEXEC) == 0, "a pipe for the output");
        ::close(pipeEnds[0]); // nobody reads: every write fails with EPIPE
        output = pipeEnds[1];
    } else {
        output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    const int code =
        RunCommandLine({"versions", "--json", "--port", "COM1", "--settings", settings},
                       {"TMPDIR=" + root.filePath("tmp").toStdString(),
                        "XDG_DATA_HOME=" + root.filePath("cli-data").toStdString(),
                        "XDG_CONFIG_HOME=" + root.filePath("cli-config").toStdString()},
                       output, 30);
    ::close(output);
    const std::string said = plan.Fault == sfClosedOutput ? "" : ReadTextFile(outputPath);
    m_Outcome = QString("(command line) exit %1").arg(code);
    const auto expect = [&](bool ok, const std::string& what) {
        check(ok, what + "; exit " + std::to_string(code) + ", it said:\n" + said);
    };
    switch (plan.Fault) {
    case sfClosedOutput: {
        const std::vector<TLogEntry> entries = ParseLogEntries(ReadTextFile(logPath));
        expect(code == 1, "a result nobody could read ends with exit code 1");
        expect(entries.size() == entriesBefore + 1 && entries.back().Complete &&
                   entries.back().Field("outcome") == "success",
               "the log holds the readout whole, read");
        Expect(plan, "success", root.filePath("cli-data").toStdString());
        break;
    }
    case sfFifoLog: {
        expect(code == 0, "the readout succeeds without its log");
        Expect(plan, "success", root.filePath("cli-data").toStdString());
        expect(said.find("brantwick-update.log: not a regular file") != std::string::npos,
               "the FIFO is named");
        struct stat info {};
        check(::lstat(logPath.c_str(), &info) == 0 && S_ISFIFO(info.st_mode),
              "the FIFO is left as it was");
        std::filesystem::remove(logPath);
        break;
    }
    case sfFifoSettings:
        expect(code == 4, "a FIFO as settings file is refused as unusable");
        expect(said.find("settings-fifo") != std::string::npos, "the file is named");
        std::filesystem::remove(settings);
        break;
    default:
        break;
    }
    check(radio.Running() && PortIsFree(radio.Link()), "the port is free after the command");
}

std::vector<TSoakBox> Soak::TakeBoxes(TSoakWindow& window, TTally& tally) {
    std::vector<TSoakBox> boxes = window.TakeBoxes();
    const auto waiting = [](const TSoakBox& box) { return box.text.contains("records wait"); };
    tally.RecordsWaitBoxes += int(std::count_if(boxes.begin(), boxes.end(), waiting));
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), waiting), boxes.end());
    return boxes;
}

bool Soak::HistoryOutcomes(const std::string& dataHome,
                           std::map<std::string, std::vector<std::string>>& outcomes,
                           std::string& said) {
    const QDir root = Root();
    const std::string outPath = root.filePath("radio/history.json").toStdString();
    const std::string errPath = root.filePath("radio/history-errors.txt").toStdString();
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int code = RunCommandLine(
        {"history", "--json", "--settings", root.filePath("brantwick.ini").toStdString()},
        {"TMPDIR=" + root.filePath("tmp").toStdString(), "XDG_DATA_HOME=" + dataHome,
         "XDG_CONFIG_HOME=" + root.filePath("cli-config").toStdString()},
        out, 30, err);
    ::close(out);
    ::close(err);
    said = "exit " + std::to_string(code) + ": " + ReadTextFile(errPath);
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadTextFile(outPath)), &error);
    if (code != 0 || error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    outcomes.clear();
    for (const QJsonValue& value : document.array())
        outcomes[value.toObject()["serialNumber"].toString().toStdString()].push_back(
            value.toObject()["outcome"].toString().toStdString());
    return true;
}

void Soak::CheckRecords(const std::function<void(bool, const std::string&)>& check) {
    std::map<std::string, std::vector<const TExpectedRecord*>> byHome;
    for (const TExpectedRecord& expected : m_Expected)
        byHome[expected.DataHome].push_back(&expected);
    for (const auto& [home, expectedHere] : byHome) {
        std::map<std::string, std::vector<std::string>> outcomes;
        std::string said;
        const auto missing = [&] {
            return std::count_if(expectedHere.begin(), expectedHere.end(), [&](auto* expected) {
                return outcomes[expected->Serial].empty();
            });
        };
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        bool read = false;
        do {
            read = HistoryOutcomes(home, outcomes, said);
            if (read && missing() == 0)
                break;
            QCoreApplication::processEvents();
            QThread::msleep(200);
        } while (Clock::now() < deadline);
        check(read, "the history in " + home + " can be read; " + said);
        for (const TExpectedRecord* expected : expectedHere) {
            const std::vector<std::string>& found = outcomes[expected->Serial];
            check(found == std::vector<std::string>{expected->Outcome},
                  "run " + std::to_string(expected->Run) + "'s record (" + expected->Serial +
                      ") is kept once as " + expected->Outcome + ", but as [" + Joined(found) +
                      "]");
        }
    }
}

// A readout by brantwick-cli whose records meet a depot that never answers,
// or a data folder that fills up while it runs: it ends on its own, and its
// record is kept with the outcome it reported.
void Soak::StoreInTheWayReadout(const TRunPlan& plan,
                                const std::function<void(bool, const std::string&)>& check,
                                TTally& tally) {
    const QDir root = Root();
    std::string dataHome = root.filePath("cli-data").toStdString();
    std::string settings = root.filePath("brantwick.ini").toStdString();
    std::unique_ptr<TSilentListener> depot;
    std::unique_ptr<TSmallFileSystem> small;
    if (plan.Fault == sfDepotStalled) {
        depot = std::make_unique<TSilentListener>();
        check(depot->Port > 0, "a depot that never answers listens");
        settings = root.filePath("radio/stalled-depot.ini").toStdString();
        std::ofstream(settings) << ReadWhole(root.filePath("brantwick.ini"))
                                << "\n[History]\nDatabase=postgresql://technician@127.0.0.1:"
                                << depot->Port << "/depot?connect_timeout=0\n";
    } else {
        dataHome = root.filePath("full-data").toStdString();
        small = std::make_unique<TSmallFileSystem>(dataHome);
        if (!small->Problem.empty()) {
            tally.DiskFullSkipped = "a tmpfs cannot be mounted here: " + small->Problem;
            m_Outcome = QString::fromStdString("(skipped: " + tally.DiskFullSkipped + ")");
            return;
        }
    }
    const std::string history = dataHome + "/Brantwick/brantwick-history.sqlite";
    bool filled = false;
    const auto fillOnceBegun = [&] {
        if (!filled && std::filesystem::exists(history)) {
            FillUp(dataHome + "/filler");
            filled = true;
        }
    };
    const std::string outPath = root.filePath("radio/cli-output.json").toStdString();
    const std::string errPath = root.filePath("radio/cli-errors.txt").toStdString();
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const Clock::time_point start = Clock::now();
    const int code =
        RunCommandLine({"versions", "--json", "--port", "COM1", "--settings", settings},
                       {"TMPDIR=" + root.filePath("tmp").toStdString(), "XDG_DATA_HOME=" + dataHome,
                        "XDG_CONFIG_HOME=" + root.filePath("cli-config").toStdString()},
                       out, 30, err, "/dev/null",
                       plan.Fault == sfDiskFull ? std::function<void()>(fillOnceBegun) : nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(out);
    ::close(err);
    const QJsonObject result =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadTextFile(outPath))).object();
    const std::string outcome = result["outcome"].toString().toStdString();
    const std::string said = ReadTextFile(errPath);
    m_Outcome =
        QString("(command line) exit %1, %2").arg(code).arg(QString::fromStdString(outcome));
    const auto expect = [&](bool ok, const std::string& what) {
        check(ok, what + "; exit " + std::to_string(code) + ", it said:\n" + said);
    };
    expect(code >= 0, "it ended on its own within 30 s");
    expect(result["serialNumber"].toString() == SerialAsShown(plan.Serial),
           "it read the radio and said so on standard output");
    if (plan.Fault == sfDepotStalled) {
        expect(seconds < 10, "it ended within seconds, not " + std::to_string(seconds));
        if (!outcome.empty())
            Expect(plan, outcome, dataHome);
        return;
    }
    check(filled, "the disk filled up during the readout");
    std::filesystem::remove(dataHome + "/filler");
    std::map<std::string, std::vector<std::string>> outcomes;
    std::string read;
    check(HistoryOutcomes(dataHome, outcomes, read),
          "the history can be read with room again; " + read);
    const std::vector<std::string>& found = outcomes[SerialAsShown(plan.Serial).toStdString()];
    check(found == std::vector<std::string>{outcome}, "the record is kept once as " + outcome +
                                                          " with room again, but as [" +
                                                          Joined(found) + "]");
}

TEST_F(Soak, NothingIsLostOverManyRuns) {
    TTally tally;
    const Clock::time_point start = Clock::now();
    const int last = SoakOptions.First + SoakOptions.Runs - 1;
    std::printf("soak: runs %d to %d of seed %u\n", SoakOptions.First, last, SoakOptions.Seed);
    for (int run = SoakOptions.First; run <= last; ++run)
        Run(PlanRun(SoakOptions.Seed, run), tally);
    // No fault is left: every record must be there.
    m_HistoryLock.reset();
    std::vector<std::string> lost;
    CheckRecords([&](bool ok, const std::string& what) {
        ++(ok ? tally.ChecksPassed : tally.ChecksFailed);
        if (!ok)
            lost.push_back(what);
    });
    for (const std::string& what : lost)
        ADD_FAILURE() << "after the last run: " << what;

    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("\nsoak summary (seed %u)\n", SoakOptions.Seed);
    std::printf("  runs: %d (%d updates, %d readouts), %d failed\n", SoakOptions.Runs,
                tally.Updates, tally.Readouts, tally.FailedRuns);
    for (int fault = 0; fault < FaultKindCount; ++fault)
        std::printf("    %-22s %d\n", FaultName(TFault(fault)),
                    tally.Faults[FaultName(TFault(fault))]);
    std::printf("  Stop pressed mid-update: %d; SIGTERM sent mid-update: %d\n",
                tally.StopsMidUpdate, tally.SignalsMidUpdate);
    std::printf("  records kept as their runs ended: %zu checked; \"records wait\" boxes: %d\n",
                m_Expected.size(), tally.RecordsWaitBoxes);
    if (!tally.DiskFullSkipped.empty())
        std::printf("  disk full runs skipped: %s\n", tally.DiskFullSkipped.c_str());
    std::printf("  seconds: %.1f\n", seconds);
    std::printf("  resident memory: %ld kB after the first run, at most %ld kB\n", m_FirstRss,
                tally.LargestRss);
    std::printf("  \"nothing lost\" checks: %d passed, %d failed\n", tally.ChecksPassed,
                tally.ChecksFailed);
    std::fflush(stdout);
}

} // namespace

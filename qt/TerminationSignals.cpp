#include "qt/TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int HandledSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the loop; -1 while no object is installed.
volatile sig_atomic_t WriteEnd = -1;

extern "C" void NoteSignal(int signal) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up; dropping this byte loses nothing
    // that matters, since every signal here means the same: end.
    [[maybe_unused]] const ssize_t written = ::write(WriteEnd, &number, 1);
    errno = savedErrno;
}

} // namespace

TTerminationSignals::TTerminationSignals() {
    if (WriteEnd != -1)
        throw std::logic_error("termination signals are already being handled");
    if (::pipe2(m_Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot create the pipe for termination signals");
    WriteEnd = m_Pipe[1];
    m_Notifier = new QSocketNotifier(m_Pipe[0], QSocketNotifier::Read, this);
    connect(m_Notifier, &QSocketNotifier::activated, this, [this] { ReadPending(); });

    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls: a signal must not make a port read or a file
    // write elsewhere fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(HandledSignals); ++i)
        ::sigaction(HandledSignals[i], &action, &m_Previous[i]);
}

TTerminationSignals::~TTerminationSignals() {
    for (size_t i = 0; i < std::size(HandledSignals); ++i)
        ::sigaction(HandledSignals[i], &m_Previous[i], nullptr);
    WriteEnd = -1;
    delete m_Notifier;
    ::close(m_Pipe[0]);
    ::close(m_Pipe[1]);
}

void TTerminationSignals::ReadPending() {
    unsigned char numbers[16];
    ssize_t got = 0;
    while ((got = ::read(m_Pipe[0], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < got; ++i)
            if (OnSignal)
                OnSignal(numbers[i]);
}

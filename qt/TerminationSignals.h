#pragma once
#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP turned into a call on the event loop, so that a
// killed tool can close its port and remove its working files before it ends.
// The handler itself only writes the signal number into a pipe (the one thing
// a handler may safely do); the loop reads it and calls OnSignal. One object at
// a time; the previous dispositions come back when it is destroyed.
class TTerminationSignals final : public QObject {
  public:
    TTerminationSignals();
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // Called on the event loop's thread with the signal's number, once per
    // signal received.
    std::function<void(int signal)> OnSignal;

  private:
    void ReadPending();

    int m_Pipe[2] = {-1, -1};
    QSocketNotifier* m_Notifier = nullptr;
    struct sigaction m_Previous[3] = {};
};

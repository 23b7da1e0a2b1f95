#pragma once
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "multiradio/AutoStartPolicy.h"
#include "multiradio/RadioBench.h"

// The hands-free bench's processes: after the bench's Start, each slot that
// is not updating gets a `versions` process at most every two seconds, and
// a radio that TAutoStartPolicy has not met gets an `update` process of its
// own with the password given at Start. The polls send version queries on
// lines where no update runs; nothing here runs unless the settings ask.
class TAutoStartBench final : public QObject {
    Q_OBJECT
  public:
    explicit TAutoStartBench(bool enabled, QObject* parent = nullptr);
    // Forgets the password; a process still running is stopped as
    // TBenchRadio's destructor stops it.
    ~TAutoStartBench() override;
    TAutoStartBench(const TAutoStartBench&) = delete;
    TAutoStartBench& operator=(const TAutoStartBench&) = delete;

    bool Enabled() const { return m_Policy.Enabled(); }
    // `bench` has just started updating every slot, with `password`; the
    // slots are its radios, in its order. The password is kept, in this
    // process's memory only, until End, and goes to the update processes'
    // standard input as the bench's Start gives it. Nothing happens while
    // hands-free is off.
    void Begin(TRadioBench& bench, const std::string& password);
    // Nothing more is polled or started, the password is wiped, and the
    // running processes are stopped; Ended follows once they have all ended.
    void End();
    // From Begin until Ended.
    bool Active() const;

    TAutoStartSlot State(size_t slot) const { return m_Policy.State(slot); }

  signals:
    // An update it started by itself on `slot`; the radio lives until that
    // slot's next update or until this object goes.
    void UpdateStarted(size_t slot, TBenchRadio* radio);
    void SlotChanged(size_t slot, TAutoStartSlot state);
    // A poll of `slot` has ended, whatever it found.
    void SlotPolled(size_t slot);
    // After End, every process it started has ended.
    void Ended();

  private:
    void Poll();
    void Watch(size_t slot, TBenchRadio& update);
    void PollAnswered(size_t slot, TBenchRadio* poll);
    void StartUpdate(size_t slot);
    void Show(size_t slot, TAutoStartSlot before);
    bool ProcessesRunning() const;
    void EndedWhenIdle(bool fromEnd = false);
    void ForgetPassword();

    struct TSlot {
        TPortChoice Port;
        // Replaced only once ended, as the bench replaces its radios.
        std::unique_ptr<TBenchRadio> Update;
        TBenchRadio* Poll = nullptr;
        // The serial number the running poll read.
        std::optional<std::string> PollSerial;
    };

    TAutoStartPolicy m_Policy;
    TBenchCommand m_Command;
    // Handed on as it is held: a conversion would leave an unwiped copy.
    std::optional<std::string> m_Password;
    std::vector<TSlot> m_Slots;
    QTimer m_Ticks;
    bool m_Ending = false;
};

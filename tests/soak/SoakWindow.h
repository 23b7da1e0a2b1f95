#pragma once
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ScriptedDialogs.h"

class QWidget;
class TAssembly;
class TMainWindow;
class TMessagePump;
class TPortComponent;
class TResourceStore;
class TSettings;

struct TSoakBox {
    QString text;
    QString caption;
};

// The one place the soak touches the window's insides: which buttons it
// presses, how it answers the password dialog and records boxes, and what it
// reads back. Everything else in the soak goes through this class.
class TSoakWindow {
  public:
    TSoakWindow(TResourceStore& resources, TSettings& settings, TPortComponent& port,
                TMessagePump& pump);
    ~TSoakWindow();
    TSoakWindow(const TSoakWindow&) = delete;
    TSoakWindow& operator=(const TSoakWindow&) = delete;

    void Show();
    // Start with the factory password typed and OK pressed; returns when the
    // update has ended, whichever way.
    void PressStart();
    // Only while an update runs: else the same button would start another.
    bool PressStopIfBusy();
    // Returns when the readout has ended.
    void PressRetrieve();
    // A termination signal as the program handles it.
    void EndOnTerminationSignal();

    bool IsBusy() const;
    bool StartEnabled() const;
    QString StartLabel() const;
    bool RetrieveEnabled() const;
    QString Status() const;
    QString SerialNumber() const;
    // The boxes shown since the last call.
    std::vector<TSoakBox> TakeBoxes();

  private:
    // The window's hooks are shared by every window: point them here first.
    void Answer();

    TScriptedDialogs m_Dialogs;
    std::unique_ptr<TAssembly> m_Assembly;
    std::unique_ptr<TMainWindow> m_Form;
    std::vector<TSoakBox> m_Boxes;
};

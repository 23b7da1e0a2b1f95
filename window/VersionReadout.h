#pragma once
#include <QString>
#include <chrono>
#include <string>

#include "images/ImageAttributes.h"
#include "link/RadioQueries.h"
#include "session/SessionRecorder.h"

#include "window/VersionPanel.h"

TVersionLabelTexts FormatVersionLabels(const TVersionBlock& block, RadioType radioType);
TVersionLabelTexts FormatVersionLabels(const std::vector<TVersionLine>& lines);

// Keeps the version panel on the radio the session is talking to: cleared
// (by the window) once an update runs, filled from its reading before the download and
// again after it, and cleared when the operator picks another port than the
// one the values came from.
class TVersionPanelRecorder final : public TSessionRecorder {
  public:
    explicit TVersionPanelRecorder(TVersionPanel& panel) : m_Panel(panel) {}

    void Began(const TSessionRecord& record) override;
    void RadioIdentified(const TSessionRecord& record, bool afterUpdate) override;
    void Step(const TStepEvent&) override {}
    void Stopped() override {}
    void Ended(const TSessionRecord& record) override;

    // The operator chose `port`: values read on another port go.
    void PortChosen(const std::string& port);
    void Clear();

  private:
    TVersionPanel& m_Panel;
    // The port the panel's values were read on; empty while it shows none.
    std::string m_ReadPort;
};

// "Read on COM3 at 17:02:03, before the update."
QString VersionReadingText(const std::string& port, std::chrono::system_clock::time_point at,
                           const QString& when);

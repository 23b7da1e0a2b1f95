#pragma once
#include <QString>
#include <chrono>
#include <memory>
#include <string>

#include "images/ImageAttributes.h"
#include "link/RadioQueries.h"
#include "session/SessionRecorder.h"

#include "window/UnfinishedUpdateLookup.h"
#include "window/VersionPanel.h"

TVersionLabelTexts FormatVersionLabels(const TVersionBlock& block, RadioType radioType);
TVersionLabelTexts FormatVersionLabels(const std::vector<TVersionLine>& lines);

// Keeps the version panel on the radio the session is talking to: cleared
// (by the window) once an update runs, filled from its reading before the download and
// again after it, and cleared when the operator picks another port than the
// one the values came from. With a history to ask, a radio whose last update
// may have left it half-written is recalled beside its reading.
class TVersionPanelRecorder final : public TSessionRecorder {
  public:
    explicit TVersionPanelRecorder(TVersionPanel& panel) : m_Panel(panel) {}

    // Where the radios read are looked up: this station's history file and
    // the depot's URI (empty: none).
    void RecallFrom(const QString& historyFile, const QString& depotUri);

    void Began(const TSessionRecord& record) override;
    void RadioIdentified(const TSessionRecord& record, bool afterUpdate) override;
    void Step(const TStepEvent&) override {}
    void Stopped() override {}
    void Ended(const TSessionRecord& record) override;

    // The operator chose `port`: values read on another port go.
    void PortChosen(const std::string& port);
    void Clear();

  private:
    void ShowReading();

    TVersionPanel& m_Panel;
    // The port the panel's values were read on; empty while it shows none.
    std::string m_ReadPort;
    // The reading's own words, and what the history recalls of the radio.
    QString m_Reading;
    QString m_Recalled;
    // Grows with every reading, so a late answer about an older one is dropped.
    int m_Readings = 0;
    std::unique_ptr<TUnfinishedUpdateLookup> m_Lookup;
};

// What a bench child's note recalls of its radio's last update, in the
// operator's language; empty for any other step.
QString RecalledUpdateText(const TStepEvent& event);

// "Read on COM3 at 17:02:03, before the update."
QString VersionReadingText(const std::string& port, std::chrono::system_clock::time_point at,
                           const QString& when);

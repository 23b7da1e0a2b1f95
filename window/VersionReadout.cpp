#include "window/VersionReadout.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include "history/HistoryTexts.h"
#include "history/UnfinishedUpdate.h"
#include "qt/Translations.h"
#include "session/VersionText.h"

namespace {

QString Blank() {
    // Uses the panel's translation context, so a cleared value reads the same as one never filled.
    return QCoreApplication::translate("TVersionPanel", "<Blank>");
}

} // namespace

TVersionLabelTexts FormatVersionLabels(const std::vector<TVersionLine>& lines) {
    const auto text = [&](size_t i) {
        return i < lines.size()
                   ? QString::fromStdString(ComposeText(lines[i].Value, OperatorTextTranslator()))
                   : Blank();
    };
    return {text(0), text(1), text(2), text(3), text(4), text(5), text(6)};
}

TVersionLabelTexts FormatVersionLabels(const TVersionBlock& block, RadioType radioType) {
    return FormatVersionLabels(FormatVersionLines(block, radioType));
}

QString VersionReadingText(const std::string& port, std::chrono::system_clock::time_point at,
                           const QString& when) {
    // Gives local time, so the sentence shows the operator's own clock.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
    return QCoreApplication::translate("VersionReadout", "Read on %1 at %2%3.")
        .arg(QString::fromStdString(port), time.toString("HH:mm:ss"), when);
}

QString RecalledUpdateText(const TStepEvent& event) {
    if (event.Step != tsNote || event.Text.Id != TTextId(otLastUpdateUnfinished))
        return {};
    return QString::fromStdString(ComposeText(event.Text, OperatorTextTranslator()));
}

void TVersionPanelRecorder::Began(const TSessionRecord& /*record*/) {
    // Nothing goes yet: the password may still be refused. The window
    // clears the panel once the update runs.
}

void TVersionPanelRecorder::RecallFrom(const QString& historyFile, const QString& depotUri) {
    m_Lookup = std::make_unique<TUnfinishedUpdateLookup>(historyFile, depotUri);
}

void TVersionPanelRecorder::RadioIdentified(const TSessionRecord& record, bool afterUpdate) {
    const bool update = record.Kind == skUpdate;
    m_ReadPort = record.Port;
    m_Recalled.clear();
    const int reading = ++m_Readings;
    m_Panel.ShowVersions(
        FormatVersionLabels(afterUpdate ? record.VersionsAfter : record.VersionsBefore),
        VersionReadingText(
            record.Port, std::chrono::system_clock::now(),
            !update       ? QString()
            : afterUpdate ? QCoreApplication::translate("VersionReadout", ", after the update")
                          : QCoreApplication::translate("VersionReadout", ", before the update")));
    m_Reading = m_Panel.Reading();
    // After an update the radio holds what it was just given.
    const std::string serial = record.SerialNumber();
    if (afterUpdate || !m_Lookup || serial.empty())
        return;
    const auto startedAt = record.StartedAt;
    m_Lookup->Ask(serial, [this, reading, startedAt](const std::optional<THistoryRecord>& found) {
        // Only the update before this reading's session speaks of the radio
        // as it was found.
        if (reading != m_Readings || !found || found->Record.StartedAt >= startedAt)
            return;
        m_Recalled = QString::fromStdString(
            ComposeText(UnfinishedUpdateNotice(*found), OperatorTextTranslator()));
        ShowReading();
    });
}

void TVersionPanelRecorder::ShowReading() {
    m_Panel.ShowReading(m_Recalled.isEmpty() ? m_Reading : m_Reading + " " + m_Recalled);
}

void TVersionPanelRecorder::Ended(const TSessionRecord& record) {
    if (record.AfterReading.Empty() || record.VersionsBefore.empty())
        return;
    // Still the values from before: say so rather than let them pass for new.
    // The update went through, so nothing is left to recall.
    m_Recalled.clear();
    ++m_Readings;
    m_Reading = m_Reading.chopped(1) + "; " +
                QString::fromStdString(ComposeText(record.AfterReading, OperatorTextTranslator())) +
                ".";
    ShowReading();
}

void TVersionPanelRecorder::PortChosen(const std::string& port) {
    // An empty m_ReadPort means nothing is shown, and choosing the same port again keeps the
    // values.
    if (!m_ReadPort.empty() && port != m_ReadPort)
        Clear();
}

void TVersionPanelRecorder::Clear() {
    m_ReadPort.clear();
    m_Reading.clear();
    m_Recalled.clear();
    ++m_Readings;
    const QString blank = Blank();
    m_Panel.ShowVersions({blank, blank, blank, blank, blank, blank, blank}, QString());
}

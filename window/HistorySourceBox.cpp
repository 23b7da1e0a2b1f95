/*
 * Offers the two history origins in a combo box, each stored as its item's data, so that Origin
 * and SetOrigin go by value and not by row. Without a depot address the depot's entry stays
 * visible but disabled.
 */
#include "window/HistorySourceBox.h"

#include <QStandardItemModel>

#include "history/HistoryTexts.h"
#include "qt/Translations.h"
#include "window/ControlNames.h"

THistorySourceBox::THistorySourceBox(const QString& depotUri, QWidget* parent)
    : QComboBox(parent), m_DepotOffered(!depotUri.trimmed().isEmpty()) {
    setObjectName(ControlName::HistorySource);
    addItem(tr("This station"), int(hoStation));
    addItem(tr("Depot"), int(hoDepot));
    if (m_DepotOffered) {
        setToolTip(tr("This station: the records kept on this computer.\nDepot: every station's "
                      "records, in the database [History] Database names."));
    } else {
        // Row 1 is the depot, the second item added above.
        if (auto* items = qobject_cast<QStandardItemModel*>(model()))
            items->item(1)->setEnabled(false);
        setToolTip(QString::fromStdString(
            ComposeText(Text(otNoDepotConfigured), OperatorTextTranslator())));
    }
    setAccessibleName(tr("History source"));
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit OriginChanged(); });
}

THistoryOrigin THistorySourceBox::Origin() const {
    // With no current item the data converts to 0, which is hoStation.
    return currentData().toInt() == hoDepot ? hoDepot : hoStation;
}

void THistorySourceBox::SetOrigin(THistoryOrigin origin) {
    // A disabled item cannot be picked by hand, but setCurrentIndex would still select it, hence
    // this test.
    if (origin == hoDepot && !m_DepotOffered)
        return;
    setCurrentIndex(findData(int(origin)));
}

QString THistorySourceBox::ReadingText() const {
    return Origin() == hoDepot ? tr("Reading the depot…") : tr("Reading this station's history…");
}

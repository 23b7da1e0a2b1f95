/*
 * Builds widgets for the caller's view: each function parents them to the view, which deletes
 * them, places them in the given layout and returns plain pointers for the caller to fill and
 * update.
 */
#include "window/HistoryViewParts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

QTableView* AddRowTable(QWidget& view, QVBoxLayout& layout, const char* objectName,
                        const QString& accessibleName) {
    auto* table = new QTableView(&view);
    table->setObjectName(objectName);
    table->setAccessibleName(accessibleName);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Rows of one height: a hundred thousand are placed without measuring.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Taken once from the view's font at this moment: a font 16 pixels high gives rows of 24, room
    // for one unwrapped line.
    table->verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 8);
    table->horizontalHeader()->setStretchLastSection(true);
    layout.addWidget(table, 1);
    return table;
}

TStatusLine AddStatusLine(QWidget& view, QVBoxLayout& layout, const char* objectName) {
    TStatusLine line;
    auto* row = new QHBoxLayout;
    line.Icon = new QLabel(&view);
    const int iconSize = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    line.Icon->setPixmap(view.style()
                             ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &view)
                             .pixmap(iconSize, iconSize));
    // Hidden from the start, so the caller must show it when there is a problem.
    line.Icon->hide();
    line.Text = new QLabel(&view);
    line.Text->setObjectName(objectName);
    line.Text->setWordWrap(true);
    line.Text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Kept at the top so the icon stays beside the first line when the text wraps.
    row->addWidget(line.Icon, 0, Qt::AlignTop);
    row->addWidget(line.Text, 1);
    layout.addLayout(row);
    return line;
}
